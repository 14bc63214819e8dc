#pragma once

#include <QString>

class QWidget;

namespace ZvTest {

// Saves what a person would see as <name>.png when ZV_SCREENSHOTS names a folder (run under Xvfb
// or offscreen to look); does nothing otherwise. A hidden window is shown first.
void saveScreenshot(QWidget *widget, const QString &name);
// The same for the whole screen, dialogs over their windows included (meaningful under Xvfb).
void saveScreen(const QString &name);

} // namespace ZvTest
