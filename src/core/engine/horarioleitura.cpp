#include "engine/horarioleitura.h"

#include "db/sql.h"
#include "base/enginetime.h"

#include <QSqlQuery>
#include <algorithm>

namespace Zv::HorarioLeitura {

namespace {

qint16 flag(const QVariant &value, qint16 whenNull = 0)
{
    return value.isNull() ? whenNull : qint16(value.toInt());
}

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
    if (filtro.partes > 1) {
        values << filtro.partes << filtro.parte;
        sql += QStringLiteral(" AND NumRegisto % ? = ?");
    }
    if (!filtro.codigo.isEmpty()) {
        values << filtro.codigo;
        return sql + QStringLiteral(" AND %1 = ?").arg(column);
    }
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

QString diaSeguinte(const QString &data)
{
    return EngineTime::dateText(EngineTime::parseDate(data).addDays(1));
}

} // namespace

TiposFalta tiposFalta(const QSqlDatabase &db)
{
    TiposFalta result;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Codigo, Descricao, RPServicoEfectivo, "
                                               "RPIgnorada FROM Faltas ORDER BY NumRegisto"));
    while (q.next()) {
        const QString codigo = q.value(0).toString();
        if (result.contains(codigo))
            continue;
        result.insert(codigo, {q.value(1).toString(), flag(q.value(2)), flag(q.value(3))});
    }
    return result;
}

QHash<QString, HorarioFonte::TipoHorario> tiposHorarios(const QSqlDatabase &db,
                                                        const TiposFalta &faltas,
                                                        const QString &codigo)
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
            "HorasEsperaSabado, HorasEsperaDomingo FROM TiposHorarios")
            + where + QStringLiteral(" ORDER BY Codigo, NumRegisto"),
        values);
    QHash<QString, HorarioFonte::TipoHorario> result;
    const auto descricao = [&faltas](const QString &code) { return faltas.value(code).Descricao; };
    while (q.next()) {
        const QString code = q.value(0).toString();
        auto it = result.find(code);
        if (it == result.end()) {
            HorarioFonte::TipoHorario t;
            t.Codigo = code;
            t.Descricao = q.value(1).toString();
            t.HorarioFlexivel = flag(q.value(11));
            t.CumpreHorasDia = flag(q.value(12));
            t.CumpreHorasSemana = flag(q.value(13));
            t.CumpreHorario = flag(q.value(14));
            t.CumpreHorasMes = flag(q.value(15));
            t.ToleranciaSaida = flag(q.value(16));
            t.JustificaAusenciasExtra = flag(q.value(17));
            t.DescontaIntervaloBalanco = flag(q.value(18));
            t.DescontaIntervaloEntrePeriodos = flag(q.value(19));
            t.BonusPrincipioMes = flag(q.value(20));
            t.Bonus = flag(q.value(21));
            t.BonusNumHorasMes = q.value(22).toInt();
            t.BonusNaoPodeTerFaltas = flag(q.value(23));
            t.BonusAcumula = flag(q.value(24));
            t.FaltaDia = q.value(25).toString();
            t.FaltaPeriodo = q.value(26).toString();
            t.FaltaAtraso = q.value(27).toString();
            t.FaltaAusenciasExtra = q.value(28).toString();
            t.FaltaDesgasteBonus = q.value(29).toString();
            t.FaltaDiaDesc = descricao(t.FaltaDia);
            t.FaltaPeriodoDesc = descricao(t.FaltaPeriodo);
            t.FaltaAtrasoDesc = descricao(t.FaltaAtraso);
            t.FaltaAusenciasExtraDesc = descricao(t.FaltaAusenciasExtra);
            t.FaltaDesgasteBonusDesc = descricao(t.FaltaDesgasteBonus);
            t.IntervaloMinPeriodos = flag(q.value(30));
            t.UsaHorasEsperadas = flag(q.value(31));
            t.HorasExContaBalanco = flag(q.value(32));
            for (int i = 0; i < 7; ++i)
                t.HorasEspera[std::size_t(i)] = money(q.value(33 + i));
            it = result.insert(code, t);
        }
        HorarioFonte::TipoHorario::Periodo p;
        p.Excepcao = flag(q.value(2)); // a row without the mark is a weekly period
        p.DiaSemana = flag(q.value(3));
        p.HoraIni = q.value(4).toString();
        p.HoraFim = q.value(5).toString();
        p.DataIni = q.value(6).toString();
        p.DataFim = q.value(7).toString();
        p.DescPeriodo = q.value(8).toString();
        p.AtrasoPermitido = flag(q.value(9));
        p.IntervaloPermitido = flag(q.value(10));
        it->Periodos.push_back(p);
    }
    return result;
}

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
    sql += condicao(filtro, QStringLiteral("e.Codigo"), values);
    if (soComTipoHorario)
        sql += QStringLiteral(" AND COALESCE(e.TipoHorario, '') <> ''");
    sql += QStringLiteral(" ORDER BY e.Codigo, e.NumRegisto, est.NumRegisto");
    QSqlQuery q = Sql::exec(db, sql, values);
    std::vector<HorarioFonte::Empregado> result;
    while (q.next()) {
        const QString codigo = q.value(0).toString();
        if (!result.empty() && result.back().Codigo == codigo)
            continue;
        HorarioFonte::Empregado e;
        e.Codigo = codigo;
        e.Nome = q.value(1).toString();
        e.TipoHorario = q.value(2).toString();
        e.AdmiEmpresa = q.value(3).toString();
        e.SaidaEmpresa = q.value(4).toString();
        e.ControladoPresencas = flag(q.value(5));
        e.PermiteHorasEx = flag(q.value(6));
        e.HorasExSubTraNoc = flag(q.value(7));
        e.PerMinHorasEx = flag(q.value(8), 1);
        e.NumHorasDia = money(q.value(9));
        e.NumHorasSemana = money(q.value(10));
        e.Distrito = q.value(11).toString();
        e.Concelho = q.value(12).toString();
        result.push_back(e);
    }
    return result;
}

std::vector<Feriado> calendario(const QSqlDatabase &db, const QString &distrito,
                                const QString &concelho, bool soDoLocal)
{
    QString sql = QStringLiteral(
        "SELECT Ano, Mes, Dia, Distrito, Concelho FROM Calendario");
    QVariantList values;
    if (soDoLocal) {
        sql += QStringLiteral(
            " WHERE (COALESCE(Distrito, '') = '' AND COALESCE(Concelho, '') = '')"
            " OR (Distrito = ? AND Concelho = ?)"
            " OR (Distrito = ? AND COALESCE(Concelho, '') = '')");
        values << distrito << concelho << distrito;
    }
    QSqlQuery q = Sql::exec(db, sql, values);
    std::vector<Feriado> result;
    while (q.next())
        result.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(),
                          q.value(3).toString(), q.value(4).toString()});
    return result;
}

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
    QVariantList values{dataIni, diaSeguinte(dataFim)};
    QString sql = QStringLiteral(
        // Date-times come as text: both engines give the same "yyyy-mm-dd hh:mm:ss", and the
        // PostgreSQL driver's own date-time conversion costs more than the rest of the row.
        "SELECT Empregado, NumRegisto, Data, Hora, CAST(DateRegisto AS varchar(19)), "
        "CAST(DateIniPeriodo AS varchar(19)), CAST(DateFimPeriodo AS varchar(19)), "
        "DescManual, EntraSai, HoraIniPeriodo, HoraFimPeriodo, DescPeriodo, AtrasoPermitido, "
        "IntervaloPermitido, TipoHorario, TipoHorarioDesc, Forcado, Proveniencia "
        "FROM MovHorario WHERE Data >= ? AND Data <= ? AND COALESCE(Eliminado, 0) = 0");
    sql += condicao(filtro, QStringLiteral("Empregado"), values);
    QSqlQuery q = Sql::exec(db, sql, values);
    while (q.next()) {
        HorarioFonte::Marcacao m;
        m.NumRegisto = q.value(1).toLongLong();
        m.Data = q.value(2).toString();
        m.Hora = q.value(3).toString();
        m.DateRegisto = EngineTime::fromDb(q.value(4));
        if (!m.DateRegisto.isValid())
            m.DateRegisto = EngineTime::at(m.Data, m.Hora);
        m.DateIniPeriodo = EngineTime::fromDb(q.value(5));
        m.DateFimPeriodo = EngineTime::fromDb(q.value(6));
        m.DescManual = q.value(7).toString();
        m.EntraSai = q.value(8).toString();
        m.HoraIniPeriodo = q.value(9).toString();
        m.HoraFimPeriodo = q.value(10).toString();
        m.DescPeriodo = q.value(11).toString();
        m.AtrasoPermitido = flag(q.value(12));
        m.IntervaloPermitido = flag(q.value(13));
        m.TipoHorario = q.value(14).toString();
        m.TipoHorarioDesc = q.value(15).toString();
        m.Forcado = q.value(16).toInt() != 0;
        m.Proveniencia = flag(q.value(17));
        sink(q.value(0).toString(), std::move(m));
    }
}

void ordenaMarcacoes(std::vector<HorarioFonte::Marcacao> &marcacoes)
{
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
    QVariantList values{dataIni, dataFim};
    QString sql = QStringLiteral(
        "SELECT Empregado, NumRegisto, DataIni, DataFim, HoraIni, HoraFim, Falta_Codigo, "
        "FaltaDesgasteBonus FROM MovIntegra WHERE DataIni >= ? AND DataFim <= ? "
        "AND TipoRegisto = 1");
    sql += condicao(filtro, QStringLiteral("Empregado"), values);
    sql += QStringLiteral(" ORDER BY Empregado, DataIni, HoraIni, NumRegisto");
    QSqlQuery q = Sql::exec(db, sql, values);
    while (q.next()) {
        HorarioFonte::Falta f;
        f.NumRegisto = q.value(1).toLongLong();
        f.DataIni = q.value(2).toString();
        f.DataFim = q.value(3).toString();
        f.HoraIni = q.value(4).toString();
        f.HoraFim = q.value(5).toString();
        f.Falta_Codigo = q.value(6).toString();
        f.FaltaDesgasteBonus = flag(q.value(7));
        const auto tipo = tipos.constFind(f.Falta_Codigo);
        if (tipo != tipos.constEnd()) {
            if (tipo->RPIgnorada == 1)
                continue;
            f.Descricao = tipo->Descricao;
            f.RPServicoEfectivo = tipo->RPServicoEfectivo;
        }
        sink(q.value(0).toString(), std::move(f));
    }
}

QString liquidado(const QString &empregado, const QString &ano, int mes)
{
    return empregado + QLatin1Char('/') + ano + QLatin1Char('/') + QString::number(mes);
}

QSet<QString> mesesLiquidados(const QSqlDatabase &db, const Filtro &filtro)
{
    QVariantList values;
    QString sql = QStringLiteral("SELECT Empregado, Ano, Mes FROM MovIntegra "
                                 "WHERE TipoRegisto = 4");
    sql += condicao(filtro, QStringLiteral("Empregado"), values);
    QSet<QString> result;
    QSqlQuery q = Sql::exec(db, sql, values);
    while (q.next())
        result.insert(liquidado(q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()));
    return result;
}

void bonus(const QSqlDatabase &db, const Filtro &filtro, const QString &ano, int mes,
           const std::function<void(const QString &, HorarioFonte::BonusMes &&)> &sink)
{
    const QSet<QString> liquidados = mesesLiquidados(db, filtro);
    QVariantList values{ano, ano, mes};
    QString sql = QStringLiteral("SELECT DISTINCT Empregado, Ano, Mes, NumHoras FROM Bonus "
                                 "WHERE TipoRegisto = 1 AND (Ano < ? OR (Ano = ? AND Mes <= ?))");
    sql += condicao(filtro, QStringLiteral("Empregado"), values);
    QSqlQuery q = Sql::exec(db, sql, values);
    while (q.next()) {
        HorarioFonte::BonusMes b;
        const QString empregado = q.value(0).toString();
        b.Ano = q.value(1).toString();
        b.Mes = q.value(2).toInt();
        b.NumHoras = money(q.value(3));
        b.Liquidado = liquidados.contains(liquidado(empregado, b.Ano, b.Mes));
        sink(empregado, std::move(b));
    }
}

void ausenciasGravadas(const QSqlDatabase &db, const Filtro &filtro, const QString &faltaCodigo,
                       const QString &dataIni, const QString &dataFim,
                       const std::function<void(AusenciaGravada &&)> &sink)
{
    QVariantList values{dataIni, dataFim, faltaCodigo};
    QString sql = QStringLiteral(
        "SELECT Empregado, NumRegisto, DataIni, DataFim, HoraIni, HoraFim FROM MovIntegra "
        "WHERE DataIni >= ? AND DataIni <= ? AND COALESCE(NumeroMov_MovRec, 0) = 0 "
        "AND TipoRegisto = 1 AND COALESCE(Falta_Codigo, '') = ? AND COALESCE(HoraIni, '') <> ''");
    sql += condicao(filtro, QStringLiteral("Empregado"), values);
    sql += QStringLiteral(" ORDER BY Empregado, NumRegisto");
    QSqlQuery q = Sql::exec(db, sql, values);
    while (q.next())
        sink({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toString(),
              q.value(3).toString(), q.value(4).toString(), q.value(5).toString()});
}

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
        auto it = porGravar.find(chave(g.DataIni, g.DataFim, g.HoraIni, g.HoraFim));
        if (it != porGravar.end() && *it > 0)
            --*it;
        else
            result.push_back(g.NumRegisto);
    }
    return result;
}

} // namespace Zv::HorarioLeitura
