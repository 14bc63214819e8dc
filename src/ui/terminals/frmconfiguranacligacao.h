#pragma once

#include "terminals/accessmanagerclient.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <memory>

class QTreeWidget;
class QWidget;

// What the access-manager screens share: the company's database and its connected client.
namespace Zv::Terminals {

QSqlDatabase nacCompanyDb();
// The company's client, connected (the panels' one when they are open); null after telling the
// user why: the server that does not answer, or no access manager configured.
std::shared_ptr<AccessManagerClient> nacClient(QWidget *parent, const QString &title);
// Tells the text of the client's last result ("Erro não Especificado" for an unknown one).
void tellNacError(QWidget *parent, const QString &title, const AccessManagerClient &client);

// The list of terminals ("lvwNACS") with its column titles and widths.
QTreeWidget *nacTerminalList(QWidget *parent, const QStringList &titles, const QList<int> &widths);

} // namespace Zv::Terminals
