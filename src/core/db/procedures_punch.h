#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// The company database's punch procedures. Each runs on the caller's connection, in one
// transaction (joining the caller's TransactionGuard when there is one). Database failures throw
// DbError; a row that already exists is an expected outcome and comes back as 0.
//
// Date-times (smalldatetime/datetime parameters) are wall-clock values without a time zone: they
// travel as QDateTime in Qt::UTC so that no daylight-saving change moves a minute.
namespace Zv {

// Outputs (and the two in/out values) of GetTipoHorarioEmpregado.
struct TipoHorarioOut
{
    QString TipoHorario, DescTipoHorario;
    int Excepcao = 0, DiaSemana = 0;
    QString HoraIni, HoraFim, DataIni, DataFim, DescPeriodo;
    QString DataReg, HoraReg; // in/out: empty takes the server's date / time
    int TempoMinMarca = 0, AccaoInvalido = 0, AtrasoPermitido = 0, IntervaloPermitido = 0;
    QDateTime DateIniPeriodo, DateFimPeriodo, DateRegisto;
    // Not an output of the procedure: the type's minimum interval between periods, read with it
    // for the minimum-time check.
    int IntervaloMinPeriodos = 0;
};

// Parameters of InsertMovHorario, in the procedure's order.
struct MovHorarioArgs
{
    qint64 NumRegisto = 0;
    QString Modo = QStringLiteral("N"); // "N" inserts; anything else updates NumRegisto
    QString Empregado, Data, Hora, TipoHorario, TipoHorarioDesc;
    QString HoraIniPeriodo, HoraFimPeriodo, DataIniPeriodo, DataFimPeriodo, DescPeriodo;
    QString EntraSai, DescManual;
    int TipoRegisto = 0, Eliminado = 0, Encerrado = 0, Forcado = 0;
    QString NacEventTime;
    int Proveniencia = 0, NacID = 0;
    QString NacName;
    int Invalido = 0, EliminadoEliminado = 0;
    QString Utilizador;
    int AtrasoPermitido = 0, IntervaloPermitido = 0;
    QDateTime DateIniPeriodo, DateFimPeriodo, DateRegisto;
    int TQ_NodeAppID = 0;
    // Not a parameter of the procedure: the writer's GUID, stored with the insert itself.
    QString GUID;
    // Not a parameter either: the caller read the month lock for Data in the same statement as
    // its other checks (the registration service), so the insert does not read it again.
    bool mesVerificado = false;
};

struct NacLogArgs
{
    int Ind = 0;
    QString EventTime, UserID, UserName;
    int NodeID = 0;
    QString NodeName;
    int AuthType = 0, AuthResult = 0, FunctionNo = 0;
    QString GUID; // empty: stored null
};

struct TQLogArgs
{
    QString GUID;
    int AppID = 0, NodeID = 0;
    QDateTime Data;
    QString UtilizadorID;
    int Evento = 0, Pin = 0, RF = 0, FP = 0, Operador = 0;
};

namespace Procedures {

// The date, time and schedule period of a punch, from what GetHorarioMarcacao settled.
void setPeriodo(MovHorarioArgs &p, const TipoHorarioOut &c);

// Direction of the employee's next punch: "S" when the latest live punch of that date, or of the
// period whose window holds dataRegisto, is an entry; "E" otherwise.
QString GetEntraSai(const QSqlDatabase &db, const QString &empregado, const QString &data,
                    const QDateTime &dataRegisto);

// The schedule period a punch falls in. Returns 1 found, 2 the nearest period still ahead
// (judged by its end), 0 none, -1 the employee has no schedule type.
int GetTipoHorarioEmpregado(const QSqlDatabase &db, const QString &empregado, TipoHorarioOut &out);

// Inserts a punch ("N": TipoRegisto and Encerrado stored as 0, DescManual and Observacoes left
// out, Configura.LoginCount raised; on PostgreSQL one statement, needing no transaction) or
// updates row NumRegisto. Returns the row's number; 0 when
// the insert found the employee's NacEventTime already stored. A date in a closed month (the
// new one, or an updated row's old one) throws MonthLock::ClosedError.
qint64 InsertMovHorario(const QSqlDatabase &db, const MovHorarioArgs &args);

// New NumRegisto of the PontoAcessos row (guid empty: stored null).
qint64 InsertPontoAcessos(const QSqlDatabase &db, const QString &empregado, const QString &data,
                          const QString &hora, int terminalId, int terminalAppId,
                          const QString &terminalName, const QString &guid = {});

// New NumRegisto of the NACLog row; 0 when (UserID, EventTime) is already logged.
qint64 InsertNacLog(const QSqlDatabase &db, const NacLogArgs &args);

// New NumRegisto of the TQ_Log row; 0 when its GUID or its (Data, UtilizadorID) is already there.
qint64 TQ_InsertTQLog(const QSqlDatabase &db, const TQLogArgs &args);

// Serialises punch registration for one employee until the caller's transaction ends, so that
// two workstations see each other's punches (direction, minimum time, seconds of the event
// time). Must run inside a transaction.
void lockEmployeePunches(const QSqlDatabase &db, const QString &empregado);

// How long the employee's punch lock is held: to the end of the caller's transaction, or (on
// PostgreSQL, outside a transaction) until unlockEmployeePunches, so that a punch of single
// statements needs no transaction of its own.
enum class PunchLock { UntilTransactionEnds, UntilReleased };

// GetTipoHorarioEmpregado taking the employee's punch lock in the same statement (on SQLite the
// lock is taken first, as lockEmployeePunches does). UntilTransactionEnds must run inside a
// transaction; UntilReleased is for PostgreSQL only.
int GetTipoHorarioEmpregadoLocked(const QSqlDatabase &db, const QString &empregado, TipoHorarioOut &out,
                                  PunchLock lock = PunchLock::UntilTransactionEnds);
// Releases a PunchLock::UntilReleased lock.
void unlockEmployeePunches(const QSqlDatabase &db, const QString &empregado);

} // namespace Procedures

// Facts about an employee's punches, each the SQL of a one-row table, so that the registration
// reads several of them in one statement (one round trip) and each rule has its SQL in one place.
namespace PunchFacts {

struct Fact
{
    QString sql;          // a SELECT giving at most one row
    QVariantList values;  // its bound values, in order
    int columns = 1;
};

// Reads the facts in one statement: their columns in order (nulls where a fact has no row).
QVariantList read(const QSqlDatabase &db, const QList<Fact> &facts);

// GetEntraSai's last live punch of the date or of the period holding the instant: its EntraSai
// ("S" for null), or no row.
Fact lastDirection(const QString &empregado, const QString &data, const QDateTime &dataRegisto);
// "S" when the last direction read says the next punch is an exit, "E" otherwise.
QString nextDirection(const QVariant &lastDirection);

} // namespace PunchFacts

// The log-row writers: the procedure with a new GUID for the row, in one statement. Return the new
// row's number, 0 when nothing was inserted.
qint64 InsertPontoAcessos(const QSqlDatabase &db, const QString &empregado, const QString &data,
                          const QString &hora, int terminalId, int terminalAppId,
                          const QString &terminalName);
qint64 InsertNacLog(const QSqlDatabase &db, const NacLogArgs &args);
// TQ_Log rows keep the GUID the terminal server gave the event (it is their unique key).
qint64 TQ_InsertTQLog(const QSqlDatabase &db, const TQLogArgs &args);

// The value bound for a date-time column of the punch tables: "yyyy-mm-dd hh:mm:ss", or a typed
// null. (They read back with EngineTime::fromDb.)
QVariant punchDateTimeValue(const QDateTime &value);

} // namespace Zv
