#include "support/screenshot.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ZvTest {

namespace {

// The file of a picture, its folder made; empty when no pictures are wanted.
QString pictureFile(const QString &name)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        return {};
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

} // namespace

void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString file = pictureFile(name);
    if (file.isEmpty() || !widget)
        return;
    if (!widget->isVisible())
        widget->show();
    QApplication::processEvents();
    widget->grab().save(file);
}

void saveScreen(const QString &name)
{
    const QString file = pictureFile(name);
    if (file.isEmpty() || !QGuiApplication::primaryScreen())
        return;
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}

} // namespace ZvTest
