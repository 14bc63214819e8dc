// zelvoranta-cli messages list|add|reset|delete and history: the upkeep of the messages shown to
// employees and the punch history with its remarks and clean-up, as their screens do them.
#include "cli.h"

#include "processing/messagemaintenance.h"
#include "processing/punchhistory.h"
#include "punches/clockscreen.h"
#include "punches/punchrow.h"
#include "session/mainmod.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace Zv::Cli {

namespace {

using namespace Zv::Processing;

// Screen name passed to the deleted-punch clean-up.
const QString kEcra = QStringLiteral("Histórico de Marcações");
// Screen name passed when messages are saved, reset or deleted.
const QString kEcraMensagens = QStringLiteral("Histórico de Mensagens");

// Prints only the refusal text; range prints the title separately before calling this.
int refuse(QTextStream &err, const Refusal &refusal)
{
    err << refusal.text << "\n";
    return Refused;
}

// Re-reads the stored Mensagens row by NumRegisto, so list and add print rows of the same shape,
// one compact JSON line each.
void printRow(QTextStream &out, const QSqlDatabase &db, qint64 numRegisto)
{
    out << QJsonDocument(Clock::storedRow(db, QStringLiteral("Mensagens"), numRegisto))
               .toJson(QJsonDocument::Compact)
        << "\n";
}

// Filters by --text and --from, then prints each matching message as a full stored row.
int list(const Invocation &inv, QTextStream &out, QTextStream &err)
{
    if (!inv.words.isEmpty())
        return usage(QStringLiteral("messages list"), err);
    FiltroMensagens filtro;
    filtro.texto = inv.option(QStringLiteral("text"));
    filtro.de = inv.option(QStringLiteral("from"));
    const QSqlDatabase db = companyDatabase();
    for (const QVariantMap &m : listaMensagens(db, filtro))
        printRow(out, db, m.value(QStringLiteral("NumRegisto")).toLongLong());
    return Done;
}

// A time option: empty keeps the default, anything else must read "hh:mm".
bool timeOption(const Invocation &inv, const QString &name, QVariantMap &valores,
                const QString &column, QTextStream &err)
{
    // An absent option keeps the novaMensagem default. A present but blank option stores an empty
    // text in the column. Otherwise the value must be two digits, a colon and two digits forming a
    // valid time, so "7:30" fails the pattern and "25:00" fails QTime.
    if (!inv.has(name))
        return true;
    static const QRegularExpression pattern(QStringLiteral("^\\d{2}:\\d{2}$"));
    const QString text = inv.option(name).trimmed();
    if (!text.isEmpty() && (!pattern.match(text).hasMatch()
                            || !QTime::fromString(text, QStringLiteral("hh:mm")).isValid())) {
        err << "Hora inválida: " << text << "\n";
        return false;
    }
    valores[column] = text;
    return true;
}

int add(const Invocation &inv, QTextStream &out, QTextStream &err)
{
    if (!inv.words.isEmpty())
        return usage(QStringLiteral("messages add"), err);
    // Starts from the new-message defaults and overlays whatever the options give.
    QVariantMap valores = novaMensagem();
    QDate start, end;
    // The dates are checked before the times, and the first failure returns Usage.
    if (!dateOption(inv, QStringLiteral("start"), &start, err)
        || !dateOption(inv, QStringLiteral("end"), &end, err)
        || !timeOption(inv, QStringLiteral("start-time"), valores, QStringLiteral("HoraIni"), err)
        || !timeOption(inv, QStringLiteral("end-time"), valores, QStringLiteral("HoraFim"), err))
        return Usage;
    int vezes = 0;
    // --times must be a whole number of zero or more; without it, Vezes is 0. "-1" or "x" gives
    // the usage text.
    if (inv.has(QStringLiteral("times"))) {
        bool ok = false;
        vezes = inv.option(QStringLiteral("times")).toInt(&ok);
        if (!ok || vezes < 0)
            return usage(QStringLiteral("messages add"), err);
    }
    valores[QStringLiteral("De")] = inv.option(QStringLiteral("from"));
    valores[QStringLiteral("Mensagem")] = inv.option(QStringLiteral("text"));
    // Valid dates are stored in ISO form, for example 2024-03-05; missing dates are stored as
    // empty text.
    valores[QStringLiteral("DataIni")] = start.isValid() ? start.toString(Qt::ISODate) : QString();
    valores[QStringLiteral("DataFim")] = end.isValid() ? end.toString(Qt::ISODate) : QString();
    valores[QStringLiteral("ParaEmpregado")] = inv.option(QStringLiteral("to-employee"));
    valores[QStringLiteral("ParaEstabelecimento")] = inv.option(QStringLiteral("to-establishment"));
    valores[QStringLiteral("ParaDepartamento")] = inv.option(QStringLiteral("to-department"));
    valores[QStringLiteral("ParaSeccao")] = inv.option(QStringLiteral("to-section"));
    valores[QStringLiteral("Vezes")] = vezes;
    // The two switches carry no value: --inhibitable sets PodeInibir to 1, and --inactive sets
    // Activa to 0, so a message is active by default.
    valores[QStringLiteral("PodeInibir")] = inv.has(QStringLiteral("inhibitable")) ? 1 : 0;
    valores[QStringLiteral("Activa")] = inv.has(QStringLiteral("inactive")) ? 0 : 1;
    const QSqlDatabase db = companyDatabase();
    // Saved as a new record (record 0). Any refusal comes from gravaMensagem; on success, the row
    // with the returned NumRegisto is printed.
    const GravacaoMensagem g = gravaMensagem(db, Tables::Mode::New, 0, valores, kEcraMensagens);
    if (g.recusa)
        return refuse(err, *g.recusa);
    printRow(out, db, g.numRegisto);
    return Done;
}

// The message named by the command's word (its NumeroMov).
int withMessage(const QString &command, const Invocation &inv, QTextStream &err,
                const std::function<int(qint64 numRegisto)> &work)
{
    // Exactly one integer word is required, as in "messages reset 12". It is mapped to the
    // record's NumRegisto before the work runs. An unknown number is refused with an empty title.
    bool ok = false;
    const qint64 numero = inv.words.value(0).toLongLong(&ok);
    if (inv.words.size() != 1 || !ok)
        return usage(command, err);
    const std::optional<qint64> numRegisto = mensagemPorNumero(companyDatabase(), numero);
    if (!numRegisto)
        return refuse(err, {QString(), QStringLiteral("Mensagem Inexistente!")});
    return work(*numRegisto);
}

int reset(const Invocation &inv, QTextStream &, QTextStream &err)
{
    // The cast to int makes both returns of the lambda the same type.
    return withMessage(QStringLiteral("messages reset"), inv, err, [&](qint64 numRegisto) {
        if (const std::optional<Refusal> r = reiniciaMensagem(companyDatabase(), numRegisto, kEcraMensagens))
            return refuse(err, *r);
        return int(Done);
    });
}

int remove(const Invocation &inv, QTextStream &, QTextStream &err)
{
    return withMessage(QStringLiteral("messages delete"), inv, err, [&](qint64 numRegisto) {
        MainMod &state = mainMod();
        // Deletion takes the Sql object, the database name and a list that here holds a single
        // record.
        const EliminacaoMensagens e = eliminaMensagens(*state.sql, state.companyDbName, {numRegisto}, kEcraMensagens);
        if (e.recusa)
            return refuse(err, *e.recusa);
        return int(Done);
    });
}

const Registration listRegistration(QStringLiteral("messages list"),
                                    {QStringLiteral("messages list [--text T] [--from E]"), {}, list});
const Registration addRegistration(
    QStringLiteral("messages add"),
    {QStringLiteral("messages add --from E --text T --start D [--start-time hh:mm] [--end D] "
                    "[--end-time hh:mm] [--to-employee E] [--to-establishment C] "
                    "[--to-department C] [--to-section C] [--times N] [--inhibitable] [--inactive]"),
     {QStringLiteral("inhibitable"), QStringLiteral("inactive")},
     add});
const Registration resetRegistration(QStringLiteral("messages reset"),
                                     {QStringLiteral("messages reset N"), {}, reset});
const Registration deleteRegistration(QStringLiteral("messages delete"),
                                      {QStringLiteral("messages delete N"), {}, remove});

// A whole number option within [low, high]; absent leaves the value.
bool intOption(const Invocation &inv, const QString &name, int low, int high, int *value)
{
    // When the option is absent, the filter's current value is left as is. A value outside [low,
    // high] fails; for example, --deleted 3 fails.
    if (!inv.has(name))
        return true;
    bool ok = false;
    const int v = inv.option(name).toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// --from and --to, both required; Usage or Refused (a reversed range) when not usable.
int range(const QString &command, const Invocation &inv, QTextStream &err, QDate *from, QDate *to)
{
    // A rejected date gives Usage, and a missing date gives the usage text.
    if (!dateOption(inv, QStringLiteral("from"), from, err) || !dateOption(inv, QStringLiteral("to"), to, err))
        return Usage;
    if (!from->isValid() || !to->isValid())
        return usage(command, err);
    // Both messages the screen shows, its title first.
    if (const std::optional<Refusal> r = verificaIntervalo(*from, *to)) {
        err << r->title << "\n";
        return refuse(err, *r);
    }
    return Done;
}

// Keys match the field names. NumRegisto is passed as a double, the numeric type that JSON values
// hold.
QJsonObject json(const LinhaHistorico &l)
{
    return {{"Empregado", l.Empregado},         {"Nome", l.Nome},
            {"Data", l.Data},                   {"Hora", l.Hora},
            {"EntraSai", l.EntraSai},           {"DescPeriodo", l.DescPeriodo},
            {"HoraIniPeriodo", l.HoraIniPeriodo}, {"HoraFimPeriodo", l.HoraFimPeriodo},
            {"DescManual", l.DescManual},       {"NacID", l.NacID},
            {"NacName", l.NacName},             {"Observacoes", l.Observacoes},
            {"NumRegisto", double(l.NumRegisto)}, {"Eliminado", l.Eliminado},
            {"Forcado", l.Forcado},             {"Proveniencia", l.Proveniencia}};
}

int history(const Invocation &inv, QTextStream &out, QTextStream &err)
{
    const QString command = QStringLiteral("history");
    FiltroHistorico f;
    int manual = 0;
    // All integer options are checked before the dates. --deleted and --forced accept 0 to 2,
    // --manual accepts 0 or 1, and --max accepts 0 up to 1000000000.
    if (!inv.words.isEmpty() || !intOption(inv, QStringLiteral("deleted"), 0, 2, &f.eliminados)
        || !intOption(inv, QStringLiteral("forced"), 0, 2, &f.forcados)
        || !intOption(inv, QStringLiteral("manual"), 0, 1, &manual)
        || !intOption(inv, QStringLiteral("max"), 0, 1000000000, &f.maximo))
        return usage(command, err);
    // Usage or Refused from range is returned unchanged.
    if (const int r = range(command, inv, err, &f.dataIni, &f.dataFim); r != Done)
        return r;
    // Only --manual 1 sets manuais; an absent option or 0 leaves it false.
    f.manuais = manual == 1;
    f.estabelecimento = inv.option(QStringLiteral("establishment"));
    f.departamento = inv.option(QStringLiteral("department"));
    f.seccao = inv.option(QStringLiteral("section"));
    // The code is padded only when given; otherwise the filter's default employee stays.
    if (inv.has(QStringLiteral("employee")))
        f.empregado = Clock::padEmployeeCode(inv.option(QStringLiteral("employee")));
    // Each history line is written as one compact JSON object per line.
    for (const LinhaHistorico &l : historico(companyDatabase(), f))
        out << QJsonDocument(json(l)).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

int remark(const Invocation &inv, QTextStream &out, QTextStream &err)
{
    bool ok = false;
    // --punch must parse as an integer. --text must be present, though it may be empty.
    const qint64 punch = inv.option(QStringLiteral("punch")).toLongLong(&ok);
    if (!inv.words.isEmpty() || !ok || !inv.has(QStringLiteral("text")))
        return usage(QStringLiteral("history remark"), err);
    const QSqlDatabase db = companyDatabase();
    if (const std::optional<Refusal> r = anotaMarcacao(db, punch, inv.option(QStringLiteral("text"))))
        return refuse(err, *r);
    // After the remark is saved, the punch's row is read back and printed.
    out << QJsonDocument(Clock::movHorarioRow(db, punch)).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

int clean(const Invocation &inv, QTextStream &out, QTextStream &err)
{
    const QString command = QStringLiteral("history clean");
    // The screen asks "Confirma eliminação?"; here --yes answers it.
    if (!inv.words.isEmpty() || !inv.has(QStringLiteral("yes")))
        return usage(command, err);
    QDate from, to;
    if (const int r = range(command, inv, err, &from, &to); r != Done)
        return r;
    // Prints only the number of cleaned entries, as {"limpos":N}.
    const LimpezaEliminados l = limpaEliminados(companyDatabase(), from, to, kEcra);
    out << QJsonDocument(QJsonObject{{"limpos", l.limpos}}).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

const Registration historyRegistration(
    QStringLiteral("history"),
    {QStringLiteral("history --from D --to D [--deleted 0|1|2] [--forced 0|1|2] [--manual 0|1] "
                    "[--max N] [--establishment C] [--department C] [--section C] [--employee E]"),
     {},
     history});
const Registration remarkRegistration(QStringLiteral("history remark"),
                                      {QStringLiteral("history remark --punch N --text T"), {}, remark});
// --yes is listed as a switch, since it is tested only with has().
const Registration cleanRegistration(QStringLiteral("history clean"),
                                     {QStringLiteral("history clean --from D --to D --yes"),
                                      {QStringLiteral("yes")},
                                      clean});

} // namespace

} // namespace Zv::Cli
