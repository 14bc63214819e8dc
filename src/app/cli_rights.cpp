// The access rights of the command line: each command needs the right of the screen or button
// that does the same thing, checked by the same code as the screens.
#include "cli.h"

#include "session/companysession.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "db/companies.h"
#include "sync/companytransfer.h"
#include "users/accessrights.h"

namespace Zv::Cli {

namespace {

// Decides whether a row is checked as a company right after entering the company, or as an
// administrator-only action of the company selection.
enum class Scope {
    Company,        // a right of the login in the company (Acessos), as the company's screens check it
    Administration, // an action of the company selection, open to the program's administrators
};

struct Right
{
    // Compared with the full command name handed to checkRights, such as "report" or "messages
    // show".
    const char *command;
    // Each bare word in when is compared only with the first word of the invocation, never with
    // later words.
    const char *when; // the command's words and "--flags" ("!--flag": without it) the row is about;
                      // empty: every use
    Scope scope;
    const char *form;
    const char *control; // empty: the screen itself (its menu entry)
};

// user create/delete, backup and restore refuse with the user and backup screens' own messages
// (their commands ask those screens' refusal functions).
const Right kRights[] = {
    {"punch", "", Scope::Company, "frmRelogioPonto", ""},
    {"punch", "--forced", Scope::Company, "frmRelogioPonto", "cmdForcar"},
    {"messages show", "", Scope::Company, "frmRelogioPonto", ""},
    {"messages inhibit", "", Scope::Company, "frmRelogioPonto", ""},
    {"messages release", "", Scope::Company, "frmRelogioPonto", ""},
    {"days", "", Scope::Company, "frmMovHorario", ""},
    {"process", "", Scope::Company, "frmMovHorario", ""},
    {"process", "absences", Scope::Company, "frmMovHorario", "cmdProcFaltas"},
    {"process", "overtime", Scope::Company, "frmMovHorario", "cmdProcHorasExtra"},
    {"process", "absences --write", Scope::Company, "frmMovHorarioProcFaltas", "cmdProcessar"},
    {"process", "overtime --write", Scope::Company, "frmMovHorarioProcHorasExtra", "cmdProcessar"},
    {"month", "", Scope::Company, "frmEncerraMes", ""},
    {"month", "close", Scope::Company, "frmEncerraMes", "cmdEncerrar"},
    {"month", "reopen", Scope::Company, "frmEncerraMes", "cmdReabrir"},
    {"roster", "templates", Scope::Company, "frmTabTemplatesTurnos", ""},
    {"roster", "apply", Scope::Company, "frmTabTiposHorarios", "cmdAlterar"},
    {"roster", "apply", Scope::Company, "frmTabTiposHorariosIns", "cmdEscalas"},
    {"roster", "print", Scope::Company, "frmImpEscalasServico", ""},
    {"report", "log", Scope::Company, "frmLogGeral", ""},
    {"import", "", Scope::Company, "frmImportaEmpregados", ""},
    {"import", "", Scope::Company, "frmImportaEmpregados", "cmdImportar"},
    {"report", "log", Scope::Company, "frmLogGeral", "cmdImprimir"},
    {"report", "daily !--access", Scope::Company, "frmImpDiarioMov", ""},
    {"report", "daily !--access", Scope::Company, "frmImpDiarioMov", "cmdImprimir"},
    {"report", "daily --access", Scope::Company, "frmImpDiarioMovAcessos", ""},
    {"report", "daily --access", Scope::Company, "frmImpDiarioMovAcessos", "cmdImprimir"},
    {"report", "charts", Scope::Company, "frmAnaliseGrafico", ""},
    {"report", "charts", Scope::Company, "frmAnaliseGraficoShow", "cmdImprimir"},
    {"report", "movements", Scope::Company, "frmImpMovIntegra", ""},
    {"report", "movements", Scope::Company, "frmImpMovIntegra", "cmdImprimir"},
    {"export hr", "", Scope::Company, "frmEnviaSigrhara", ""},
    {"export hr", "", Scope::Company, "frmEnviaSigrhara", "cmdEnviar"},
    {"messages list", "", Scope::Company, "frmHistMensagens", ""},
    {"messages add", "", Scope::Company, "frmHistMensagens", ""},
    {"messages add", "", Scope::Company, "frmHistMensagens", "cmdAdicionar"},
    {"messages reset", "", Scope::Company, "frmHistMensagens", ""},
    {"messages reset", "", Scope::Company, "frmHistMensagens", "cmdReset"},
    {"messages delete", "", Scope::Company, "frmHistMensagens", ""},
    {"messages delete", "", Scope::Company, "frmHistMensagens", "cmdEliminar"},
    {"history", "", Scope::Company, "frmHistMovimentos", ""},
    {"history remark", "", Scope::Company, "frmHistMovimentos", ""},
    {"history remark", "", Scope::Company, "frmHistMovimentos", "cmdObservacoes"},
    {"history clean", "", Scope::Company, "frmHistMovimentos", ""},
    {"history clean", "", Scope::Company, "frmHistMovimentos", "cmdLimpaEliminados"},
    {"report", "map !--legal", Scope::Company, "frmImpMapaPresencas", ""},
    {"report", "map !--legal", Scope::Company, "frmImpMapaPresencas", "cmdImprimir"},
    {"report", "map --legal", Scope::Company, "frmImpMapaPresencasDisc", ""},
    {"report", "map --legal", Scope::Company, "frmImpMapaPresencasDisc", "cmdImprimir"},
    // One Gravar of the entity screen saves the company's and the user's own settings alike.
    {"mail config", "", Scope::Company, "frmConfProcessa", ""},
    {"mail config", "", Scope::Company, "frmConfProcessa", "cmdGravar"},
    {"mail test", "", Scope::Company, "frmConfProcessa", ""},
    {"mail test", "", Scope::Company, "frmConfProcessa", "cmdTestarMail"},
    {"ftp config", "", Scope::Company, "frmConfProcessa", ""},
    {"ftp config", "", Scope::Company, "frmConfProcessa", "cmdGravar"},
    {"ftp list", "", Scope::Company, "frmFtpClient", ""},
    {"ftp get", "", Scope::Company, "frmFtpClient", ""},
    {"ftp get", "", Scope::Company, "frmFtpClient", "cmdReceber"},
    {"company copy-tables", "", Scope::Administration, "frmCopiaTabelasEmpresas", ""},
    {"company copy-tables", "", Scope::Company, "frmCopiaTabelasEmpresas", ""},
    {"terminals status", "", Scope::Company, "frmExploraTerninais", ""},
    {"terminals sync", "", Scope::Company, "frmConfiguraNACIntegra", ""},
    {"terminals sync", "", Scope::Company, "frmConfiguraNACIntegra", "cmdImportar"},
    {"terminals watch", "", Scope::Company, "frmPainel", ""},
    {"terminals configure", "am", Scope::Company, "frmConfiguraNAC3000", "cmdGravar"},
    {"terminals configure", "tq", Scope::Company, "frmTQConfigura", "cmdGravar"},
    {"terminals use", "!--app", Scope::Company, "frmConfiguraNac3000Terminais", "cmdGravar"},
    {"terminals use", "--app", Scope::Company, "frmTQConfigura", "cmdGravar"},
    {"terminals users", "list", Scope::Company, "frmExploraTerninais", ""},
    {"terminals users", "add", Scope::Company, "frmExploraTerninais", "cmdAdicionar"},
    {"terminals users", "remove", Scope::Company, "frmExploraTerninais", "cmdRemover"},
    {"terminals clock-sync", "", Scope::Company, "frmConfiguraNac3000TerminaisSinc", "cmdSincronizar"},
    {"sync config", "", Scope::Company, "frmConfigSync", ""},
    {"sync config", "", Scope::Company, "frmConfigSync", "cmdGravar"},
    {"sync export", "", Scope::Company, "frmSincronizaExporta", ""},
    {"sync export", "", Scope::Company, "frmSincronizaExporta", "cmdExportar"},
    {"sync import", "", Scope::Company, "frmSincronizaImporta", ""},
    {"sync import", "", Scope::Company, "frmSincronizaImporta", "cmdImportar"},
    {"export text", "", Scope::Company, "frmExportConfTXT", ""},
    {"export text", "", Scope::Company, "frmExportConfTXT", "cmdExportar"},
    {"export fixed", "", Scope::Company, "frmExportaMovsTXT", ""},
    {"export fixed", "", Scope::Company, "frmExportaMovsTXT", "cmdExportar"},
    {"fingerprint status", "", Scope::Company, "frmConfiguraNBioInterop", ""},
    {"fingerprint reset", "", Scope::Company, "frmConfiguraNBioInterop", ""},
    {"fingerprint enrol", "", Scope::Company, "frmTabEmpregados", ""},
    {"fingerprint clear", "", Scope::Company, "frmTabEmpregados", ""},
    {"fingerprint identify", "", Scope::Company, "frmRelogioPonto", ""},
    {"fingerprint verify", "", Scope::Company, "frmRelogioPonto", ""},
    {"export package", "", Scope::Company, "frmExportWBrintax", ""},
    {"export package", "", Scope::Company, "frmExportWBrintax", "cmdExportar"},
    {"import package", "", Scope::Company, "frmImportWBrintax", ""},
    {"import package", "", Scope::Company, "frmImportWBrintax", "cmdImportar"},
    {"company", "create", Scope::Administration, "frmSelEmpresas", "criar"},
    {"company", "upgrade", Scope::Administration, "frmSelEmpresas", "mnuacttodas"},
    {"user", "list", Scope::Administration, "frmSelEmpresas", "utiliz"},
    {"company transfer", "", Scope::Administration, "frmSelEmpresas", "mnutransfemp"},
    {"company transfer", "", Scope::Company, "frmTransferDatabase", "cmdTrasferir"},
    {"company export", "", Scope::Administration, "frmSelEmpresas", "mnutransfemp"},
    {"company export", "", Scope::Company, "frmTransferDatabase", "cmdTrasferir"},
    // The package names its company, which may not exist here yet: the company list's action.
    {"company import", "", Scope::Administration, "frmSelEmpresas", "mnutransfemp"},
};

bool applies(const Right &right, const QString &command, const Invocation &invocation)
{
    // An empty when gives no conditions and applies to every use of the command. Example: "process
    // absences --write" matches the rows "", "absences" and "absences --write"; rows naming
    // "overtime" fail on the word.
    if (command != QLatin1String(right.command))
        return false;
    const QStringList conditions = QString::fromLatin1(right.when).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &condition : conditions) {
        // "!--x" holds when x is absent, "--x" when present, and any other word must equal
        // words[0].
        const bool met = condition.startsWith(QLatin1String("!--")) ? !invocation.has(condition.mid(3))
                         : condition.startsWith(QLatin1String("--")) ? invocation.has(condition.mid(2))
                                                                     : invocation.words.value(0) == condition;
        if (!met)
            return false;
    }
    return true;
}

// The refusal of a right: the transfer screen says it in words of its own.
QString deniedText(const Right &right)
{
    // Only rows of frmTransferDatabase use the transfer screen's own text; every other row uses
    // the general denial.
    return qstrcmp(right.form, "frmTransferDatabase") == 0 ? Transfer::kMsgDenied : Access::kMsgDenied;
}

int refuse(QTextStream &err, const QString &message)
{
    err << message << "\n";
    return Refused;
}

// The company the command works on: it exists, and the login may enter it as the company
// selection lets it (listed for it, and the program's row of its rights allows it).
int enterCompany(CSql &sql, const Access::Subject &subject, const QString &code, QTextStream &err)
{
    // Registered means the configuration database exists and lists the code.
    const bool registered = sql.CheckDatabase(kConfigDatabase) && Companies::find(sql, code);
    // A company database that is not registered (yet) is left to administrators.
    if (!registered && !sql.CheckDatabase(companyDatabaseName(code)))
        return refuse(err, QStringLiteral("Empresa %1 não existe.").arg(code));
    // An unrestricted subject skips both the company list and Access::enterCompany.
    if (subject.unrestricted)
        return Done;
    // An unregistered company gets no list, so for a restricted subject it is never listed and is
    // refused.
    const auto visible = registered ? Companies::visibleTo(sql, subject.login) : std::nullopt;
    const bool listed = visible && std::any_of(visible->cbegin(), visible->cend(), [&](const Companies::Company &c) {
                            return c.code == code;
                        });
    if (!listed)
        return refuse(err, Access::kMsgCompanyDenied);
    // Notices are printed whether or not entry is allowed.
    const Access::Entry entry = Access::enterCompany(sql, subject, code);
    for (const QString &notice : entry.notices)
        err << notice << "\n";
    return entry.allowed ? Done : Refused;
}

} // namespace

void identifyLogin()
{
    // The login is identified at most once: once loginName is non-empty later calls return at
    // once. If authentication yields an empty name, each call tries again.
    MainMod &state = mainMod();
    if (!state.loginName.isEmpty())
        return;
    const Credentials credentials = state.sql->credentials();
    // sysAdmin is set from the credentials before the login name, and is kept even if
    // authentication gives no name.
    state.sysAdmin = state.sql->engine().isSysAdmin(credentials);
    state.loginName = state.sql->engine().authenticate(credentials);
}

int checkRights(const QString &command, const Invocation &invocation, QTextStream &err)
{
    // Every row that applies is gathered; a command with no row at all needs no right and is run
    // without identifying the login.
    std::vector<const Right *> rights;
    for (const Right &right : kRights)
        if (applies(right, command, invocation))
            rights.push_back(&right);
    if (rights.empty())
        return Done;
    MainMod &state = mainMod();
    CSql &sql = *state.sql;
    // Identification happens only once some row applies, and before the session subject is taken.
    identifyLogin();
    const Access::Subject subject = Access::sessionSubject();
    bool companyEntered = false;
    // Rows are checked in table order and the first failing one decides the message. Example:
    // "report daily --access" collects the two frmImpDiarioMovAcessos rows, the screen and then
    // cmdImprimir.
    for (const Right *right : rights) {
        if (right->scope == Scope::Administration) {
            // The company selection offers its administrative actions to administrators only.
            const bool administrator = sql.CheckDatabase(kConfigDatabase)
                                           ? administratorFlag(sql, state.loginName, state.sysAdmin)
                                           : state.sysAdmin;
            if (!administrator)
                return refuse(err, Access::kMsgDenied);
            // An administration row never enters the company, so a command whose rows are all
            // administrative, such as company create, needs no company access.
            continue;
        }
        // The company is entered at most once, just before the first company row; a refusal there
        // ends the check with that function's code.
        if (!companyEntered) {
            if (const int refused = enterCompany(sql, subject, state.companyCode, err); refused != Done)
                return refused;
            companyEntered = true;
        }
        // An empty control checks the screen itself, as the row's comment states; every applying
        // row must pass.
        if (!EDiv::AccCheckAcesso(sql, subject, state.companyCode, Access::kAppName,
                                  QString::fromLatin1(right->form), QString::fromLatin1(right->control)))
            return refuse(err, deniedText(*right));
    }
    return Done;
}

} // namespace Zv::Cli
