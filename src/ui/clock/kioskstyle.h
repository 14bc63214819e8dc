#pragma once

#include <QString>

class QFrame;
class QPushButton;
class QWidget;

namespace Zv::Clock {

// The look of the punch station and its dialogs: dark, large type, touch-sized buttons.
QString kioskStyleSheet();
void applyKioskStyle(QWidget *widget);

// A rounded panel of the station.
QFrame *kioskCard(QWidget *parent, const char *name = nullptr);
// A touch button that never takes the focus (the code field keeps it); role: "primary", "danger".
QPushButton *kioskButton(QWidget *parent, const char *name, const QString &caption, const char *role = nullptr);

} // namespace Zv::Clock
