#pragma once

#include "support/companytest.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

namespace Zv {
class CSql;
}

// Small builders of punch data for the clock's tests.
namespace ZvTest::Punch {

// An employee; `fields` sets any other Empregados column (flags, Pin, ListaPCs, …).
void addEmployee(const QSqlDatabase &db, const QString &code, const QString &tipoHorario,
                 const QVariantMap &fields = {});

// One period row of a schedule type. `fields` sets Excepcao, DataIni, DataFim, TempoMinMarca,
// AccaoInvalido, IntervaloMinPeriodos, AtrasoPermitido, … (Excepcao 0 by default).
void addPeriod(const QSqlDatabase &db, const QString &tipo, int diaSemana, int ordem,
               const QString &horaIni, const QString &horaFim, const QVariantMap &fields = {});
// The same period on every weekday (1 = Sunday … 7 = Saturday) of the list.
void addWeekly(const QSqlDatabase &db, const QString &tipo, const QList<int> &days,
               const QString &horaIni, const QString &horaFim, int ordem = 1,
               const QVariantMap &fields = {});

// A wall-clock instant "yyyy-mm-dd hh:mm[:ss]" (Qt::UTC, as the punch path keeps them).
QDateTime at(const QString &text);

// Values of one MovHorario row.
QVariantMap movHorario(const QSqlDatabase &db, qint64 numRegisto);

// The company test with the Configura row the punch path counts in, and company 1 open in `db`.
class CompanyTest : public ZvTest::CompanyTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    QSqlDatabase db;
};

} // namespace ZvTest::Punch
