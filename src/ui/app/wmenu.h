#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace Zv::Ui {

class FrmImagem;

// The main window: the menus of every screen, the workspace where screens open as sub-windows,
// the background picture and the status bar. In clock mode it has no menus and shows the clock
// screen of the command line.
class WMenu : public QMainWindow
{
    Q_OBJECT
public:
    explicit WMenu(QWidget *parent = nullptr);
    ~WMenu() override;

    QMdiArea *workspace() const { return m_workspace; }
    // A menu item by its object name (nullptr when there is none).
    QAction *menuItem(const QString &name) const;
    // Every menu item's object name, in menu order.
    QStringList menuItemNames() const;
    // Text of a status-bar panel, 1-based.
    QString panelText(int panel) const;

    // Shows a screen as a sub-window; a screen of the same object name that is already open is
    // brought forward instead (and the new one discarded). A screen opens maximised when asked
    // or when it sets the property kOpenMaximised; otherwise it is placed inside the workspace.
    // Closing the screen closes its sub-window.
    QMdiSubWindow *openScreen(QWidget *screen, bool maximised = false);
    static constexpr const char *kOpenMaximised = "openMaximised";
    // The open screen of that object name, or nullptr.
    QWidget *findScreen(const QString &objectName) const;
    // Runs a menu item as the user's click does.
    void runMenuItem(const QString &name);

    // Items that only administrators may use.
    static const QStringList &administrativeItems();
    // Every menu item's object name and caption, in menu order (without building a window).
    static QList<QPair<QString, QString>> menuItemCaptions();

signals:
    // The window closed: interactive mode goes back to the company list.
    void closedToCompanyList();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void applyRights();
    void load();
    void showClockScreen();
    void placeSubWindow(QMdiSubWindow *window) const;
    void watchVersion();

    QMdiArea *m_workspace;
    FrmImagem *m_background;
    QList<QLabel *> m_panels;
    QTimer *m_versionWatch;
    bool m_closing = false;
};

} // namespace Zv::Ui
