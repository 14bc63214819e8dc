/*
 * Helpers that every listing selection screen uses. listingButtons builds the right-aligned bottom
 * row and wires "Fechar". listingMessage shows a message and hands its text back as the command's
 * result. listingOutput turns the onde code into a printer output, asking the user when the code
 * is 0. monthOptions builds the option string for the month lists.
 */
#include "ui/reports/listingscreen.h"

#include "base/ediv.h"
#include "session/mainmod.h"
#include "ui/widgets/formhelpers.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace Zv::Ui {

QList<QPushButton *> listingButtons(QWidget *screen, QBoxLayout *root,
                                    const QList<QPair<QString, QString>> &buttons)
{
    auto *row = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right; "Fechar" is always added after the
    // given ones.
    row->addStretch(1);
    QList<QPushButton *> made;
    for (const auto &[name, text] : buttons)
        made << namedButton(screen, name, text, row);
    QPushButton *cmdFechar = namedButton(screen, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"), row);
    root->addLayout(row);
    // Inside an MDI area the screen's parent is the sub-window, and closing only the screen would
    // leave an empty frame behind.
    QObject::connect(cmdFechar, &QPushButton::clicked, screen, [screen] {
        if (screen->parentWidget() && screen->parentWidget()->inherits("QMdiSubWindow"))
            screen->parentWidget()->close();
        else
            screen->close();
    });
    return made;
}

QString listingMessage(const QString &text, MessageKind kind)
{
    mainMod().showMessage(kind, text);
    return text;
}

cPrinter::Output listingOutput(int onde)
{
    // The alert's answer replaces onde. Only 2 means printer; any other answer, including 1, gives
    // the preview.
    if (onde == 0)
        onde = mainMod().showAlert(QStringLiteral("Para Onde Pretende Tirar a Listagem?"),
                                   {QStringLiteral("Ecrã"), QStringLiteral("Impressora")});
    return onde == 2 ? cPrinter::Output::Printer : cPrinter::Output::Preview;
}

QString monthOptions()
{
    QString list;
    for (int m = 1; m <= 12; ++m)
        list += QStringLiteral("%1:%2;").arg(m).arg(EDiv::Meses(m));
    return list;
}

} // namespace Zv::Ui
