#pragma once

#include "db/companies.h"

#include <QList>
#include <QString>

class QWidget;

// The company actions of the company list (frmSelEmpresas): each asks what the design asks,
// runs the core operation and shows its messages through the application state.
namespace Zv::Ui::CompanyActions {

// criar / alterar: the company record; true when saved.
bool create(QWidget *parent);
bool change(QWidget *parent, const QString &code);
// eli: asks, then deletes the company with its database and rights; true when deleted.
bool remove(QWidget *parent, const QString &code);
// mnuacttodas: "A Empresa Seleccionada" (selected) or "Todas as Empresas" (every listed one, the
// configuration database first). Returns whether anything ran.
bool upgrade(QWidget *parent, const Companies::Company &selected, bool all,
             const QList<Companies::Company> &listed);
// mnuRepoeSitInicial: asks, then drops the configuration database when no company exists.
bool resetInstallation(QWidget *parent);
// Version check when a company is opened: shows the messages and, for an older database and a
// login that may use the utilities, offers the upgrade. False when the company must not open.
bool checkVersionOnOpen(QWidget *parent, const Companies::Company &company, bool sysAdmin,
                        bool mayUpgrade);

} // namespace Zv::Ui::CompanyActions
