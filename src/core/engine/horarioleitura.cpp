/*
 * Reads the company database into the engine's source structures: absence types, schedule types
 * with their periods, employees, the holiday calendar, punches, absences, Bonus rows and stored
 * automatic absence records. Each reader runs one query through Sql::exec, finds its column
 * indexes once with Sql::Columns, then converts row by row. The larger readers pass each row to a
 * sink callback with the employee code rather than building a vector. A shared Filtro narrows the
 * employee-related queries through condicao. The key builders (liquidado, bonusChave,
 * ausenciaChave) join fields with slashes into strings that callers look up in sets and hashes.
 */
#include "engine/horarioleitura.h"

#include "base/enginetime.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"

#include <QSqlQuery>
#include <algorithm>
#include <array>

namespace Zv::HorarioLeitura {

namespace {

// A null column gives whenNull (0 unless stated); any other value is read as int and narrowed to
// qint16.
qint16 flag(const QVariant &value, qint16 whenNull = 0)
{
    return value.isNull() ? whenNull : qint16(value.toInt());
}

// A null value gives a default-constructed Decimal4. Text values are parsed exactly with
// Decimal4::fromString; only numeric values pass through a double.
Decimal4 money(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return Decimal4::fromString(value.toString());
    return Decimal4::fromDouble(value.toDouble());
}

// " AND <column> = ?" or " AND <column> BETWEEN ? AND ?" for the filter.
QString condicao(const Filtro &filtro, const QString &column, QVariantList &values)
{
    QString sql;
    // With more than one part, only rows whose NumRegisto leaves remainder parte when divided by
    // partes are kept. For example, partes 4 and parte 1 keep record numbers 1, 5, 9 and so on.
    // Values are appended in the order of their placeholders, after the caller's own.
    if (filtro.partes > 1) {
        values << filtro.partes << filtro.parte;
        sql += QStringLiteral(" AND NumRegisto % ? = ?");
    }
    // An exact code takes precedence: the de/ate range is then ignored.
    if (!filtro.codigo.isEmpty()) {
        values << filtro.codigo;
        return sql + QStringLiteral(" AND %1 = ?").arg(column);
    }
    // Either bound may be missing; each one that is given is inclusive.
    if (!filtro.de.isEmpty()) {
        values << filtro.de;
        sql += QStringLiteral(" AND %1 >= ?").arg(column);
    }
    if (!filtro.ate.isEmpty()) {
        values << filtro.ate;
        sql += QStringLiteral(" AND %1 <= ?").arg(column);
    }
    return sql;
}

// The columns every read of punch rows has, found once per query.
struct ColunasMarcacao
{
    // Column indexes in the query result, found by name in the constructor.
    int numRegisto, data, hora, dateRegisto, descManual, forcado, proveniencia;

    explicit ColunasMarcacao(const Sql::Columns &c)
        : numRegisto(c("NumRegisto")), data(c("Data")), hora(c("Hora")),
          dateRegisto(c("DateRegisto")), descManual(c("DescManual")), forcado(c("Forcado")),
          proveniencia(c("Proveniencia"))
    {
    }

    // A punch without its instant stands at its date and time.
    HorarioFonte::Marcacao le(const QSqlQuery &q) const
    {
        HorarioFonte::Marcacao m;
        m.NumRegisto = q.value(numRegisto).toLongLong();
        m.Data = q.value(data).toString();
        m.Hora = q.value(hora).toString();
        m.DateRegisto = EngineTime::fromDb(q.value(dateRegisto));
        if (!m.DateRegisto.isValid())
            m.DateRegisto = EngineTime::at(m.Data, m.Hora);
        m.DescManual = q.value(descManual).toString();
        // A null Forcado reads as 0, so it counts as not forced; a null Proveniencia becomes 0
        // through flag.
        m.Forcado = q.value(forcado).toInt() != 0;
        m.Proveniencia = flag(q.value(proveniencia));
        return m;
    }
};

// Next calendar day as date text. marcacoes uses it as its inclusive upper bound, so it also reads
// the punches dated on the day after dataFim.
QString diaSeguinte(const QString &data)
{
    return EngineTime::dateText(EngineTime::parseDate(data).addDays(1));
}

} // namespace

// Rows are read in NumRegisto order and only the first row of each code is kept; later duplicates
// are skipped.
TiposFalta tiposFalta(const QSqlDatabase &db)
{
    TiposFalta result;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Codigo, Descricao, RPServicoEfectivo, "
                                               "RPIgnorada, RPFerias FROM Faltas ORDER BY NumRegisto"));
    const Sql::Columns c(q);
    const int codigo = c("Codigo"), descricao = c("Descricao"),
              servicoEfectivo = c("RPServicoEfectivo"), ignorada = c("RPIgnorada"),
              ferias = c("RPFerias");
    while (q.next()) {
        const QString code = q.value(codigo).toString();
        if (result.contains(code))
            continue;
        // The aggregate is filled in field order: description, then the RPServicoEfectivo,
        // RPIgnorada and RPFerias flags.
        result.insert(code, {q.value(descricao).toString(), flag(q.value(servicoEfectivo)),
                             flag(q.value(ignorada)), flag(q.value(ferias))});
    }
    return result;
}

// An empty codigo reads every schedule type. Each row is one period; rows come sorted by Codigo
// and NumRegisto. The type-level fields are taken from the first row of a code, and later rows of
// that code only add periods.
QHash<QString, HorarioFonte::TipoHorario>
tiposHorarios(const QSqlDatabase &db, const TiposFalta &faltas, const QString &codigo)
{
    QVariantList values;
    QString where;
    if (!codigo.isEmpty()) {
        where = QStringLiteral(" WHERE Codigo = ?");
        values << codigo;
    }
    QSqlQuery q = Sql::exec(
        db,
        QStringLiteral(
            "SELECT Codigo, Descricao, Excepcao, DiaSemana, HoraIni, HoraFim, DataIni, DataFim, "
            "DescPeriodo, AtrasoPermitido, IntervaloPermitido, HorarioFlexivel, CumpreHorasDia, "
            "CumpreHorasSemana, CumpreHorario, CumpreHorasMes, ToleranciaSaida, "
            "JustificaAusenciasExtra, DescontaIntervaloBalanco, DescontaIntervaloEntrePeriodos, "
            "BonusPrincipioMes, Bonus, BonusNumHorasMes, BonusNaoPodeTerFaltas, BonusAcumula, "
            "FaltaDia, FaltaPeriodo, FaltaAtraso, FaltaAusenciasExtra, FaltaDesgasteBonus, "
            "IntervaloMinPeriodos, UsaHorasEsperadas, HorasExContaBalanco, HorasEsperaSegunda, "
            "HorasEsperaTerca, HorasEsperaQuarta, HorasEsperaQuinta, HorasEsperaSexta, "
            "HorasEsperaSabado, HorasEsperaDomingo FROM TiposHorarios") +
            where + QStringLiteral(" ORDER BY Codigo, NumRegisto"),
        values);
    QHash<QString, HorarioFonte::TipoHorario> result;
    // A code that is not in faltas gets QHash's default value, so its description is empty.
    const auto descricao = [&faltas](const QString &code) { return faltas.value(code).Descricao; };
    const Sql::Columns c(q);
    const int codigoCol = c("Codigo"), descricaoTipo = c("Descricao"), excepcao = c("Excepcao"),
              diaSemana = c("DiaSemana"), horaIni = c("HoraIni"), horaFim = c("HoraFim"),
              dataIni = c("DataIni"), dataFim = c("DataFim"), descPeriodo = c("DescPeriodo"),
              atrasoPermitido = c("AtrasoPermitido"), intervaloPermitido = c("IntervaloPermitido"),
              horarioFlexivel = c("HorarioFlexivel"), cumpreHorasDia = c("CumpreHorasDia"),
              cumpreHorasSemana = c("CumpreHorasSemana"), cumpreHorario = c("CumpreHorario"),
              cumpreHorasMes = c("CumpreHorasMes"), toleranciaSaida = c("ToleranciaSaida"),
              justificaAusenciasExtra = c("JustificaAusenciasExtra"),
              descontaIntervaloBalanco = c("DescontaIntervaloBalanco"),
              descontaIntervaloEntrePeriodos = c("DescontaIntervaloEntrePeriodos"),
              bonusPrincipioMes = c("BonusPrincipioMes"), bonusCol = c("Bonus"),
              bonusNumHorasMes = c("BonusNumHorasMes"),
              bonusNaoPodeTerFaltas = c("BonusNaoPodeTerFaltas"), bonusAcumula = c("BonusAcumula"),
              faltaDia = c("FaltaDia"), faltaPeriodo = c("FaltaPeriodo"),
              faltaAtraso = c("FaltaAtraso"), faltaAusenciasExtra = c("FaltaAusenciasExtra"),
              faltaDesgasteBonus = c("FaltaDesgasteBonus"),
              intervaloMinPeriodos = c("IntervaloMinPeriodos"),
              usaHorasEsperadas = c("UsaHorasEsperadas"),
              horasExContaBalanco = c("HorasExContaBalanco");
    // The seven expected-hours columns, Monday first, fill HorasEspera indices 0 to 6 in that
    // order.
    const std::array<int, 7> horasEspera{c("HorasEsperaSegunda"), c("HorasEsperaTerca"),
                                         c("HorasEsperaQuarta"),  c("HorasEsperaQuinta"),
                                         c("HorasEsperaSexta"),   c("HorasEsperaSabado"),
                                         c("HorasEsperaDomingo")};
    while (q.next()) {
        const QString code = q.value(codigoCol).toString();
        auto it = result.find(code);
        if (it == result.end()) {
            HorarioFonte::TipoHorario t;
            t.Codigo = code;
            t.Descricao = q.value(descricaoTipo).toString();
            t.HorarioFlexivel = flag(q.value(horarioFlexivel));
            t.CumpreHorasDia = flag(q.value(cumpreHorasDia));
            t.CumpreHorasSemana = flag(q.value(cumpreHorasSemana));
            t.CumpreHorario = flag(q.value(cumpreHorario));
            t.CumpreHorasMes = flag(q.value(cumpreHorasMes));
            t.ToleranciaSaida = flag(q.value(toleranciaSaida));
            t.JustificaAusenciasExtra = flag(q.value(justificaAusenciasExtra));
            t.DescontaIntervaloBalanco = flag(q.value(descontaIntervaloBalanco));
            t.DescontaIntervaloEntrePeriodos = flag(q.value(descontaIntervaloEntrePeriodos));
            t.BonusPrincipioMes = flag(q.value(bonusPrincipioMes));
            t.Bonus = flag(q.value(bonusCol));
            // Read with a plain toInt, so a null count becomes 0.
            t.BonusNumHorasMes = q.value(bonusNumHorasMes).toInt();
            t.BonusNaoPodeTerFaltas = flag(q.value(bonusNaoPodeTerFaltas));
            t.BonusAcumula = flag(q.value(bonusAcumula));
            t.FaltaDia = q.value(faltaDia).toString();
            t.FaltaPeriodo = q.value(faltaPeriodo).toString();
            t.FaltaAtraso = q.value(faltaAtraso).toString();
            t.FaltaAusenciasExtra = q.value(faltaAusenciasExtra).toString();
            t.FaltaDesgasteBonus = q.value(faltaDesgasteBonus).toString();
            t.FaltaDiaDesc = descricao(t.FaltaDia);
            t.FaltaPeriodoDesc = descricao(t.FaltaPeriodo);
            t.FaltaAtrasoDesc = descricao(t.FaltaAtraso);
            t.FaltaAusenciasExtraDesc = descricao(t.FaltaAusenciasExtra);
            t.FaltaDesgasteBonusDesc = descricao(t.FaltaDesgasteBonus);
            t.IntervaloMinPeriodos = flag(q.value(intervaloMinPeriodos));
            t.UsaHorasEsperadas = flag(q.value(usaHorasEsperadas));
            t.HorasExContaBalanco = flag(q.value(horasExContaBalanco));
            for (std::size_t i = 0; i < horasEspera.size(); ++i)
                t.HorasEspera[i] = money(q.value(horasEspera[i]));
            it = result.insert(code, t);
        }
        HorarioFonte::TipoHorario::Periodo p;
        p.Excepcao = flag(q.value(excepcao)); // a row without the mark is a weekly period
        p.DiaSemana = flag(q.value(diaSemana));
        p.HoraIni = q.value(horaIni).toString();
        p.HoraFim = q.value(horaFim).toString();
        p.DataIni = q.value(dataIni).toString();
        p.DataFim = q.value(dataFim).toString();
        p.DescPeriodo = q.value(descPeriodo).toString();
        p.AtrasoPermitido = flag(q.value(atrasoPermitido));
        p.IntervaloPermitido = flag(q.value(intervaloPermitido));
        // Periods are appended in query order, which is the NumRegisto order within the code.
        it->Periodos.push_back(p);
    }
    return result;
}

// The LEFT JOIN can return several rows for one employee. The ORDER BY keeps them next to each
// other, and only the first row of each code is kept. soComTipoHorario leaves out employees whose
// TipoHorario is null or empty.
std::vector<HorarioFonte::Empregado> empregados(const QSqlDatabase &db, const Filtro &filtro,
                                                bool soComTipoHorario)
{
    QVariantList values;
    QString sql = QStringLiteral(
        "SELECT e.Codigo, e.Nome, e.TipoHorario, e.AdmiEmpresa, e.SaidaEmpresa, "
        "e.ControladoPresencas, e.PermiteHorasEx, e.HorasExSubTraNoc, e.PerMinHorasEx, "
        "e.NumHorasTrabDia, e.NumHorasTrabSemana, est.Distrito, est.Concelho "
        "FROM Empregados e LEFT JOIN Estabelecimentos est ON est.Codigo = e.Estabelecimento "
        "WHERE 1 = 1");
    // "WHERE 1 = 1" lets condicao and the TipoHorario test append " AND ..." with no special case.
    sql += condicao(filtro, QStringLiteral("e.Codigo"), values);
    if (soComTipoHorario)
        sql += QStringLiteral(" AND COALESCE(e.TipoHorario, '') <> ''");
    sql += QStringLiteral(" ORDER BY e.Codigo, e.NumRegisto, est.NumRegisto");
    QSqlQuery q = Sql::exec(db, sql, values);
    std::vector<HorarioFonte::Empregado> result;
    const Sql::Columns c(q);
    const int codigo = c("Codigo"), nome = c("Nome"), tipoHorario = c("TipoHorario"),
              admiEmpresa = c("AdmiEmpresa"), saidaEmpresa = c("SaidaEmpresa"),
              controladoPresencas = c("ControladoPresencas"), permiteHorasEx = c("PermiteHorasEx"),
              horasExSubTraNoc = c("HorasExSubTraNoc"), perMinHorasEx = c("PerMinHorasEx"),
              numHorasTrabDia = c("NumHorasTrabDia"), numHorasTrabSemana = c("NumHorasTrabSemana"),
              distrito = c("Distrito"), concelho = c("Concelho");
    while (q.next()) {
        const QString code = q.value(codigo).toString();
        if (!result.empty() && result.back().Codigo == code)
            continue;
        HorarioFonte::Empregado e;
        e.Codigo = code;
        e.Nome = q.value(nome).toString();
        e.TipoHorario = q.value(tipoHorario).toString();
        e.AdmiEmpresa = q.value(admiEmpresa).toString();
        e.SaidaEmpresa = q.value(saidaEmpresa).toString();
        e.ControladoPresencas = flag(q.value(controladoPresencas));
        e.PermiteHorasEx = flag(q.value(permiteHorasEx));
        e.HorasExSubTraNoc = flag(q.value(horasExSubTraNoc));
        // Unlike the other flags, a null PerMinHorasEx defaults to 1.
        e.PerMinHorasEx = flag(q.value(perMinHorasEx), 1);
        e.NumHorasDia = money(q.value(numHorasTrabDia));
        e.NumHorasSemana = money(q.value(numHorasTrabSemana));
        e.Distrito = q.value(distrito).toString();
        e.Concelho = q.value(concelho).toString();
        result.push_back(e);
    }
    return result;
}

std::vector<Feriado> calendario(const QSqlDatabase &db, const QString &distrito,
                                const QString &concelho, bool soDoLocal)
{
    QString sql = QStringLiteral("SELECT Ano, Mes, Dia, Distrito, Concelho FROM Calendario");
    QVariantList values;
    // Restricts the rows to national holidays (no district and no municipality), this
    // municipality's holidays, and district-wide holidays. The three values match the three
    // placeholders in order.
    if (soDoLocal) {
        sql += QStringLiteral(" WHERE (COALESCE(Distrito, '') = '' AND COALESCE(Concelho, '') = '')"
                              " OR (Distrito = ? AND Concelho = ?)"
                              " OR (Distrito = ? AND COALESCE(Concelho, '') = '')");
        values << distrito << concelho << distrito;
    }
    QSqlQuery q = Sql::exec(db, sql, values);
    std::vector<Feriado> result;
    const Sql::Columns c(q);
    const int ano = c("Ano"), mes = c("Mes"), dia = c("Dia"), distritoCol = c("Distrito"),
              concelhoCol = c("Concelho");
    while (q.next())
        result.push_back({q.value(ano).toInt(), q.value(mes).toInt(), q.value(dia).toInt(),
                          q.value(distritoCol).toString(), q.value(concelhoCol).toString()});
    return result;
}

// Applies the same locality rule in memory and expands each holiday to every year from the first
// to the last date. Ano 0 means every year. Impossible dates such as 29 February in a common year
// fail isValid and are skipped. Unparsable bounds give an empty set.
QSet<QDate> feriados(const std::vector<Feriado> &calendario, const QString &distrito,
                     const QString &concelho, const QString &dataIni, const QString &dataFim)
{
    QSet<QDate> result;
    const QDate first = EngineTime::parseDate(dataIni);
    const QDate last = EngineTime::parseDate(dataFim);
    if (!first.isValid() || !last.isValid())
        return result;
    for (const Feriado &f : calendario) {
        const bool nacional = f.Distrito.isEmpty() && f.Concelho.isEmpty();
        const bool doConcelho = f.Distrito == distrito && f.Concelho == concelho;
        const bool doDistrito = f.Distrito == distrito && f.Concelho.isEmpty();
        if (!nacional && !doConcelho && !doDistrito)
            continue;
        for (int year = first.year(); year <= last.year(); ++year) {
            if (f.Ano != 0 && f.Ano != year)
                continue;
            // A holiday with Ano 0 on month 12, day 25, over a range covering two year-ends, is
            // inserted once for each year it falls inside the range.
            const QDate date(year, f.Mes, f.Dia);
            if (date.isValid() && date >= first && date <= last)
                result.insert(date);
        }
    }
    return result;
}

void marcacoes(const QSqlDatabase &db, const Filtro &filtro, const QString &dataIni,
               const QString &dataFim,
               const std::function<void(const QString &, HorarioFonte::Marcacao &&)> &sink)
{
    // Placeholder order: start date, then the day after dataFim, then the filter's values appended
    // by condicao.
    QVariantList values{dataIni, diaSeguinte(dataFim)};
    QString sql = QStringLiteral(
        // Date-times come as text: both engines give the same "yyyy-mm-dd hh:mm:ss", and the
        // PostgreSQL driver's own date-time conversion costs more than the rest of the row.
        "SELECT Empregado, NumRegisto, Data, Hora, CAST(DateRegisto AS varchar(19)) AS "
        "DateRegisto, "
        "CAST(DateIniPeriodo AS varchar(19)) AS DateIniPeriodo, "
        "CAST(DateFimPeriodo AS varchar(19)) AS DateFimPeriodo, "
        "DescManual, EntraSai, HoraIniPeriodo, HoraFimPeriodo, DescPeriodo, AtrasoPermitido, "
        "IntervaloPermitido, TipoHorario, TipoHorarioDesc, Forcado, Proveniencia "
        "FROM MovHorario WHERE Data >= ? AND Data <= ? AND COALESCE(Eliminado, 0) = 0");
    sql += condicao(filtro, QStringLiteral("Empregado"), values);
    // The query has no ORDER BY, so the sink gets the rows in whatever order the database returns;
    // ordenaMarcacoes sorts a collected vector.
    QSqlQuery q = Sql::exec(db, sql, values);
    const Sql::Columns c(q);
    const ColunasMarcacao comuns(c);
    const int empregado = c("Empregado"), dateIniPeriodo = c("DateIniPeriodo"),
              dateFimPeriodo = c("DateFimPeriodo"), entraSai = c("EntraSai"),
              horaIniPeriodo = c("HoraIniPeriodo"), horaFimPeriodo = c("HoraFimPeriodo"),
              descPeriodo = c("DescPeriodo"), atrasoPermitido = c("AtrasoPermitido"),
              intervaloPermitido = c("IntervaloPermitido"), tipoHorario = c("TipoHorario"),
              tipoHorarioDesc = c("TipoHorarioDesc");
    while (q.next()) {
        HorarioFonte::Marcacao m = comuns.le(q);
        // Unlike DateRegisto, the period instants get no fallback and can stay invalid.
        m.DateIniPeriodo = EngineTime::fromDb(q.value(dateIniPeriodo));
        m.DateFimPeriodo = EngineTime::fromDb(q.value(dateFimPeriodo));
        m.EntraSai = q.value(entraSai).toString();
        m.HoraIniPeriodo = q.value(horaIniPeriodo).toString();
        m.HoraFimPeriodo = q.value(horaFimPeriodo).toString();
        m.DescPeriodo = q.value(descPeriodo).toString();
        m.AtrasoPermitido = flag(q.value(atrasoPermitido));
        m.IntervaloPermitido = flag(q.value(intervaloPermitido));
        m.TipoHorario = q.value(tipoHorario).toString();
        m.TipoHorarioDesc = q.value(tipoHorarioDesc).toString();
        sink(q.value(empregado).toString(), std::move(m));
    }
}

// Reads one employee's punches for a single date with only the common columns, in NacEventTime
// then NumRegisto order. DateRegisto is not cast to text here, so fromDb gets the driver's own
// type.
std::vector<HorarioFonte::Marcacao> marcacoesDoDia(const QSqlDatabase &db, const QString &empregado,
                                                   const QString &data)
{
    QSqlQuery q = Sql::exec(
        db,
        QStringLiteral("SELECT NumRegisto, Data, Hora, DateRegisto, DescManual, Forcado, "
                       "Proveniencia FROM MovHorario WHERE Empregado = ? AND Data = ? "
                       "AND COALESCE(Eliminado, 0) = 0 ORDER BY NacEventTime, NumRegisto"),
        {empregado, data});
    const ColunasMarcacao colunas{Sql::Columns(q)};
    std::vector<HorarioFonte::Marcacao> result;
    while (q.next())
        result.push_back(colunas.le(q));
    return result;
}

void ordenaMarcacoes(std::vector<HorarioFonte::Marcacao> &marcacoes)
{
    // Sort keys in order: the instant, the date text, the time text with the record number
    // appended as text, the direction, then the record number. Every tie on the earlier keys ends
    // at NumRegisto.
    std::sort(marcacoes.begin(), marcacoes.end(),
              [](const HorarioFonte::Marcacao &a, const HorarioFonte::Marcacao &b) {
                  if (a.DateRegisto != b.DateRegisto)
                      return a.DateRegisto < b.DateRegisto;
                  if (int c = QString::compare(a.Data, b.Data))
                      return c < 0;
                  if (int c = QString::compare(a.Hora + QString::number(a.NumRegisto),
                                               b.Hora + QString::number(b.NumRegisto)))
                      return c < 0;
                  if (int c = QString::compare(a.EntraSai, b.EntraSai))
                      return c < 0;
                  return a.NumRegisto < b.NumRegisto;
              });
}

void faltas(const QSqlDatabase &db, const Filtro &filtro, const QString &dataIni,
            const QString &dataFim, const TiposFalta &tipos,
            const std::function<void(const QString &, HorarioFonte::Falta &&)> &sink)
{
    // Only absences lying wholly within the range are read, because DataIni must be on or after
    // the start and DataFim on or before the end; an absence crossing either bound is left out.
    QVariantList values{dataIni, dataFim};
    QString sql = QStringLiteral(
        "SELECT Empregado, NumRegisto, DataIni, DataFim, HoraIni, HoraFim, Falta_Codigo, "
        "FaltaDesgasteBonus FROM MovIntegra WHERE DataIni >= ? AND DataFim <= ? "
        "AND TipoRegisto = 1");
    sql += condicao(filtro, QStringLiteral("Empregado"), values);
    sql += QStringLiteral(" ORDER BY Empregado, DataIni, HoraIni, NumRegisto");
    QSqlQuery q = Sql::exec(db, sql, values);
    const Sql::Columns c(q);
    const int empregado = c("Empregado"), numRegisto = c("NumRegisto"), dataIniCol = c("DataIni"),
              dataFimCol = c("DataFim"), horaIni = c("HoraIni"), horaFim = c("HoraFim"),
              faltaCodigo = c("Falta_Codigo"), faltaDesgasteBonus = c("FaltaDesgasteBonus");
    while (q.next()) {
        HorarioFonte::Falta f;
        f.NumRegisto = q.value(numRegisto).toLongLong();
        f.DataIni = q.value(dataIniCol).toString();
        f.DataFim = q.value(dataFimCol).toString();
        f.HoraIni = q.value(horaIni).toString();
        f.HoraFim = q.value(horaFim).toString();
        f.Falta_Codigo = q.value(faltaCodigo).toString();
        f.FaltaDesgasteBonus = flag(q.value(faltaDesgasteBonus));
        // Types marked RPIgnorada 1 drop the absence. A code missing from tipos keeps the absence,
        // with an empty description and the flags at their defaults.
        const auto tipo = tipos.constFind(f.Falta_Codigo);
        if (tipo != tipos.constEnd()) {
            if (tipo->RPIgnorada == 1)
                continue;
            f.Descricao = tipo->Descricao;
            f.RPServicoEfectivo = tipo->RPServicoEfectivo;
            f.RPFerias = tipo->RPFerias;
        }
        sink(q.value(empregado).toString(), std::move(f));
    }
}

// Employee, year text and month number joined by slashes; the month is unpadded, so 3 gives "3".
// Readers and lookups must build the key with this same function.
QString liquidado(const QString &empregado, const QString &ano, int mes)
{
    return empregado + QLatin1Char('/') + ano + QLatin1Char('/') + QString::number(mes);
}

// TipoRegisto 4 rows in MovIntegra mark settled months. Every year is read; only the filter
// narrows the rows.
QSet<QString> mesesLiquidados(const QSqlDatabase &db, const Filtro &filtro)
{
    QVariantList values;
    QString sql = QStringLiteral("SELECT Empregado, Ano, Mes FROM MovIntegra "
                                 "WHERE TipoRegisto = 4");
    sql += condicao(filtro, QStringLiteral("Empregado"), values);
    QSet<QString> result;
    QSqlQuery q = Sql::exec(db, sql, values);
    const Sql::Columns c(q);
    const int empregado = c("Empregado"), ano = c("Ano"), mes = c("Mes");
    while (q.next())
        result.insert(liquidado(q.value(empregado).toString(), q.value(ano).toString(),
                                q.value(mes).toInt()));
    return result;
}

void bonus(const QSqlDatabase &db, const Filtro &filtro, const QString &ano, int mes,
           const std::function<void(const QString &, HorarioFonte::BonusMes &&)> &sink)
{
    const QSet<QString> liquidados = mesesLiquidados(db, filtro);
    // Placeholder order is year, year, month, for the test "earlier year, or same year up to this
    // month", then the filter's values. It reads every TipoRegisto 1 Bonus row up to and including
    // the given month. DISTINCT merges rows that are identical in all four columns.
    QVariantList values{ano, ano, mes};
    QString sql = QStringLiteral("SELECT DISTINCT Empregado, Ano, Mes, NumHoras FROM Bonus "
                                 "WHERE TipoRegisto = 1 AND (Ano < ? OR (Ano = ? AND Mes <= ?))");
    sql += condicao(filtro, QStringLiteral("Empregado"), values);
    QSqlQuery q = Sql::exec(db, sql, values);
    const Sql::Columns c(q);
    const int empregadoCol = c("Empregado"), anoCol = c("Ano"), mesCol = c("Mes"),
              numHoras = c("NumHoras");
    while (q.next()) {
        HorarioFonte::BonusMes b;
        const QString empregado = q.value(empregadoCol).toString();
        b.Ano = q.value(anoCol).toString();
        b.Mes = q.value(mesCol).toInt();
        b.NumHoras = money(q.value(numHoras));
        b.Liquidado = liquidados.contains(liquidado(empregado, b.Ano, b.Mes));
        sink(empregado, std::move(b));
    }
}

// Employee and Bonus type joined by a slash, the key bonusDoMes groups its rows by.
QString bonusChave(const QString &empregado, int tipoRegisto)
{
    return empregado + QLatin1Char('/') + QString::number(tipoRegisto);
}

QHash<QString, std::vector<Decimal4>> bonusDoMes(const QSqlDatabase &db, const QString &ano,
                                                 int mes)
{
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT Empregado, TipoRegisto, NumHoras FROM Bonus "
                                           "WHERE Ano = ? AND Mes = ? AND TipoRegisto IN (0, 1)"),
                            {ano, mes});
    const Sql::Columns c(q);
    const int empregado = c("Empregado"), tipoRegisto = c("TipoRegisto"), numHoras = c("NumHoras");
    QHash<QString, std::vector<Decimal4>> result;
    while (q.next()) {
        const QVariant horas = q.value(numHoras);
        result[bonusChave(q.value(empregado).toString(), q.value(tipoRegisto).toInt())].push_back(
            horas.typeId() == QMetaType::QString ? Decimal4::fromString(horas.toString())
                                                 : Decimal4::fromDouble(horas.toDouble()));
    }
    return result;
}

void ausenciasGravadas(const QSqlDatabase &db, const Filtro &filtro, const QString &faltaCodigo,
                       const QString &dataIni, const QString &dataFim,
                       const std::function<void(AusenciaGravada &&)> &sink)
{
    // Placeholder order: the DataIni range, the absence code, then the filter's values. Comparing
    // the code with COALESCE makes an empty faltaCodigo match rows whose code is null. Only type-1
    // records with no NumeroMov_MovRec link and a start time are read.
    QVariantList values{dataIni, dataFim, faltaCodigo};
    QString sql = QStringLiteral(
        "SELECT Empregado, NumRegisto, DataIni, DataFim, HoraIni, HoraFim FROM MovIntegra "
        "WHERE DataIni >= ? AND DataIni <= ? AND COALESCE(NumeroMov_MovRec, 0) = 0 "
        "AND TipoRegisto = 1 AND COALESCE(Falta_Codigo, '') = ? AND COALESCE(HoraIni, '') <> ''");
    sql += condicao(filtro, QStringLiteral("Empregado"), values);
    sql += QStringLiteral(" ORDER BY Empregado, NumRegisto");
    QSqlQuery q = Sql::exec(db, sql, values);
    const Sql::Columns c(q);
    const int empregado = c("Empregado"), numRegisto = c("NumRegisto"), dataIniCol = c("DataIni"),
              dataFimCol = c("DataFim"), horaIni = c("HoraIni"), horaFim = c("HoraFim");
    while (q.next())
        sink({q.value(empregado).toString(), q.value(numRegisto).toLongLong(),
              q.value(dataIniCol).toString(), q.value(dataFimCol).toString(),
              q.value(horaIni).toString(), q.value(horaFim).toString()});
}

// True for any type-1 record of the employee starting at that date and time, whatever its absence
// code.
bool temAusencia(const QSqlDatabase &db, const QString &empregado, const QString &dataIni,
                 const QString &horaIni)
{
    return Sql::scalar(db,
                       QStringLiteral("SELECT COUNT(NumRegisto) FROM MovIntegra "
                                      "WHERE Empregado = ? AND DataIni = ? AND HoraIni = ? "
                                      "AND TipoRegisto = 1"),
                       {empregado, dataIni, horaIni})
               .toInt() > 0;
}

QString ausenciaChave(const QString &empregado, const QString &dataIni, const QString &horaIni)
{
    return empregado + QLatin1Char('/') + dataIni + QLatin1Char('/') + horaIni;
}

// Keys of every type-1 record of every employee and every code starting in the range. A null
// HoraIni becomes an empty time in the key.
QSet<QString> ausenciasExistentes(const QSqlDatabase &db, const QString &dataIni,
                                  const QString &dataFim)
{
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT Empregado, DataIni, HoraIni FROM MovIntegra "
                                           "WHERE TipoRegisto = 1 AND DataIni >= ? "
                                           "AND DataIni <= ?"),
                            {dataIni, dataFim});
    const Sql::Columns c(q);
    const int empregado = c("Empregado"), dataIniCol = c("DataIni"), horaIni = c("HoraIni");
    QSet<QString> result;
    while (q.next())
        result.insert(ausenciaChave(q.value(empregado).toString(), q.value(dataIniCol).toString(),
                                    q.value(horaIni).toString()));
    return result;
}

// Matches stored records against the records to be written as a multiset keyed by start date, end
// date, start time and end time. The record numbers returned are stored ones that have no match
// left, in the order of gravadas. Records to be written that find no stored match are not reported
// here.
std::vector<qint64> ausenciasObsoletas(const std::vector<AusenciaGravada> &gravadas,
                                       const std::vector<HorarioEscrita::Ausencia> &ausencias)
{
    const auto chave = [](const QString &di, const QString &df, const QString &hi,
                          const QString &hf) {
        return di + QLatin1Char('/') + df + QLatin1Char('/') + hi + QLatin1Char('/') + hf;
    };
    QHash<QString, int> porGravar;
    for (const HorarioEscrita::Ausencia &a : ausencias)
        ++porGravar[chave(a.DataIni, a.DataFim, a.HoraIni, a.HoraFim)];
    std::vector<qint64> result;
    for (const AusenciaGravada &g : gravadas) {
        // The employee is not part of the key, so records of different employees with the same
        // interval would match each other.
        auto it = porGravar.find(chave(g.DataIni, g.DataFim, g.HoraIni, g.HoraFim));
        // With three stored copies of an interval wanted twice, the first two use up the count and
        // the third one's record number is returned.
        if (it != porGravar.end() && *it > 0)
            --*it;
        else
            result.push_back(g.NumRegisto);
    }
    return result;
}

} // namespace Zv::HorarioLeitura
