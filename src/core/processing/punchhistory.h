#pragma once

#include "base/refusal.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <optional>

namespace Zv::Processing {

// The punch history (MovHorario over a date range): the list and its filters, remarks on a
// punch, and the clean-up that hides deleted punches for good. Punches hidden that way
// (EliminadoEliminado) are never listed. The login's right to each action is the caller's to
// check first. Database failures throw DbError.

inline const QString kHistoricoForm = QStringLiteral("frmHistMovimentos");

inline const QString kOpcoesEliminados = QStringLiteral(
    "0:Não ver registos eliminados;1:Ver registos eliminados;2:Ver só os registos eliminados;");
inline const QString kOpcoesForcados =
    QStringLiteral("0:Todos;1:Só registos forçados;2:Só registos normais;");
inline const QString kOpcoesManuais = QStringLiteral("0:Todos;1:Só registos manuais;");

struct FiltroHistorico
{
    QDate dataIni, dataFim;
    int eliminados = 0; // 0 hidden, 1 shown, 2 only them
    int forcados = 0;   // 0 all, 1 only forced, 2 only normal
    bool manuais = false; // only punches of manual origin
    int maximo = 0;     // rows at most after the filters; 0 for all
    QString estabelecimento, departamento, seccao, empregado; // the employee's; empty: any
};

// How a row stands out in the list; a deleted punch first, then a forced one, then a manual one.
enum class Destaque { Normal, Eliminado, Forcado, Manual };

struct LinhaHistorico
{
    qint64 NumRegisto = 0;
    QString Empregado, Nome, Data, Hora, EntraSai, DescPeriodo, HoraIniPeriodo, HoraFimPeriodo,
        DescManual, NacID, NacName, Observacoes;
    int Proveniencia = 0, Eliminado = 0, Forcado = 0;

    Destaque destaque() const;
};

// "Atenção : Verifique a sua Selecção !" / "A Data Final é anterior à Data Inicial !" for a
// range that ends before it starts.
std::optional<Refusal> verificaIntervalo(const QDate &dataIni, const QDate &dataFim);

// The punches that pass the filters, newest first (date, time, terminal event time); the
// maximum counts rows that passed them.
QVector<LinhaHistorico> historico(const QSqlDatabase &db, const FiltroHistorico &filtro);

// Stores the punch's remarks as typed; refused for a punch of a closed month.
std::optional<Refusal> anotaMarcacao(const QSqlDatabase &db, qint64 numRegisto, const QString &texto);

struct LimpezaEliminados
{
    std::optional<Refusal> recusa;
    int limpos = 0; // deleted punches hidden now
};
// Hides for good the deleted punches of the range (they stay in the table) and logs "Limpeza de
// todos os registos eliminados entre " + start + " e " + end. Refused when the range touches a
// closed month.
LimpezaEliminados limpaEliminados(const QSqlDatabase &db, const QDate &dataIni,
                                  const QDate &dataFim, const QString &ecra);

} // namespace Zv::Processing
