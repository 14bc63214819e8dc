#include "support/screentest.h"

#include "session/optionlists.h"
#include "ui/common/prompts.h"

#include <QAbstractButton>
#include <QDate>
#include <QPointer>
#include <QTimer>

namespace ZvTest {

void ScreenTest::SetUp()
{
    CompanyTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    Zv::initOptionLists(Zv::mainMod(), QDate::currentDate().year());
    Zv::Ui::questionHook() = [this](const QString &title, const QString &text, const QStringList &) {
        questions << title + QLatin1Char('|') + text;
        return answers.isEmpty() ? 1 : answers.takeFirst();
    };
    Zv::Ui::openHook() = [this](const QUrl &url) {
        opened << url;
        return true;
    };
}

void ScreenTest::TearDown()
{
    QList<QPointer<QWidget>> open;
    for (QWidget *w : QApplication::topLevelWidgets())
        open << w;
    for (const QPointer<QWidget> &w : open)
        delete w.data();
    Zv::Ui::questionHook() = nullptr;
    Zv::Ui::openHook() = nullptr;
    CompanyTest::TearDown();
}

void ScreenTest::type(QWidget *control, const QString &text)
{
    QLineEdit *edit = qobject_cast<QLineEdit *>(control);
    if (!edit && control)
        edit = control->findChild<QLineEdit *>();
    if (!edit) {
        ADD_FAILURE() << "no line edit";
        return;
    }
    // As if typed: the field counts as edited (QTest's key clicks know only ASCII).
    edit->clear();
    edit->insert(text);
    emit edit->editingFinished();
}

void ScreenTest::click(const QWidget *parent, const char *name)
{
    if (auto *button = child<QAbstractButton>(parent, name))
        button->click();
}

QString ScreenTest::textOf(const QWidget *parent, const char *name)
{
    QWidget *control = child(parent, name);
    QLineEdit *edit = qobject_cast<QLineEdit *>(control);
    if (!edit && control)
        edit = control->findChild<QLineEdit *>();
    return edit ? edit->text() : QString();
}

QStringList ScreenTest::cells(const QTreeWidget *list, int column)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

QWidget *ScreenTest::window(const QString &objectName)
{
    QWidget *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            found = w;
    return found;
}

void ScreenTest::onModal(const QString &objectName, std::function<void(QWidget *)> body)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, body, objectName, ticks] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == objectName) {
            timer->stop();
            timer->deleteLater();
            body(modal);
        } else if (++*ticks > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "window " << objectName.toStdString() << " never opened";
        }
    });
    timer->start();
}

} // namespace ZvTest
