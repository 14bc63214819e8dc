#pragma once

#include <QSqlDatabase>
#include <QString>

namespace Zv {

// The arguments of a MovIntegra write, in the order of the procedure's parameters.
struct MovIntegraArgs
{
    QString Modo = QStringLiteral("N"); // "N" inserts; any other value updates NumRegisto
    qint64 NumRegisto = 0;
    QString Empregado;
    int TipoRegisto = 1; // 1 absence, 2 overtime, 3 presence, 4 settled bonus month
    QString Ano;
    int Mes = 0;
    QString DataIni, DataFim, HoraIni, HoraFim;
    QString Falta_Codigo;
    QString Observacoes;
    qint64 NumeroMov_MovRec = 0;
    QString Utilizador;
    int HorasEx_SubTraNoc = 0;
    QString Observacoes2;
    int NumDiasSubsRef = 0;
    int FaltaDesgasteBonus = 0;
};

namespace Procedures {
// The stored procedure: inserts a row (returns its NumRegisto) or updates row NumRegisto
// (returns 0). DataSys is the server's time. Throws DbError; MonthLock::ClosedError when the
// row's dates (new or, for an update, old) touch a closed month.
qint64 InsertMovIntegra(const QSqlDatabase &db, const MovIntegraArgs &args);
} // namespace Procedures

// The registration routine every MovIntegra write goes through: the procedure, then a new GUID
// on the inserted row (an update touches no row there and keeps its GUID). Returns the
// procedure's result. Runs in the caller's transaction when there is one.
qint64 InsertMovIntegra(const QSqlDatabase &db, const MovIntegraArgs &args);

} // namespace Zv
