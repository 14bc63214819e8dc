#pragma once

#include "engine/chorariodata.h"

#include <QSqlDatabase>
#include <QString>

namespace Zv::Processing {

// Punch corrections of the day detail; the refusals (processed day, blocked employee, what is
// selected) are checked before these run. Database failures throw DbError.

inline const QString kSemHora = QStringLiteral("Não Pode Gravar Sem Indicar a Hora!");
inline const QString kHoraInvalida = QStringLiteral("Hora inválida!");

// A typed time as "hh:mm"; empty when it is not a time of day.
QString horaValida(const QString &texto);
// Why a typed time cannot be stored: none given, or not a time of day; empty when it can.
QString recusaHora(const QString &texto);
// The kind the day's next punch should be: an exit after an open entry, else an entry.
QString proximoMovimento(const CHorarioData &day);

// A punch typed by the user for the day, registered through the registration service (its
// period settled as the clock settles it, entered by hand), with its description.
qint64 adicionaMarcacao(const QSqlDatabase &db, const QString &empregado, const QString &data,
                        const QString &hora, const QString &entraSai, const QString &descricao);
// A punch's new time, direction and description, written in the procedure's update mode with
// its period settled again; its event time moves to the new minute so the day keeps its order.
void alteraMarcacao(const QSqlDatabase &db, qint64 numRegisto, const QString &hora,
                    const QString &entraSai, const QString &descricao);

} // namespace Zv::Processing
