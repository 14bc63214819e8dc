#pragma once

#include "engine/chorarioempregado.h"

#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace Zv::Processing {

// The punches (entries and exits, no absence boundaries) of a collection, in its order.
std::vector<const CMovsPonto *> marcacoes(const CMovsPontoCOL &col);
// True when the day holds no punch at all, in its periods or outside them.
bool semMarcacoes(const CHorarioData &day);

// The month view's icon of a day: "Ok", "Stop", "Check", "Invalido", "Feriado", "Descanso",
// "Ferias", "Faltas", "Regularizado" or "Ok_Extra".
QString iconeDia(const CHorarioData &day);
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
};
inline const QString kTiposInconsistencia = QStringLiteral(
    "1:Falta em Período;2:Atraso;3:Saída Antecipada;4:Dia Sem Marcação;5:Horas Extra;"
    "6:Falhas de Marcação;");

// The inconsistencies of a loaded employee, in date order (justified lines included).
std::vector<Inconsistencia> inconsistencias(const CHorarioEmpregado &e);
// The same for the filter's employees (not blocked) over the dates, leaving out justified lines.
struct FiltroEmpregados
{
    QString Estabelecimento, Departamento, Seccao, Empregado;
};
QString validaDatasInconsistencias(const QString &dataIni, const QString &dataFim);
std::vector<Inconsistencia> carregaInconsistencias(const QSqlDatabase &db,
                                                   const FiltroEmpregados &filtro,
                                                   const QString &dataIni,
                                                   const QString &dataFim);
// Justifying remembers the line; only absences may be justified ("Só Pode Justificar Faltas!").
QString justifica(const QSqlDatabase &db, const Inconsistencia &linha);
void retiraJustificacao(const QSqlDatabase &db, const Inconsistencia &linha);

} // namespace Zv::Processing
