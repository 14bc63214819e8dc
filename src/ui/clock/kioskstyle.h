#pragma once

#include <QString>

class QWidget;

namespace Zv::Clock {

// The look of the punch station and its dialogs: dark, large type, touch-sized buttons.
QString kioskStyleSheet();
void applyKioskStyle(QWidget *widget);

} // namespace Zv::Clock
