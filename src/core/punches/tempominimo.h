#pragma once

#include <QSqlDatabase>
#include <QString>

namespace Zv {

class CHorarioData;

// The between-periods part of the minimum-time check of a new punch, for the registration
// service. The day's periods are walked in order up to the first one that ends after the punch
// time. When that period is followed by another one and its last punch is an exit, the punch
// is a return into the period: coming back more than IntervaloMinPeriodos minutes after that
// exit means a break as long as the one between periods was taken inside the period, and the
// punch breaks the rule. True when the punch respects it.
bool CheckIntervaloEntrePeriodos(const CHorarioData &dia, const QString &Hora,
                                 int IntervaloMinPeriodos);

// Reads the schedule type's IntervaloMinPeriodos (the check is off below 1), loads the
// employee's day with the engine (refreshing no rows) and checks the punch at Data, Hora.
bool CheckTempoMinimoEntrePeriodos(const QSqlDatabase &db, const QString &Empregado,
                                   const QString &Data, const QString &Hora);

} // namespace Zv
