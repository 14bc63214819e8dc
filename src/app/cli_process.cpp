// zelvoranta-cli process: the absence and overtime proposals of a processing month as JSON,
// optionally stored as the processing screens store them.

#include "cli.h"

#include "session/mainmod.h"
#include "base/periodomes.h"
#include "session/session.h"
#include "db/monthlock.h"
#include "db/sql.h"
#include "processing/processing.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace Zv;
using namespace Zv::Processing;

// Printed when the single employee's grid could not be loaded.
const QString kInexistente = QStringLiteral("Empregado Inexistente ou não Configurado !!!");

// One absence line as JSON; NumRegisto goes out as a double and the origin as its text.
QJsonObject json(const LinhaFalta &l)
{
    return {{"Empregado", l.Empregado},       {"Nome", l.Nome},
            {"NumRegisto", double(l.NumRegisto)},
            {"DataIni", l.DataIni},           {"DataFim", l.DataFim},
            {"HoraIni", l.HoraIni},           {"HoraFim", l.HoraFim},
            {"Falta", l.Falta_Codigo},        {"FaltaDesc", l.Falta_Descricao},
            {"Observacoes", l.Observacoes},   {"Observacoes2", l.Observacoes2},
            {"Origem", origemTexto(l.origem)},
            {"Gravado", l.Gravado},           {"Processado", l.Processado},
            {"DesgasteBonus", l.DesgasteBonus}};
}

// One overtime line as JSON; Minutos is computed from the line rather than stored in it.
QJsonObject json(const LinhaHorasExtra &l)
{
    return {{"Empregado", l.Empregado},   {"Nome", l.Nome},
            {"NumRegisto", double(l.NumRegisto)},
            {"DataIni", l.DataIni},       {"DataFim", l.DataFim},
            {"HoraIni", l.HoraIni},       {"HoraFim", l.HoraFim},
            {"Minutos", l.minutos()},     {"SubTraNoc", l.SubTraNoc},
            {"Observacoes", l.Observacoes},
            {"Gravado", l.Gravado},       {"Processado", l.Processado}};
}

template<typename Linha>
void imprime(QTextStream &out, const std::vector<Linha> &linhas)
{
    // Only lines not yet stored (NumRegisto 0) or marked stored are printed; a line with a record
    // number but not marked stored is left out.
    for (const Linha &l : linhas)
        if (l.NumRegisto == 0 || l.Gravado)
            out << QJsonDocument(json(l)).toJson(QJsonDocument::Compact) << "\n";
}

// Only the proposals: stored records of the grid are what the screens show beside them.
template<typename Linha>
std::vector<Linha> propostas(std::vector<Linha> linhas)
{
    // Removes the lines marked stored from the vector taken by value, so the caller's moved vector
    // is what gets filtered.
    std::erase_if(linhas, [](const Linha &l) { return l.Gravado; });
    return linhas;
}

int process(const Cli::Invocation &inv, QTextStream &out, QTextStream &err)
{
    const QString what = inv.words.value(0);
    bool okYear = false, okMonth = false;
    const int year = inv.option(QStringLiteral("year")).toInt(&okYear);
    const int month = inv.option(QStringLiteral("month")).toInt(&okMonth);
    const bool all = inv.has(QStringLiteral("all"));
    const QString employee = inv.option(QStringLiteral("employee")).trimmed();
    // Year must lie in 1990..2030 and exactly one of --all and --employee be given: both makes all
    // == !employee.isEmpty() true == true, neither makes false == false, and each gives the usage
    // text.
    if ((what != QLatin1String("absences") && what != QLatin1String("overtime")) || !okYear
        || !okMonth || year < 1990 || year > 2030 || month < 1 || month > 12
        || all == !employee.isEmpty())
        return Cli::usage(QStringLiteral("process"), err);
    MainMod &state = mainMod();
    const QSqlDatabase db = state.sql->database(state.companyDbName);
    // The processing period of the month supplies the request's first and last dates; an empty
    // employee list stands for the whole company.
    const DateRange range = GetPeriodoMes(QString::number(year), month);
    Pedido pedido{range.firstText(), range.lastText(), QString::number(year), month, {}};
    if (!all)
        pedido.empregados = {employee};

    // Storing into a closed month is refused before anything is computed.
    if (inv.has(QStringLiteral("write")))
        if (const auto fechado = MonthLock::check(db, pedido.DataIni, pedido.DataFim)) {
            err << fechado->text << "\n";
            return Cli::Refused;
        }

    std::vector<LinhaFalta> faltas;
    std::vector<LinhaHorasExtra> horas;
    const bool absences = what == QLatin1String("absences");
    // The company path computes both grids, but only the kind chosen by the first word is written
    // and printed.
    if (all) {
        GrelhasEmpresa g = grelhasEmpresa(*state.sql, state.companyDbName, pedido);
        faltas = propostas(std::move(g.faltas));
        horas = propostas(std::move(g.horasExtra));
    } else {
        // For one employee only the requested grid is computed; carregou false means the employee
        // was not found or not set up.
        bool carregou = false;
        if (absences)
            faltas = propostas(grelhaFaltas(db, employee, pedido, &carregou));
        else
            horas = propostas(grelhaHorasExtra(db, employee, pedido, &carregou));
        if (!carregou) {
            err << kInexistente << "\n";
            return Cli::Refused;
        }
    }

    // Only the selected kind is stored; a refusal ends with Refused and nothing is printed.
    if (inv.has(QStringLiteral("write"))) {
        const Resultado r = absences ? gravaFaltas(db, faltas, pedido.Ano, month)
                                     : gravaHorasExtra(db, horas, pedido.Ano, month);
        if (r.refusal) {
            err << r.refusal->text << "\n";
            return Cli::Refused;
        }
    }
    // Printing comes after any storing, so with --write the lines reflect what was stored.
    if (absences)
        imprime(out, faltas);
    else
        imprime(out, horas);
    return Cli::Done;
}

const Cli::Registration registration(
    QStringLiteral("process"),
    {QStringLiteral("process absences|overtime --year Y --month M (--employee E | --all) [--write]"),
     {QStringLiteral("all"), QStringLiteral("write")},
     process});

} // namespace
