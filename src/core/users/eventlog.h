#pragma once

#include "base/refusal.h"
#include "db/configprocs.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVector>
#include <optional>

namespace Zv {

class CSql;

// The event log (LogGeral of the configuration database): the writer every screen calls, and the
// queries of the log viewer and its listing.
namespace EventLog {

// Modules and actions.
inline const QString ModTabelas = QStringLiteral("TB");
inline const QString ModMovimentosPonto = QStringLiteral("MP");
inline const QString ModEntrada = QStringLiteral("I");
inline const QString ModSaida = QStringLiteral("O");
inline const QString ModRelogio = QStringLiteral("RP");
inline const QString AccNovo = QStringLiteral("N");
inline const QString AccEliminar = QStringLiteral("E");
inline const QString AccAlterar = QStringLiteral("A");
inline const QString AccLogIn = QStringLiteral("I");
inline const QString AccLogOff = QStringLiteral("O");

// Form caption of the entries the time clock writes.
inline const QString kClockCaption = QStringLiteral("Relógio de Ponto");

// The login entries are written for: the application's login, or the operating-system account
// with integrated authentication.
QString applicationLogin();

// Writes one entry through InsertLog for the application's login. An empty company code means
// the current company; a movement date or time left out is filled by the procedure (today,
// now). When the configuration database cannot be reached nothing is written and the failure
// comes back (critical) for the caller to show: the calling action goes on.
std::optional<Refusal> record(const QString &modulo, const QString &accao, const QString &conteudo,
                              const QString &formCaption = {},
                              const QString &dataMov = ConfigProcs::kNotGiven,
                              const QString &hora = ConfigProcs::kNotGiven,
                              const QString &codEmpresa = {});
// record() for the writers below the screens, which have no one to hand a failure to: it is
// shown through the presentation and false comes back.
bool write(const QString &modulo, const QString &accao, const QString &conteudo,
           const QString &formCaption = {}, const QString &dataMov = ConfigProcs::kNotGiven,
           const QString &hora = ConfigProcs::kNotGiven, const QString &codEmpresa = {});

// The entries the shell and the time clock write.
bool companyOpened(const QString &code);
bool mainWindowClosed(const QString &code);
bool pinChanged(const QString &employee);
bool messagesInhibited(const QString &employee, int messageNumber);

// Option lists of the viewer's filters.
QString actionOptions();
QString moduleOptions();
// Labels: the viewer's list, and the printed listing (which names deletions and changes as
// nouns); empty for a code outside the lists.
QString actionLabel(const QString &code);
QString actionReportLabel(const QString &code);
QString moduleLabel(const QString &code);
inline const QString kNotDefined = QStringLiteral("Não Def.");

// The viewer's filters. "T" (action, module) and "NULL" (user) mean all; an invalid date or
// time leaves that bound out.
struct Filter
{
    QString accao = QStringLiteral("T");
    QString modulo = QStringLiteral("T");
    QString utilizador = QStringLiteral("NULL");
    QDate dateFrom, dateTo;
    QTime timeFrom, timeTo;
};

// The two messages of a date range that ends before it starts; nullopt when the range is sound.
std::optional<Refusal> checkFilter(const Filter &filter);

struct Entry
{
    qint64 numRegisto = 0;
    QString data, hora, utilizador, codEmpresa, descEmpresa, modulo, accao, formCaption,
        conteudo, dataMov;
};

// Entries of the company that pass the filters, oldest first. Throws DbError.
QVector<Entry> search(CSql &sql, const QString &company, const Filter &filter);
// Deletes the given entries of the company (those a search listed) in one transaction and logs
// the deletion itself; returns how many were deleted. Throws DbError.
int remove(CSql &sql, const QString &company, const QVector<qint64> &numRegistos);

// Logins offered by the user filter: "NULL:Todos;" then the server's logins by name, without
// the built-in administrators groups.
QString userOptions(CSql &sql);

} // namespace EventLog
} // namespace Zv
