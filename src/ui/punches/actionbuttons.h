#pragma once

#include "ui/widgets/formhelpers.h"

#include <QBoxLayout>
#include <QPushButton>
#include <initializer_list>

namespace Zv::Ui {

// A button of a history screen: its name (the access rights know it by it), caption and action.
template<class Screen>
struct ActionButton
{
    const char *name;
    const char *text; // UTF-8
    void (Screen::*action)();
};

// The screen's buttons in a row, then "Fechar" (cmdFechar) at the right.
template<class Screen>
void addActionButtons(Screen *screen, QBoxLayout *row, std::initializer_list<ActionButton<Screen>> actions)
{
    for (const ActionButton<Screen> &a : actions) {
        QPushButton *b = namedButton(screen, QString::fromLatin1(a.name), QString::fromUtf8(a.text), row);
        QObject::connect(b, &QPushButton::clicked, screen, a.action);
    }
    row->addStretch(1);
    QPushButton *close = namedButton(screen, QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"), row);
    QObject::connect(close, &QPushButton::clicked, screen, &QWidget::close);
}

} // namespace Zv::Ui
