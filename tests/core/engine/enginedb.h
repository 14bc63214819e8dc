#pragma once

#include "support/dbtest.h"

#include "db/databases.h"
#include "db/sql.h"
#include "base/enginetime.h"

#include <QSqlQuery>
#include <QVariantMap>

namespace ZvTest {

// A fresh company database "Zelvoranta1" and helpers that insert the rows the engine reads,
// the way the registration service and the maintenance screens leave them.
class EngineDb : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        Zv::Databases::createCompanyDatabase(sql(), QStringLiteral("Zelvoranta1"));
        Zv::mainMod().companyCode = QStringLiteral("1");
        Zv::mainMod().companyDbName = QStringLiteral("Zelvoranta1");
    }

    QSqlDatabase db() const { return sql().database(QStringLiteral("Zelvoranta1")); }

    qint64 insert(const QString &table, const QVariantMap &values)
    {
        const Zv::Sql::Statement st = Zv::Sql::insertSql(table, values.keys(), values.values());
        Zv::Sql::exec(db(), st);
        return Zv::Sql::scalar(db(), QStringLiteral("SELECT MAX(NumRegisto) FROM ") + table)
            .toLongLong();
    }
    int count(const QString &sqlText, const QVariantList &values = {}) const
    {
        return Zv::Sql::scalar(db(), sqlText, values).toInt();
    }

    void empregado(const QString &codigo, const QString &tipo, const QString &estab = {},
                   const QVariantMap &extra = {})
    {
        QVariantMap v{{"Codigo", codigo},           {"Nome", QStringLiteral("Empregado ") + codigo},
                      {"TipoHorario", tipo},        {"Estabelecimento", estab},
                      {"NumHorasTrabDia", 8},       {"ControladoPresencas", 0},
                      {"GUID", codigo}};
        v.insert(extra);
        insert(QStringLiteral("Empregados"), v);
    }
    void periodo(const QString &tipo, int diaSemana, const QString &ini, const QString &fim,
                 const QString &desc, const QVariantMap &extra = {})
    {
        QVariantMap v{{"Codigo", tipo},          {"Descricao", QStringLiteral("Horário ") + tipo},
                      {"Excepcao", 0},           {"DiaSemana", diaSemana},
                      {"HoraIni", ini},          {"HoraFim", fim},
                      {"DescPeriodo", desc},     {"AtrasoPermitido", 5},
                      {"IntervaloPermitido", 0}, {"ToleranciaSaida", 1}};
        v.insert(extra);
        insert(QStringLiteral("TiposHorarios"), v);
    }
    // A punch as registration stores it; with a period, its window (begun on periodDay).
    qint64 marca(const QString &emp, const QString &data, const QString &hora, const QString &es,
                 const QString &perIni = {}, const QString &perFim = {},
                 const QString &perDesc = {}, const QString &periodDay = {})
    {
        using namespace Zv::EngineTime;
        const QString day = periodDay.isEmpty() ? data : periodDay;
        QDateTime ini = at(data, QStringLiteral("00:00")), fim = at(data, QStringLiteral("23:59"));
        if (!perIni.isEmpty()) {
            ini = at(day, perIni);
            fim = at(day, perFim);
            if (perFim < perIni)
                fim = fim.addDays(1);
        }
        return insert(QStringLiteral("MovHorario"),
                      {{"Empregado", emp},
                       {"Data", data},
                       {"Hora", hora},
                       {"DateRegisto", toDb(at(data, hora))},
                       {"EntraSai", es},
                       {"HoraIniPeriodo", perIni},
                       {"HoraFimPeriodo", perFim},
                       {"DescPeriodo", perDesc},
                       {"DateIniPeriodo", toDb(ini)},
                       {"DateFimPeriodo", toDb(fim)},
                       {"Eliminado", 0},
                       {"Forcado", 0},
                       {"NacEventTime", data + QLatin1Char(' ') + hora + QStringLiteral(":01")},
                       {"GUID", QStringLiteral("g") + emp + data + hora}});
    }
    qint64 movIntegra(const QString &emp, int tipo, const QString &dataIni, const QString &dataFim,
                      const QString &horaIni, const QString &horaFim, const QString &falta,
                      qint64 numeroMov = 0)
    {
        const QDate d = Zv::EngineTime::parseDate(dataIni);
        return insert(QStringLiteral("MovIntegra"),
                      {{"Empregado", emp},
                       {"TipoRegisto", tipo},
                       {"Ano", QString::number(d.year())},
                       {"Mes", d.month()},
                       {"DataIni", dataIni},
                       {"DataFim", dataFim},
                       {"HoraIni", horaIni},
                       {"HoraFim", horaFim},
                       {"Falta_Codigo", falta},
                       {"NumeroMov_MovRec", numeroMov}});
    }
};

} // namespace ZvTest
