#include "support/screenshot.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace ZvTest {

void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    if (!widget->isVisible())
        widget->show();
    QApplication::processEvents();
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace ZvTest
