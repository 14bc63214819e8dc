#include "engine/chorariodata.h"

#include "db/sql.h"
#include "db/transaction.h"
#include "base/enginetime.h"

#include <QSqlQuery>

namespace Zv {

CMovsPonto *CHorarioData::FindMarcacao(qint64 NumRegisto) const
{
    for (const CHorarioPeriodos &period : Periodos)
        for (CMovsPonto &punch : period.Marcacoes)
            if (punch.NumRegisto == NumRegisto)
                return &punch;
    for (CMovsPonto &punch : MarcacoesExtra)
        if (punch.NumRegisto == NumRegisto)
            return &punch;
    return nullptr;
}

bool CHorarioData::DeleteMarcacao(qint64 NumRegisto)
{
    const CMovsPonto *punch = FindMarcacao(NumRegisto);
    if (!punch)
        return false;
    for (CHorarioPeriodos &period : Periodos)
        if (period.Marcacoes.removeItem(punch))
            return true;
    return MarcacoesExtra.removeItem(punch);
}

void CHorarioData::ReenquadraMarcacoes(const QSqlDatabase &db, const QString &Empregado)
{
    QSqlQuery rows = Sql::exec(
        db,
        QStringLiteral("SELECT NumRegisto, Data, Hora, DateRegisto, DescManual, Forcado, "
                       "Proveniencia FROM MovHorario WHERE Empregado = ? AND Data = ? "
                       "AND COALESCE(Eliminado, 0) = 0 ORDER BY NacEventTime, NumRegisto"),
        {Empregado, Data});

    struct Placed
    {
        CMovsPonto punch;
        CHorarioPeriodos *period;
    };
    std::vector<Placed> placed;
    QHash<const CHorarioPeriodos *, int> perPeriod;
    int outside = 0;
    while (rows.next()) {
        CMovsPonto punch;
        punch.NumRegisto = rows.value(0).toLongLong();
        punch.Data = rows.value(1).toString();
        punch.Hora = rows.value(2).toString();
        punch.DateRegisto = EngineTime::fromDb(rows.value(3));
        if (!punch.DateRegisto.isValid())
            punch.DateRegisto = EngineTime::at(punch.Data, punch.Hora);
        punch.DateSort = punch.DateRegisto;
        punch.Descricao = rows.value(4).toString();
        punch.Forcado = rows.value(5).toInt() != 0;
        punch.Proveniencia = qint16(rows.value(6).toInt());
        CHorarioPeriodos *period = Periodos.EnquadraMarcacao(punch.DateRegisto);
        const int already = period ? perPeriod[period]++ : outside++;
        punch.Tipo = punchKindText(already % 2 == 0 ? PunchKind::Entry : PunchKind::Exit);
        placed.push_back({punch, period});
    }

    {
        TransactionGuard guard(db);
        for (const Placed &p : placed) {
            if (p.period) {
                Sql::exec(db,
                          QStringLiteral("UPDATE MovHorario SET HoraIniPeriodo = ?, "
                                         "HoraFimPeriodo = ?, DescPeriodo = ?, EntraSai = ?, "
                                         "AtrasoPermitido = ?, IntervaloPermitido = ?, "
                                         "DateIniPeriodo = ?, DateFimPeriodo = ? "
                                         "WHERE NumRegisto = ?"),
                          {p.period->HoraIni, p.period->HoraFim, p.period->DescPeriodo,
                           p.punch.Tipo, p.period->AtrasoPermitido, p.period->IntervaloPermitido,
                           EngineTime::toDb(p.period->DateIniPeriodo),
                           EngineTime::toDb(p.period->DateFimPeriodo), p.punch.NumRegisto});
            } else {
                // Without a period the row takes the whole day as its window, so the next load
                // does not put it back into the period it had before.
                const QDate day = EngineTime::parseDate(p.punch.Data);
                Sql::exec(db,
                          QStringLiteral("UPDATE MovHorario SET HoraIniPeriodo = '', "
                                         "HoraFimPeriodo = '', DescPeriodo = '', EntraSai = ?, "
                                         "DateIniPeriodo = ?, DateFimPeriodo = ? "
                                         "WHERE NumRegisto = ?"),
                          {p.punch.Tipo, EngineTime::toDb(EngineTime::at(day, QTime(0, 0))),
                           EngineTime::toDb(EngineTime::at(day, QTime(23, 59))),
                           p.punch.NumRegisto});
            }
        }
        guard.commit();
    }

    // The same assignment in memory; absence boundaries and punches of other dates (the
    // morning part of a night period) stay where they are.
    for (const Placed &p : placed) {
        for (CHorarioPeriodos &period : Periodos) {
            for (int i = period.Marcacoes.Count(); i >= 1; --i)
                if (period.Marcacoes.Item(i).NumRegisto == p.punch.NumRegisto
                    && period.Marcacoes.Item(i).isPunch())
                    period.Marcacoes.Remove(i);
        }
        for (int i = MarcacoesExtra.Count(); i >= 1; --i)
            if (MarcacoesExtra.Item(i).NumRegisto == p.punch.NumRegisto
                && MarcacoesExtra.Item(i).isPunch())
                MarcacoesExtra.Remove(i);
    }
    for (const Placed &p : placed) {
        if (p.period)
            p.period->Marcacoes.add(p.punch);
        else
            MarcacoesExtra.add(p.punch);
    }
    for (CHorarioPeriodos &period : Periodos)
        period.Marcacoes.Sort();
}

CHorarioData &CHorarioDataCOL::add(const QString &Data, bool Excepcao,
                                   CHorarioPeriodosCOL Periodos, const QString &Key)
{
    auto day = std::make_unique<CHorarioData>();
    day->Data = Data;
    day->Excepcao = Excepcao;
    day->Periodos = std::move(Periodos);
    day->ResultadoPeriodos = ResultCode::NotEvaluated;
    return append(std::move(day), Key);
}

CHorarioData *CHorarioDataCOL::FindData(const QString &Data) const
{
    if (CHorarioData *day = Item(Data); day && day->Data == Data)
        return day;
    for (CHorarioData &day : *this)
        if (day.Data == Data)
            return &day;
    return nullptr;
}

void CHorarioDataCOL::Sort()
{
    sortBy([](const CHorarioData &day) { return day.Data; });
}

} // namespace Zv
