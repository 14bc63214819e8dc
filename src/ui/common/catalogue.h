#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <map>

class QWidget;

namespace Zv {
class CSql;
}

namespace Zv::Ui {

// Screens the access-rights catalogue registers besides those of the main window's menus
// (screens opened from other screens). A screen file registers its own:
//     static const Zv::Ui::CatalogueRegistration reg(QStringLiteral("frmTabFaltasIns"),
//                                                    [] { return new FrmTabFaltasIns; });
std::map<QString, std::function<QWidget *()>> &catalogueScreens();
struct CatalogueRegistration
{
    CatalogueRegistration(const QString &form, std::function<QWidget *()> create)
    {
        catalogueScreens()[form] = std::move(create);
    }
};

// Rebuilds the base set: the program row, each screen (created hidden, registered with its
// buttons and frames, destroyed) and each menu action that opens no screen (name and caption:
// its key is the application name and the item's name). Screens' messages are held back while
// they are created. Returns how many screens and actions were registered.
int rebuildCatalogue(CSql &sql, const QList<std::function<QWidget *()>> &screens,
                     const QList<QPair<QString, QString>> &actions);

} // namespace Zv::Ui
