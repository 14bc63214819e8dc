#pragma once

#include "base/refusal.h"
#include "engine/chorarioempregado.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace Zv {
class CSql;
}

namespace Zv::Processing {

// The punches (entries and exits, no absence boundaries) of a collection, in its order.
std::vector<const CMovsPonto *> marcacoes(const CMovsPontoCOL &col);
// True when the day holds no punch at all, in its periods or outside them.
bool semMarcacoes(const CHorarioData &day);

// The server's date (the tests' injected clock): days after it are still to come, so they are
// no absence, lateness or inconsistency.
QDate hojeNoServidor(const QSqlDatabase &db);
bool diaPorVir(const CHorarioData &day, const QDate &hoje);

// The month view's icon of a day: "Ok", "Stop", "Check", "Invalido", "Feriado", "Descanso",
// "Ferias", "Faltas", "Regularizado" or "Ok_Extra".
// A day after hoje (when given) still to come shows no icon (empty name).
QString iconeDia(const CHorarioData &day, const QDate &hoje = {});
// The icon of a result code (a day's or a period's); empty when not evaluated.
QString iconeResultado(ResultCode codigo, bool semMarcacoes);
// The legend of the icons, in its order: icon name and the words it stands for.
const std::vector<std::pair<QString, QString>> &legendaIcones();
QString textoIcone(const QString &icone);
// The words of a result code, the same as the legend's for the code's icon; empty when not
// evaluated.
QString textoResultado(ResultCode codigo);
// The names of the ten images of an icon style, in the Configura order.
const QStringList &nomesIcones();

// Corrections of a day's punches from the day detail.
enum class Accao { Adicionar, Alterar, Eliminar };
inline const QString kTituloRecusa = QStringLiteral("Não Pode Fazer Alterações!");

// The refusal of a punch correction on that day (empty when allowed): a day already processed
// (absences, overtime or integrated presences stored for it) or a blocked employee.
QString recusaCorreccao(const QSqlDatabase &db, const QString &empregado, const QString &data,
                        Accao accao);
// The refusal that comes from the selected row (nullptr: nothing selected). Adding needs none.
QString recusaSeleccao(const CMovsPonto *seleccionada, Accao accao);

// Marks the punch deleted (the row stays, flagged), by the current user.
void eliminaMarcacao(const QSqlDatabase &db, qint64 numRegisto);

// One line of the inconsistency list.
struct Inconsistencia
{
    QString Empregado, Nome, Data, Hora;
    int Tipo = 0; // 1..6, labels in kTiposInconsistencia
    QString HoraFim; // the other end of the times concerned, when there is one
    bool Justificada = false; // remembered in HistInconsiste
};
inline const QString kTiposInconsistencia = QStringLiteral(
    "1:Falta em Período;2:Atraso;3:Saída Antecipada;4:Dia Sem Marcação;5:Horas Extra;"
    "6:Falhas de Marcação;");

// The inconsistencies of a loaded employee, in date order (justified lines included).
std::vector<Inconsistencia> inconsistencias(const CHorarioEmpregado &e, const QDate &hoje = {});
// The same for the filter's employees (not blocked) over the dates, leaving out justified lines.
struct FiltroEmpregados
{
    QString Estabelecimento, Departamento, Seccao, Empregado;
};
std::optional<Refusal> validaDatasInconsistencias(const QString &dataIni, const QString &dataFim);
std::vector<Inconsistencia> carregaInconsistencias(const QSqlDatabase &db,
                                                   const FiltroEmpregados &filtro,
                                                   const QString &dataIni,
                                                   const QString &dataFim,
                                                   bool comJustificadas = false);
// The same through the company-wide load (many employees at once), leaving the month's rows as
// they are. With comJustificadas the justified lines are listed too, flagged.
std::vector<Inconsistencia> carregaInconsistencias(CSql &sql, const QString &database,
                                                   const FiltroEmpregados &filtro,
                                                   const QString &dataIni,
                                                   const QString &dataFim,
                                                   bool comJustificadas = false);
// Justifying remembers the line; only absences may be justified ("Só Pode Justificar Faltas!").
std::optional<Refusal> justifica(const QSqlDatabase &db, const Inconsistencia &linha);
void retiraJustificacao(const QSqlDatabase &db, const Inconsistencia &linha);

// Re-assigning the punches of the filter's employees over a range of dates: to the periods of
// the schedule type recorded on the day's punches, or to the employee's current schedule.
enum class Reenquadramento { HorarioPeriodo, HorarioActual };
inline const QString kOpcoesReenquadramento =
    QStringLiteral("1:No Horário do Período;2:No Horário Actual;");
// The employees of the filter with a schedule type, by code.
QStringList empregadosReenquadramento(const QSqlDatabase &db, const FiltroEmpregados &filtro);
// Re-assigns one employee's days (each day in a transaction of its own); returns the number of
// days that held punches. A closed month in the range throws MonthLock::ClosedError.
int reenquadraEmpregado(const QSqlDatabase &db, const QString &empregado, const QString &dataIni,
                        const QString &dataFim, Reenquadramento modo);
struct ResultadoReenquadramento
{
    int empregados = 0, dias = 0;
    bool cancelado = false;
    std::optional<Refusal> recusa; // a closed month in the range: nothing was done
};
// Every employee of the list in turn; a cancel takes effect between employees, so each is
// either done entirely or untouched.
ResultadoReenquadramento reenquadra(const QSqlDatabase &db, const QStringList &empregados,
                                    const QString &dataIni, const QString &dataFim,
                                    Reenquadramento modo,
                                    const std::function<void(int feitos, int total)> &progresso = {},
                                    const std::atomic<bool> *cancelar = nullptr);

} // namespace Zv::Processing
