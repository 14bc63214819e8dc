/*
 * Carries out the punch corrections of the day detail. Each public function first runs the day's
 * refusals: the selected row, the closed month through MonthLock::check, then recusaCorreccao.
 * Adding and altering also check the typed time. Only when nothing refuses does it write the
 * punch, log the employee, date and time to the event log, and finish in feito. A refusal comes
 * back in ResultadoCorreccao with nothing written; a completed change always asks for the day to
 * be reloaded.
 */
#include "processing/corrections.h"

#include "db/monthlock.h"
#include "processing/processingpunch.h"
#include "users/eventlog.h"

namespace Zv::Processing {

namespace {

std::optional<Refusal> recusa(const QString &texto)
{
    // Empty text from a check means the action may go ahead; any other text becomes a refusal
    // under kTituloRecusa.
    if (texto.isEmpty())
        return std::nullopt;
    return Refusal{kTituloRecusa, texto};
}

// The day's refusals first, then the typed time's.
std::optional<Refusal> recusaComHora(const QSqlDatabase &db, const DiaCorrigido &dia,
                                     Accao accao, const QString &hora)
{
    if (std::optional<Refusal> r = recusaMarcacaoDia(db, dia, accao))
        return r;
    return recusa(recusaHora(hora));
}

void regista(const DiaCorrigido &dia, const QString &accao, const QString &conteudo)
{
    EventLog::write(EventLog::ModMovimentosPonto, accao, conteudo, dia.ecra, dia.data);
}

// After a change: the day's punches re-assigned to its periods when asked; the day is shown
// again either way.
ResultadoCorreccao feito(const QSqlDatabase &db, const DiaCorrigido &dia)
{
    // Both the flag and a loaded day are needed; otherwise the change is only written and the day
    // reloaded.
    if (dia.reenquadrar && dia.dia)
        dia.dia->ReenquadraMarcacoes(db, dia.empregado);
    return {std::nullopt, true};
}

} // namespace

std::optional<Refusal> recusaMarcacaoDia(const QSqlDatabase &db, const DiaCorrigido &dia,
                                         Accao accao)
{
    // The selection is checked first, so altering or deleting with no row selected is refused
    // before the database is read.
    if (std::optional<Refusal> r = recusa(recusaSeleccao(dia.seleccionada, accao)))
        return r;
    if (std::optional<Refusal> r = MonthLock::check(db, dia.data))
        return r;
    return recusa(recusaCorreccao(db, dia.empregado, dia.data, accao));
}

ResultadoCorreccao adicionaMarcacaoDia(const QSqlDatabase &db, const DiaCorrigido &dia,
                                       const QString &hora, const QString &entraSai,
                                       const QString &descricao)
{
    if (std::optional<Refusal> r = recusaComHora(db, dia, Accao::Adicionar, hora))
        return {r};
    // The time is normalised only after recusaHora has accepted it, and this normalised form is
    // what gets stored and logged.
    const QString h = horaValida(hora);
    adicionaMarcacao(db, dia.empregado, dia.data, h, entraSai, descricao);
    regista(dia, EventLog::AccNovo,
            QStringLiteral("Empregado: %1 Data: %2 Hora: %3 %4").arg(dia.empregado, dia.data, h, entraSai));
    return feito(db, dia);
}

ResultadoCorreccao alteraMarcacaoDia(const QSqlDatabase &db, const DiaCorrigido &dia,
                                     const QString &hora, const QString &entraSai,
                                     const QString &descricao)
{
    if (std::optional<Refusal> r = recusaComHora(db, dia, Accao::Alterar, hora))
        return {r};
    const QString h = horaValida(hora);
    // Read before the row changes, so the log shows the old time followed by the new one.
    const QString antes = dia.seleccionada->Hora;
    alteraMarcacao(db, dia.seleccionada->NumRegisto, h, entraSai, descricao);
    regista(dia, EventLog::AccAlterar,
            QStringLiteral("Empregado: %1 Data: %2 Hora: %3 -> %4 %5")
                .arg(dia.empregado, dia.data, antes, h, entraSai));
    return feito(db, dia);
}

ResultadoCorreccao eliminaMarcacaoDia(const QSqlDatabase &db, const DiaCorrigido &dia)
{
    if (std::optional<Refusal> r = recusaMarcacaoDia(db, dia, Accao::Eliminar))
        return {r};
    // Read before deleting, since the log line needs the time of the deleted row.
    const QString hora = dia.seleccionada->Hora;
    eliminaMarcacao(db, dia.seleccionada->NumRegisto);
    regista(dia, EventLog::AccEliminar,
            QStringLiteral("Empregado: %1 Data: %2 Hora: %3").arg(dia.empregado, dia.data, hora));
    return feito(db, dia);
}

} // namespace Zv::Processing
