#pragma once

#include "tables/tablestore.h"

#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace Zv::Schedules {

// An exception to the schedule: a date range, an optional time window, who it applies to (empty
// group fields mean everyone) and the absence type to propose.
struct ExceptionRecord
{
    QString data, dataFim;    // "yyyy-mm-dd"
    QString horaIni, horaFim; // "hh:mm" or empty for whole days
    QString descricao;
    QString estabelecimento, departamento, seccao, empregado;
    QString faltaUsar;
    QString observacoes, observacoes2;
};

ExceptionRecord exceptionFromRecord(const QVariantMap &record);

// What happens to the attached document when saving.
struct DocumentChange
{
    enum Kind { Keep, Replace, Remove } kind = Keep;
    QByteArray content;
    QString fileName; // without the folder
};

QString exceptionEditorTitle(Tables::Mode mode);
inline const QString kExceptionForm = QStringLiteral("frmTabExcepcoesIns");
inline const QString kRemoveDocumentQuestion = QStringLiteral("Pretende Eliminar o Documento?");

// The list screen's rows, in date and time order.
QVector<Tables::ListRow> exceptionList(const QSqlDatabase &db, const SqlDialect &dialect);

// The first refusal of the editor's checks, in their order (an empty end date is first taken as
// the start date by the caller).
std::optional<Refusal> checkException(const ExceptionRecord &exception);

// Checks, then saves in one transaction (same dates, times and group as another row: "Registo
// Já Existente!"); the document is stored, replaced or removed with the row. Logged. Throws
// DbError.
Tables::SaveResult saveException(const QSqlDatabase &db, ExceptionRecord exception,
                                 const DocumentChange &document, Tables::Mode mode,
                                 qint64 numRegisto = 0);

// The attached document of a row: its content and file name (both empty when none).
std::pair<QByteArray, QString> readDocument(const QSqlDatabase &db, qint64 numRegisto);

// Quick exception from a day of an employee: the absence types counted in hours.
QList<std::pair<QString, QString>> hourAbsenceTypes(const QSqlDatabase &db);
inline const QString kQuickExceptionForm = QStringLiteral("frmMarcaExcepcao");
// Inserts the exception of that employee and day for the window and the absence type, with the
// group fields empty and DataSys the server's current date; refusals as the editor's.
Tables::SaveResult insertQuickException(const QSqlDatabase &db, const QString &employee,
                                        const QDate &day, const QString &faltaUsar,
                                        const QString &horaIni, const QString &horaFim);

} // namespace Zv::Schedules
