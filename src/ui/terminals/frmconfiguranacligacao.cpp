/*
 * Helpers shared by the access-manager screens. They open the company database through the
 * session's SQL connections by name, and get a connected client, telling the user why when there
 * is none. They also build an error message from the client's last result and create the
 * preconfigured terminal list widget.
 */
#include "ui/terminals/frmconfiguranacligacao.h"

#include "db/csql.h"
#include "session/mainmod.h"
#include "ui/common/prompts.h"

#include <QTreeWidget>

namespace Zv::Terminals {

QSqlDatabase nacCompanyDb()
{
    return mainMod().sql->database(mainMod().companyDbName);
}

std::shared_ptr<AccessManagerClient> nacClient(QWidget *parent, const QString &title)
{
    QString message;
    std::shared_ptr<AccessManagerClient> am = connectedAccessManager(nacCompanyDb(), mainMod().companyCode, &message);
    // A null client with no message from the connection attempt falls back to a fixed text saying
    // the access manager is not configured.
    if (!am)
        Ui::tell(parent, MessageKind::Critical, title,
                 message.isEmpty() ? QStringLiteral("O Access Manager não está configurado.") : message);
    return am;
}

void tellNacError(QWidget *parent, const QString &title, const AccessManagerClient &client)
{
    Ui::tell(parent, MessageKind::Critical, title,
             client.ErrorDescription() + QStringLiteral(" [") + acCodeHex(client.ErrorCode()) + QLatin1Char(']'));
}

QTreeWidget *nacTerminalList(QWidget *parent, const QStringList &titles, const QList<int> &widths)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("lvwNACS"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(titles);
    // Columns with no entry in widths keep their default width.
    for (int c = 0; c < widths.size(); ++c)
        list->setColumnWidth(c, widths[c]);
    return list;
}

} // namespace Zv::Terminals
