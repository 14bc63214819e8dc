// zelvoranta-cli mail config --server HOST[:PORT] --from ADDR [--smtp-login NAME] [--user-settings]
// zelvoranta-cli mail test --to ADDR [--subject T] [--attach FILE]...
// The mail server of the company (ConfProcessa) or of this user ("Email" settings), and a test
// message sent through it as every part of the program sends mail.
#include "cli.h"

#include "exchange/mailsender.h"
#include "session/mainmod.h"

#include <QFileInfo>

namespace Zv::Cli {

namespace {

using namespace Zv::Exchange;

int wrongValue(QTextStream &err, const QString &text)
{
    err << text << "\n";
    return Usage;
}

int config(const Invocation &invocation, QTextStream &, QTextStream &err)
{
    const QString server = invocation.option(QStringLiteral("server")).trimmed();
    const QString from = invocation.option(QStringLiteral("from")).trimmed();
    const QString login = invocation.option(QStringLiteral("smtp-login")).trimmed();
    if (server.isEmpty() || from.isEmpty() || !invocation.words.isEmpty())
        return usage(QStringLiteral("mail config"), err);
    if (!parseEndpoint(server, Protocol::Smtp).valid)
        return wrongValue(err, QStringLiteral("Servidor inválido: ") + server);
    if (splitAddresses(from) != QStringList{from} || !from.contains(QLatin1Char('@')))
        return wrongValue(err, QStringLiteral("Endereço inválido: ") + from);
    // Without a login the server takes mail unauthenticated: login and password both go.
    const QString password = login.isEmpty()
                                 ? QString()
                                 : passwordFromEnvironment("ZELVORANTA_SMTP_PASSWORD", err,
                                                           QStringLiteral("Password SMTP: "));
    const MailServerSettings settings{server, login, password, from};
    if (invocation.has(QStringLiteral("user-settings")))
        saveUserMailSettings(settings);
    else
        saveCompanyMailSettings(companyDatabase(), settings);
    return Done;
}

int test(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QStringList to = splitAddresses(invocation.option(QStringLiteral("to")));
    if (to.isEmpty() || !invocation.words.isEmpty())
        return usage(QStringLiteral("mail test"), err);
    MailMessage message;
    message.to = to;
    message.subject = invocation.option(QStringLiteral("subject"),
                                        QStringLiteral("Teste de Correio Electrónico do Zelvoranta"));
    message.body = QStringLiteral("Mensagem de teste enviada pelo Zelvoranta.");
    for (const QString &file : invocation.values(QStringLiteral("attach")))
        message.attachments << QFileInfo(file).absoluteFilePath();
    const MailResult result = MailSender::forCompany(companyDatabase()).send(message);
    if (!result.sent) {
        err << result.message << "\n";
        if (!result.detail.isEmpty())
            err << result.detail << "\n";
        return Refused;
    }
    out << to.join(QStringLiteral(", ")) << "\n";
    return Done;
}

const Registration configRegistration(
    QStringLiteral("mail config"),
    {QStringLiteral("mail config --server HOST[:PORT] --from ADDR [--smtp-login NAME] [--user-settings]"
                    "  (password: ZELVORANTA_SMTP_PASSWORD or a prompt)"),
     {QStringLiteral("user-settings")},
     config});
const Registration testRegistration(
    QStringLiteral("mail test"),
    {QStringLiteral("mail test --to ADDR [--subject T] [--attach FILE]..."), {}, test});

} // namespace
} // namespace Zv::Cli
