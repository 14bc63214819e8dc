#pragma once

#include "base/refusal.h"
#include "db/dberror.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The month lock: a closed month (a MesesEncerrados row, its dates fixed when it was closed)
// takes no write dated inside it. Every writer of punches, movements and remarks asks here.
//
// It lives in db, below processing where closing and reopening live, because the punch and
// movement procedures (InsertMovHorario, InsertMovIntegra) are db functions and refuse a
// closed month themselves: the one check has to sit where its lowest caller can reach it.
namespace Zv::MonthLock {

inline const QString kTitulo = QStringLiteral("Não Pode Fazer Alterações!");

struct MesEncerrado
{
    QString Ano;
    int Mes = 0;
    QString DataIni, DataFim; // "yyyy-mm-dd", both included
    QString DataSys, Utilizador;

    bool contains(const QString &data) const { return DataIni <= data && data <= DataFim; }
};

// "O Mês de Março de 2026 está Encerrado!" under the title "Não Pode Fazer Alterações!".
Refusal refusal(const MesEncerrado &mes);

// The one check: the refusal of a write dated `data`, or of one touching the dates from
// `dataIni` to `dataFim` (an empty end: the one date); nothing when every date is open.
// One indexed read.
std::optional<Refusal> check(const QSqlDatabase &db, const QString &dataIni,
                             const QString &dataFim = {});

// The closed months overlapping the dates (all of them with both ends empty), by date.
std::vector<MesEncerrado> closedMonths(const QSqlDatabase &db, const QString &dataIni = {},
                                       const QString &dataFim = {});

// The closed months a load of the dates must leave as they are: bonus months and dates.
struct Congelados
{
    std::vector<MesEncerrado> meses;
    bool data(const QString &d) const;
    bool mes(const QString &ano, int mes) const;
    bool empty() const { return meses.empty(); }
};
Congelados congelados(const QSqlDatabase &db, const QString &dataIni, const QString &dataFim);

// What the writers at the bottom throw when reached with a closed date the caller did not
// check first (the use cases above check and return the refusal). A DbError, so every action
// boundary stops and rolls back; the screens and the command line show its refusal.
class ClosedError : public DbError
{
public:
    explicit ClosedError(Refusal refusal);
    const Refusal &refusal() const { return m_refusal; }

private:
    Refusal m_refusal;
};

// check(), throwing ClosedError on a closed date.
void require(const QSqlDatabase &db, const QString &dataIni, const QString &dataFim = {});
// The same for stored rows: their dates (the columns of `table`, from code) read by row number.
void requireRows(const QSqlDatabase &db, const QString &table, const QString &dataIniColumn,
                 const QString &dataFimColumn, const QList<qint64> &numRegistos);

// "SELECT COUNT(*) FROM MesesEncerrados ..." with two placeholders, both the date: the closed
// months holding it, for a caller that reads it beside other facts in one statement.
QString closedCountSql();

// A condition true when `dateExpression` (a column or placeholder of the statement) lies in no
// closed month: for statements that must leave closed months alone by themselves.
QString openCondition(const QString &dateExpression);

} // namespace Zv::MonthLock
