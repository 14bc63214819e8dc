#pragma once

#include "base/refusal.h"
#include "engine/chorarioempregado.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace Zv {

class CSql;

// The absence and overtime processing of a month: proposals worked out from the computed days,
// the month's unprocessed records beside them, and the writes into MovIntegra.
namespace Processing {

// Why an absence is proposed (the schedule type's code used for it).
enum class Origem { Registo, Dia, Periodo, Atraso, Saida, AusenciaExtra };
QString origemTexto(Origem origem);

// One line of the absence grid: a stored record (NumRegisto > 0) or a proposal.
struct LinhaFalta
{
    qint64 NumRegisto = 0;
    QString Empregado, Nome;
    QString DataIni, DataFim, HoraIni, HoraFim; // times empty for a whole day
    QString Falta_Codigo, Falta_Descricao;
    QString Observacoes, Observacoes2;
    bool Gravado = false;     // stored in MovIntegra
    bool Processado = false;  // payroll took it (NumeroMov_MovRec > 0)
    bool DesgasteBonus = false;
    bool Eliminar = false;    // marked by the user for deletion
    Origem origem = Origem::Registo;
    qint64 Excepcao = 0;      // the Excepcoes row that supplied the code, 0 when none
};

// One line of the overtime grid.
struct LinhaHorasExtra
{
    qint64 NumRegisto = 0;
    QString Empregado, Nome;
    QString DataIni, DataFim, HoraIni, HoraFim;
    int SubTraNoc = 0;
    QString Observacoes;
    bool Gravado = false;
    bool Processado = false;
    bool Eliminar = false;
    int minutos() const;
};

// An Excepcoes row: a date (and optionally a time) window for an employee or a group of them.
struct Excepcao
{
    qint64 NumRegisto = 0;
    QString Data, DataFim, HoraIni, HoraFim;
    QString Estabelecimento, Departamento, Seccao, Empregado;
    QString FaltaUsar, Observacoes, Observacoes2;
};

// Where an employee belongs, for the exceptions that name a group.
struct Lotacao
{
    QString Estabelecimento, Departamento, Seccao;
};

// A MovIntegra row of the employee, as the dedupe and the grid read it.
struct Registo
{
    qint64 NumRegisto = 0;
    int TipoRegisto = 0;
    QString DataIni, DataFim, HoraIni, HoraFim, Falta_Codigo, Falta_Descricao, Observacoes,
        Observacoes2;
    qint64 NumeroMov_MovRec = 0;
    int HorasEx_SubTraNoc = 0, FaltaDesgasteBonus = 0;
};

// What the proposals need besides the computed employee.
struct Contexto
{
    Lotacao lotacao;
    std::vector<Excepcao> excepcoes;      // every row; the ones that apply are picked here
    std::vector<Registo> registos;        // the employee's rows touching the range
    QSet<QString> faltasDesgasteBonus;    // absence codes that wear down the bonus
    QHash<QString, QString> faltasDescricao;
    QDate hoje;                           // the server's date: later days propose nothing
};

// The absence proposals of a loaded employee (stored absences are not proposed again).
std::vector<LinhaFalta> propostasFaltas(const CHorarioEmpregado &e, const Contexto &ctx);
// The overtime proposals of a loaded employee.
std::vector<LinhaHorasExtra> propostasHorasExtra(const CHorarioEmpregado &e, const Contexto &ctx);

// A grid for one or many employees over the processing month: the month's unprocessed records
// and the proposals, in employee and date order.
struct Pedido
{
    QString DataIni, DataFim; // the processing month
    QString Ano;
    int Mes = 0;
    QStringList empregados;   // empty: every employee with a schedule type
};

// Reads the context of the employees (exceptions, records, absence types) once.
QHash<QString, Contexto> carregaContextos(const QSqlDatabase &db, const QStringList &empregados,
                                          const QString &DataIni, const QString &DataFim);

// One employee through its own LoadHorario; *carregou false when the employee or its schedule
// is missing (the grid then holds the stored records only). Throws DbError.
std::vector<LinhaFalta> grelhaFaltas(const QSqlDatabase &db, const QString &empregado,
                                     const Pedido &pedido, bool *carregou = nullptr);
std::vector<LinhaHorasExtra> grelhaHorasExtra(const QSqlDatabase &db, const QString &empregado,
                                              const Pedido &pedido, bool *carregou = nullptr);
// Every employee of the request through the company-wide load. A run on a worker thread
// reports the employees computed (progresso) and stops when *cancelar turns true: it then
// comes back cancelado, with nothing written for any employee.
struct GrelhasEmpresa
{
    std::vector<LinhaFalta> faltas;
    std::vector<LinhaHorasExtra> horasExtra;
    bool cancelado = false;
};
GrelhasEmpresa grelhasEmpresa(CSql &sql, const QString &database, const Pedido &pedido,
                              const std::function<void(int feitos, int total)> &progresso = {},
                              const std::atomic<bool> *cancelar = nullptr);

// The grids' stored records of the month (not taken by payroll).
std::vector<LinhaFalta> registosFaltas(const QSqlDatabase &db, const QStringList &empregados,
                                       const Pedido &pedido);
std::vector<LinhaHorasExtra> registosHorasExtra(const QSqlDatabase &db,
                                                const QStringList &empregados,
                                                const Pedido &pedido);

// Outcome of a grid's write or deletion: the counts, or the refusal to show (nothing was done).
struct Resultado
{
    std::optional<Refusal> refusal;
    int gravados = 0, eliminados = 0, ignorados = 0;
    static Resultado recusa(const QString &mensagem, const QString &titulo = {})
    {
        Resultado r;
        r.refusal = Refusal{titulo, mensagem};
        return r;
    }
};

// Stores the grid's unsaved lines (one transaction); the lines become saved with their row
// numbers. Refuses an empty grid and lines without an absence code.
Resultado gravaFaltas(const QSqlDatabase &db, std::vector<LinhaFalta> &linhas,
                      const QString &Ano, int Mes);
Resultado gravaHorasExtra(const QSqlDatabase &db, std::vector<LinhaHorasExtra> &linhas,
                          const QString &Ano, int Mes);
// Deletes the saved lines marked Eliminar (one transaction), skipping what payroll took.
Resultado eliminaFaltas(const QSqlDatabase &db, std::vector<LinhaFalta> &linhas);
Resultado eliminaHorasExtra(const QSqlDatabase &db, std::vector<LinhaHorasExtra> &linhas);

// The checks of an edited proposal against what was proposed, in the screen's order; nullopt
// when the edit is accepted.
std::optional<Refusal> validaEdicaoFalta(const LinhaFalta &original, const LinhaFalta &editada);

} // namespace Processing
} // namespace Zv
