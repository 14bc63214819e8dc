#pragma once

#include "base/messagekind.h"
#include "print/cprinter.h"

#include <QList>
#include <QPair>
#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace Zv::Ui {

// What the listings' selection screens share.

// The bottom row: the given buttons (object name, text) and "Fechar" (cmdFechar), which closes
// the screen or the sub-window holding it. Returns the given buttons in order.
QList<QPushButton *> listingButtons(QWidget *screen, QBoxLayout *root,
                                    const QList<QPair<QString, QString>> &buttons);

// Shows a message and returns its text (what the screens' commands answer).
QString listingMessage(const QString &text, MessageKind kind = MessageKind::Warning);

// onde 1 screen, 2 printer; 0 asks "Para Onde Pretende Tirar a Listagem?" ("Ecrã"/"Impressora").
cPrinter::Output listingOutput(int onde);

// "1:Janeiro;…;12:Dezembro;"
QString monthOptions();

} // namespace Zv::Ui
