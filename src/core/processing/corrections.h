#pragma once

#include "base/refusal.h"
#include "engine/chorariodata.h"
#include "processing/processingday.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace Zv::Processing {

// The punch corrections of the day detail (add, alter, delete), each one use case: the refusals
// checked, the row written, the event log told, and the day's punches re-assigned when asked.
// The login's right to the action is the screen's to check first. Database failures throw
// DbError.

// The day a correction works on, as the screen loaded it.
struct DiaCorrigido
{
    QString empregado, data;
    // The day as loaded: its periods take the punches again when reenquadrar is set.
    CHorarioData *dia = nullptr;
    // The row selected (nullptr: none); altering and deleting work on it.
    const CMovsPonto *seleccionada = nullptr;
    bool reenquadrar = false;
    // The screen's title, as the event log records it.
    QString ecra;
};

// What a correction came to: refused (nothing written), or written and the day to be shown
// again.
struct ResultadoCorreccao
{
    std::optional<Refusal> recusa;
    bool recarregar = false;
};

// Why the action may not go ahead on that day (the row selected, the day already processed,
// the employee blocked); nothing when it may.
std::optional<Refusal> recusaMarcacaoDia(const QSqlDatabase &db, const DiaCorrigido &dia,
                                       Accao accao);

ResultadoCorreccao adicionaMarcacaoDia(const QSqlDatabase &db, const DiaCorrigido &dia,
                                    const QString &hora, const QString &entraSai,
                                    const QString &descricao);
ResultadoCorreccao alteraMarcacaoDia(const QSqlDatabase &db, const DiaCorrigido &dia,
                                  const QString &hora, const QString &entraSai,
                                  const QString &descricao);
ResultadoCorreccao eliminaMarcacaoDia(const QSqlDatabase &db, const DiaCorrigido &dia);

} // namespace Zv::Processing
