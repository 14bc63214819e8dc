#pragma once

#include "support/companytest.h"

#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <functional>

namespace ZvTest {

// A company test that drives screens: questions are answered from `answers` (1-based button
// numbers; the first button when none is left) and recorded in `questions` ("title|text");
// windows left open are closed at the end.
class ScreenTest : public CompanyTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    template<class T = QWidget>
    static T *child(const QWidget *parent, const char *name)
    {
        T *found = parent->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            ADD_FAILURE() << "no control " << name << " in " << parent->objectName().toStdString();
        return found;
    }
    // Types into a line edit (or the edit of a composite control) and ends the editing.
    static void type(QWidget *control, const QString &text);
    static void click(const QWidget *parent, const char *name);
    // The text of a line edit, or of the edit inside a composite control (a code field).
    static QString textOf(const QWidget *parent, const char *name);
    // The texts of one column of a list, top to bottom.
    static QStringList cells(const QTreeWidget *list, int column);
    // A top-level window of that object name shown right now (the newest), or nullptr.
    static QWidget *window(const QString &objectName);
    // Runs `body` on the modal window of that name once it opens (the search window of a
    // lookup, shown inside the caller's exec()).
    static void onModal(const QString &objectName, std::function<void(QWidget *)> body);

    QStringList questions;
    QList<int> answers;
    QList<QUrl> opened; // documents and mail addresses the screens opened
};

} // namespace ZvTest
