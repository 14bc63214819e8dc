#pragma once

#include "db/companies.h"

#include <QList>
#include <QString>
#include <optional>

class QWidget;

// The company actions of the company list (frmSelEmpresas, registered as criar, alterar, eli,
// mnuacttodas and mnuRepoeSitInicial) and the main window's mnuActDataBase: each asks what it
// must, runs the core operation and shows its messages through the application state.
namespace Zv::Ui::CompanyActions {

// criar: the record of a new company; its code when saved, else empty.
QString create(QWidget *parent);
// alterar: the record of a company; true when saved.
bool change(QWidget *parent, const QString &code);
// eli: asks, then deletes the company with its database and rights; true when deleted.
bool remove(QWidget *parent, const QString &code);
// mnuacttodas: "A Empresa Seleccionada" (selected) or "Todas as Empresas" (every listed one, the
// configuration database first). Asks which (when a company is selected) and for confirmation.
// Returns whether anything ran.
bool upgrade(QWidget *parent, const std::optional<Companies::Company> &selected,
             const QList<Companies::Company> &listed);
// mnuActDataBase of the main window: upgrades the open company, then "Actualização Efectuada!".
void upgradeCurrent();
// mnuRepoeSitInicial: asks, then drops the configuration database when no company exists.
bool resetInstallation(QWidget *parent);

} // namespace Zv::Ui::CompanyActions
