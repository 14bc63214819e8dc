#pragma once

#include "engine/horariofonte.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

// The statements through which a load reads the company database. The same readers serve the
// per-employee load (filtered on one employee) and the company-wide load (a range of employee
// codes, or everybody), so both see exactly the same rows.
namespace Zv::HorarioLeitura {

// Which employees a statement reads: one code, a range of codes (inclusive), or all; and
// optionally one of `partes` slices of the rows (by row number), for readers side by side.
struct Filtro
{
    QString codigo;
    QString de, ate;
    int parte = 0, partes = 1;

    static Filtro um(const QString &codigo) { return {codigo, {}, {}}; }
    static Filtro intervalo(const QString &de, const QString &ate) { return {{}, de, ate}; }
    static Filtro fatia(int parte, int partes) { return {{}, {}, {}, parte, partes}; }
};

struct TipoFalta
{
    QString Descricao;
    qint16 RPServicoEfectivo = 0;
    qint16 RPIgnorada = 0;
    qint16 RPFerias = 0;
};
using TiposFalta = QHash<QString, TipoFalta>;

struct Feriado
{
    int Ano = 0, Mes = 0, Dia = 0;
    QString Distrito, Concelho;
};

TiposFalta tiposFalta(const QSqlDatabase &db);
// Schedule types by code: settings from each type's first row, every row as a period.
// An empty code reads every type.
QHash<QString, HorarioFonte::TipoHorario>
tiposHorarios(const QSqlDatabase &db, const TiposFalta &faltas, const QString &codigo = {});
// Employees (with their establishment's district and council), by code.
std::vector<HorarioFonte::Empregado> empregados(const QSqlDatabase &db, const Filtro &filtro,
                                                bool soComTipoHorario);
std::vector<Feriado> calendario(const QSqlDatabase &db, const QString &distrito = {},
                                const QString &concelho = {}, bool soDoLocal = false);
// The dates of the range that are holidays where the employee works: national, of the
// district, or of the council; of every year (year 0) or of one year.
QSet<QDate> feriados(const std::vector<Feriado> &calendario, const QString &distrito,
                     const QString &concelho, const QString &dataIni, const QString &dataFim);

// Live punches with Data from dataIni to the day after dataFim, handed over per employee.
void marcacoes(const QSqlDatabase &db, const Filtro &filtro, const QString &dataIni,
               const QString &dataFim,
               const std::function<void(const QString &, HorarioFonte::Marcacao &&)> &sink);
// Orders punches as the load takes them: by instant, date, time followed by the row number
// as text, direction, row number.
void ordenaMarcacoes(std::vector<HorarioFonte::Marcacao> &marcacoes);
// The live punches of one employee's day (Data) in the order they were registered; the
// row's period and direction are left out (the day's periods are given to them again).
std::vector<HorarioFonte::Marcacao> marcacoesDoDia(const QSqlDatabase &db, const QString &empregado,
                                                   const QString &data);
// Absence records (TipoRegisto 1) inside the range; types the engine ignores are left out.
void faltas(const QSqlDatabase &db, const Filtro &filtro, const QString &dataIni,
            const QString &dataFim, const TiposFalta &tipos,
            const std::function<void(const QString &, HorarioFonte::Falta &&)> &sink);
// Months whose bonus payroll settled (MovIntegra rows of type 4), as liquidado() keys.
QSet<QString> mesesLiquidados(const QSqlDatabase &db, const Filtro &filtro);
QString liquidado(const QString &empregado, const QString &ano, int mes);
// Bonus months (type 1 rows) up to a year and month, with their settlement.
void bonus(const QSqlDatabase &db, const Filtro &filtro, const QString &ano, int mes,
           const std::function<void(const QString &, HorarioFonte::BonusMes &&)> &sink);

// A bonus month's rows of types 0 and 1 as they are, by bonusChave(); a key can hold several.
QHash<QString, std::vector<Decimal4>> bonusDoMes(const QSqlDatabase &db, const QString &ano,
                                                 int mes);
QString bonusChave(const QString &empregado, int tipoRegisto);

// The absence records a load wrote for an employee under presence control (type 1, the
// schedule's code for absences between punches, with hours, not taken by payroll) whose
// DataIni lies in the range.
struct AusenciaGravada
{
    QString Empregado;
    qint64 NumRegisto = 0;
    QString DataIni, DataFim, HoraIni, HoraFim;
};
void ausenciasGravadas(const QSqlDatabase &db, const Filtro &filtro, const QString &faltaCodigo,
                       const QString &dataIni, const QString &dataFim,
                       const std::function<void(AusenciaGravada &&)> &sink);
// The rows among `gravadas` that no longer stand for a gap of `ausencias` (and repeats of
// one that does): the rows a reload deletes. The others are kept as they are.
// Whether an absence record (type 1) of the employee starts at that date and time.
bool temAusencia(const QSqlDatabase &db, const QString &empregado, const QString &dataIni,
                 const QString &horaIni);
// The absence records (type 1) whose DataIni lies in the range, by ausenciaChave().
QSet<QString> ausenciasExistentes(const QSqlDatabase &db, const QString &dataIni,
                                  const QString &dataFim);
QString ausenciaChave(const QString &empregado, const QString &dataIni, const QString &horaIni);
std::vector<qint64> ausenciasObsoletas(const std::vector<AusenciaGravada> &gravadas,
                                       const std::vector<HorarioEscrita::Ausencia> &ausencias);

} // namespace Zv::HorarioLeitura
