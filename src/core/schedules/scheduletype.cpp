/*
 * Keeps schedule types in TiposHorarios, where one type is a set of rows sharing a code: one row
 * per period, each repeating the type's description and settings. loadScheduleType folds those
 * rows back into one ScheduleType, and saveScheduleType deletes every row of the code and writes
 * them all again in one transaction through a single batched insert. bulkPeriods turns one bulk
 * entry into periods, one per ticked weekday, and refuses any that containedIn finds inside a
 * period already entered. containedIn compares spans in minutes from span(), where an end at or
 * before the start moves to the next day.
 */
#include "schedules/scheduletype.h"

#include "base/ediv.h"
#include "users/identity.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/transaction.h"

#include <QHash>
#include <algorithm>

namespace Zv::Schedules {

namespace {

const QString kTable = QStringLiteral("TiposHorarios");
constexpr int kCodeWidth = 4;
const QString kContinueTitle = QStringLiteral("Não Pode Continuar!");
// Empty texts are stored as '' (a null QString would bind NULL).
const QString kEmpty = QStringLiteral("");

// Blank or whitespace-only text gives -1 without reaching EDiv::DataToMinutes; other text is
// trimmed before the conversion.
int minutes(const QString &hhmm)
{
    return hhmm.trimmed().isEmpty() ? -1 : EDiv::DataToMinutes(hhmm.trimmed());
}

// Start and end in minutes from the day's midnight; a period ending at or before its start ends
// on the next day.
std::pair<int, int> span(const Period &p)
{
    const int start = minutes(p.horaIni);
    int end = minutes(p.horaFim);
    // Example: 22:00 to 06:00 gives start 1320 and end 360, which becomes 1800. Equal times, such
    // as 08:00 to 08:00, count as a full 24-hour span.
    if (end <= start)
        end += 24 * 60;
    return {start, end};
}

bool datesOverlap(const Period &a, const Period &b)
{
    // An inclusive overlap test on text. It orders dates correctly only because exception dates
    // are zero-padded "yyyy-MM-dd" strings, the form isoDate writes.
    return a.dataIni <= b.dataFim && b.dataIni <= a.dataFim;
}

QString isoDate(const QDate &date)
{
    // Same layout as Period::dataIni and dataFim, so the text comparisons in datesOverlap follow
    // date order.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

bool Period::sameCharacteristics(const Period &other) const
{
    return exception == other.exception && horaIni == other.horaIni && horaFim == other.horaFim
           && atraso == other.atraso && intervalo == other.intervalo && dataIni == other.dataIni
           && dataFim == other.dataFim;
}

// The order matters: saveScheduleType appends the setting values in this order right after the
// period columns, so the column list and each row's values stay aligned.
const QStringList &settingColumns()
{
    static const QStringList columns{
        QStringLiteral("FaltaAtraso"),        QStringLiteral("FaltaPeriodo"),
        QStringLiteral("FaltaDia"),           QStringLiteral("FaltaAusenciasExtra"),
        QStringLiteral("FaltaDesgasteBonus"), QStringLiteral("JustificaAusenciasExtra"),
        QStringLiteral("HorarioFlexivel"),    QStringLiteral("CumpreHorario"),
        QStringLiteral("CumpreHorasDia"),     QStringLiteral("CumpreHorasSemana"),
        QStringLiteral("CumpreHorasMes"),     QStringLiteral("DefSemana"),
        QStringLiteral("ToleranciaSaida"),    QStringLiteral("IntervaloMinPeriodos"),
        QStringLiteral("DescontaIntervaloEntrePeriodos"), QStringLiteral("DescontaIntervaloBalanco"),
        QStringLiteral("UsaHorasEsperadas"),  QStringLiteral("HorasEsperaSegunda"),
        QStringLiteral("HorasEsperaTerca"),   QStringLiteral("HorasEsperaQuarta"),
        QStringLiteral("HorasEsperaQuinta"),  QStringLiteral("HorasEsperaSexta"),
        QStringLiteral("HorasEsperaSabado"),  QStringLiteral("HorasEsperaDomingo"),
        QStringLiteral("HorasExContaBalanco"), QStringLiteral("Bonus"),
        QStringLiteral("BonusNumHorasMes"),   QStringLiteral("BonusNaoPodeTerFaltas"),
        QStringLiteral("BonusAcumula"),       QStringLiteral("BonusPrincipioMes"),
        QStringLiteral("TempoMinMarca"),      QStringLiteral("AccaoInvalido"),
        QStringLiteral("InvalidaMarcacoesFerias"), QStringLiteral("X10"),
        QStringLiteral("X10_Home"),           QStringLiteral("X10_Device"),
        QStringLiteral("X10_Time")};
    return columns;
}

QVariantMap defaultSettings()
{
    QVariantMap settings;
    for (const QString &column : settingColumns()) {
        // Falta* columns and X10_Home default to text, HorasEspera* to a double, and all the rest
        // to the integer 0.
        if (column.startsWith(QLatin1String("Falta")) || column == QLatin1String("X10_Home"))
            settings.insert(column, QString());
        else if (column.startsWith(QLatin1String("HorasEspera")))
            settings.insert(column, 0.0);
        else
            settings.insert(column, 0);
    }
    // Set after the loop, which gave ToleranciaSaida 0 like the other plain settings.
    settings.insert(QStringLiteral("ToleranciaSaida"), 1);
    return settings;
}

QString editorTitle(Tables::Mode mode)
{
    switch (mode) {
    case Tables::Mode::New:
        return QStringLiteral("Tipos de Horários - Introdução de Registos");
    case Tables::Mode::Change:
        return QStringLiteral("Tipos de Horários - Alteração de Registo");
    case Tables::Mode::View:
        // View leaves the switch, so it, and any value outside the three cases, gets the
        // consultation title below.
        break;
    }
    return QStringLiteral("Tipos de Horários - Consulta de Registo");
}

// Rows with NumRegisto of zero or less are left out. saveScheduleType writes the same description
// on every row of a code, so MIN only collapses each group to one value.
QVector<Tables::ListRow> scheduleTypeList(const QSqlDatabase &db, const SqlDialect &)
{
    // One entry per code; its smallest row number stands for the type.
    QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT Codigo, MIN(Descricao) AS Descricao, MIN(NumRegisto) AS NumRegisto FROM TiposHorarios "
                                                   "WHERE NumRegisto > 0 GROUP BY Codigo ORDER BY Codigo"));
    QVector<Tables::ListRow> rows;
    const Sql::Columns c(query);
    const int codigo = c("Codigo"), descricao = c("Descricao"), numRegisto = c("NumRegisto");
    while (query.next()) {
        Tables::ListRow row;
        row.code = query.value(codigo).toString();
        row.description = query.value(descricao).toString();
        row.numRegisto = query.value(numRegisto).toLongLong();
        row.cells = {row.code, row.description};
        rows.push_back(row);
    }
    return rows;
}

std::optional<ScheduleType> loadScheduleType(const QSqlDatabase &db, const QString &code)
{
    // A settings-only row has DiaSemana 0, so it sorts ahead of every period row.
    QSqlQuery query = Sql::exec(db,
                                QStringLiteral("SELECT * FROM TiposHorarios WHERE Codigo = ? "
                                               "ORDER BY DiaSemana, DataIni, HoraIni, Excepcao, Ordem, NumRegisto"),
                                {code});
    std::optional<ScheduleType> type;
    while (query.next()) {
        const QVariantMap row = Tables::rowOf(query, kTable);
        // The type's code, description and settings come from the first row in that order. A NULL
        // setting column keeps its default from defaultSettings().
        if (!type) {
            type.emplace();
            type->codigo = row.value(QStringLiteral("Codigo")).toString();
            type->descricao = row.value(QStringLiteral("Descricao")).toString();
            type->settings = defaultSettings();
            for (const QString &column : settingColumns())
                if (!row.value(column).isNull())
                    type->settings.insert(column, row.value(column));
        }
        Period p;
        // Only the value 1 marks an exception; any other value reads as a weekly period.
        p.exception = row.value(QStringLiteral("Excepcao")).toInt() == 1;
        p.weekday = row.value(QStringLiteral("DiaSemana")).toInt();
        // The skipped row has already created the type, so a type with only a settings row loads
        // with no periods rather than as nullopt.
        if (p.weekday < 1 || p.weekday > 7)
            continue; // the settings row of a type without periods
        p.dataIni = row.value(QStringLiteral("DataIni")).toString();
        p.dataFim = row.value(QStringLiteral("DataFim")).toString();
        p.horaIni = row.value(QStringLiteral("HoraIni")).toString();
        p.horaFim = row.value(QStringLiteral("HoraFim")).toString();
        p.descricao = row.value(QStringLiteral("DescPeriodo")).toString();
        p.atraso = row.value(QStringLiteral("AtrasoPermitido")).toInt();
        p.intervalo = row.value(QStringLiteral("IntervaloPermitido")).toInt();
        type->periods << p;
    }
    return type;
}

Tables::SaveResult saveScheduleType(const QSqlDatabase &db, const ScheduleType &type,
                                    Tables::Mode mode)
{
    Tables::SaveResult result;
    const bool isNew = mode == Tables::Mode::New;
    // A changed type keeps the code it was read with: that is what its rows and employees hold.
    const QString code = isNew ? Tables::normaliseCode(type.codigo, kCodeWidth) : type.codigo;
    if (code.trimmed().isEmpty()) {
        result.refusal = kNoScheduleCode;
        return result;
    }
    QList<Period> periods = type.periods;
    // Within one day (and one exception range) the periods are numbered in time order.
    std::stable_sort(periods.begin(), periods.end(), [](const Period &a, const Period &b) {
        return std::tie(a.exception, a.weekday, a.dataIni, a.horaIni)
               < std::tie(b.exception, b.weekday, b.dataIni, b.horaIni);
    });
    {
        // Each refusal below returns before commit() is reached, so it writes nothing.
        TransactionGuard transaction(db);
        // A new code is taken in any of its stored forms; a changed type must still be there.
        QVariantList binds{code};
        QString condition = QStringLiteral("Codigo = ?");
        if (isNew) {
            binds.clear();
            // For a new code, storedFormsCondition builds the condition and fills binds itself, so
            // the plain code bind is dropped first.
            condition = Tables::storedFormsCondition(QStringLiteral("Codigo"), code, kCodeWidth, binds);
        }
        const bool exists =
            Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM TiposHorarios WHERE ") + condition, binds)
                .toLongLong()
            > 0;
        if (isNew && exists) {
            result.refusal = Tables::kDuplicate;
            return result;
        }
        if (!isNew && !exists) {
            result.refusal = Tables::kDeletedOnSave;
            return result;
        }
        // A changed type loses all its rows here and gets them back from the batch below. For a
        // new code the count above was zero, so nothing matches.
        Sql::exec(db, QStringLiteral("DELETE FROM TiposHorarios WHERE Codigo = ?"), {code});

        QStringList columns{QStringLiteral("Codigo"),      QStringLiteral("Descricao"),
                            QStringLiteral("Excepcao"),    QStringLiteral("DiaSemana"),
                            QStringLiteral("Ordem"),       QStringLiteral("HoraIni"),
                            QStringLiteral("HoraFim"),     QStringLiteral("DataIni"),
                            QStringLiteral("DataFim"),     QStringLiteral("DescPeriodo"),
                            QStringLiteral("AtrasoPermitido"), QStringLiteral("IntervaloPermitido")};
        // Each row's values must follow this order: the twelve period values from write(), then
        // the settings, then stamp, user and GUID, which make up common.
        columns << settingColumns();
        columns << QStringLiteral("DataSys") << QStringLiteral("Utilizador") << QStringLiteral("GUID");
        QVariantList common;
        // A setting absent from type.settings is written with its default.
        for (const QString &column : settingColumns())
            common << type.settings.value(column, defaultSettings().value(column));
        // The rows of one type share one identifier for the synchronisation between sites.
        common << Tables::stampNow(db) << identity().actingLogin() << EDiv::GetGUID();

        // Only the SQL text is taken; the empty value list just fixes the number of placeholders.
        const QString insert = Sql::insertSql(kTable, columns, QVariantList(columns.size())).sql;
        // Every row through one prepared statement.
        QList<QVariantList> batch(columns.size());
        auto write = [&](const QVariantList &own) {
            const QVariantList row = own + common;
            for (int i = 0; i < row.size(); ++i)
                batch[i] << row[i];
        };
        if (periods.isEmpty()) {
            // No period yet: one row keeps the settings; weekday 0 never matches a day.
            write({code, type.descricao, 0, 0, 0, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, 0, 0});
        }
        QHash<QString, int> order;
        for (const Period &p : periods) {
            const QString day = QStringLiteral("%1|%2|%3|%4").arg(p.exception).arg(p.weekday).arg(p.dataIni, p.dataFim);
            // Ordem restarts at 1 for each combination of exception flag, weekday and both dates.
            // Example: weekly Monday periods at 08:00 and 14:00 get 1 and 2, because the sort
            // already put them in time order.
            const int ordem = ++order[day];
            // A rest mark's times are empty texts, never NULL.
            write({code, type.descricao, p.exception ? 1 : 0, p.weekday, ordem, Tables::bindText(p.horaIni),
                   Tables::bindText(p.horaFim), p.exception ? p.dataIni : kEmpty, p.exception ? p.dataFim : kEmpty,
                   Tables::bindText(p.descricao), p.atraso, p.intervalo});
        }
        Sql::execBatch(db, insert, batch);
        // The smallest row number among the rows just written, read inside the transaction before
        // it commits.
        result.numRegisto =
            Sql::scalar(db, QStringLiteral("SELECT MIN(NumRegisto) FROM TiposHorarios WHERE Codigo = ?"), {code})
                .toLongLong();
        transaction.commit();
    }
    // Runs only after the transaction scope closes normally. Refusals return earlier, and a
    // DbError leaves before this point, so neither is logged.
    Tables::logTableAction(Tables::modeKey(mode), code + QStringLiteral(" - ") + type.descricao,
                           editorTitle(mode));
    return result;
}

QString missingWeekdayMessage(int weekday)
{
    switch (weekday) {
    case 2:
        return QStringLiteral("O período indicado não contempla nenhuma Segunda-Feira!");
    case 3:
        return QStringLiteral("O período indicado não contempla nenhuma Terça-Feira!");
    case 4:
        return QStringLiteral("O período indicado não contempla nenhuma Quarta-Feira!");
    case 5:
        return QStringLiteral("O período indicado não contempla nenhuma Quinta-Feira!");
    case 6:
        return QStringLiteral("O Período indicado não contempla nenhuma Sexta-Feira!");
    case 7:
        return QStringLiteral("O Período indicado não contempla nenhum Sábado!");
    default:
        break;
    }
    // Weekday 1, and any value outside 2..7, gets the Sunday text.
    return QStringLiteral("O Período indicado não contempla nenhum Domingo!");
}

bool containedIn(const Period &inner, const Period &outer)
{
    if (inner.isRestMark() || outer.isRestMark())
        return false;
    if (inner.exception != outer.exception || inner.weekday != outer.weekday)
        return false;
    // Exceptions only need date ranges that share a date; weekly periods ignore dates altogether.
    if (inner.exception && !datesOverlap(inner, outer))
        return false;
    const auto [innerStart, innerEnd] = span(inner);
    const auto [outerStart, outerEnd] = span(outer);
    // Both ends are inclusive, so an identical span counts as contained. Example: 09:00 to 12:00
    // (540, 720) lies inside 08:00 to 13:00 (480, 780).
    return innerStart >= outerStart && innerEnd <= outerEnd;
}

BulkResult bulkPeriods(const BulkEntry &entry, const QList<Period> &existing)
{
    BulkResult result;
    // Any refusal clears periods, so the caller receives either every period of the entry or none.
    auto refuse = [&](const QString &text) {
        result.refusal = Refusal{kContinueTitle, text};
        result.periods.clear();
        return result;
    };
    if (entry.horaIni.trimmed().isEmpty())
        return refuse(QStringLiteral("Não Pode Continuar Sem Indicar a Entrada!"));
    if (entry.horaFim.trimmed().isEmpty())
        return refuse(QStringLiteral("Não Pode Continuar Sem Indicar a Saída!"));
    if (entry.weekdays.isEmpty())
        return refuse(QStringLiteral("Não Pode Continuar Sem Indicar o Dia da Semana!"));
    if (entry.exception) {
        if (!entry.from.isValid())
            return refuse(QStringLiteral("Não Pode Continuar Sem Indicar a Data Inicial!"));
        if (!entry.to.isValid())
            return refuse(QStringLiteral("Não Pode Continuar Sem Indicar a Data Final!"));
        if (entry.to < entry.from)
            return refuse(QStringLiteral("A Data Final é Anterior à Data Inicial!"));
    }
    // Checked in the order of the boxes: Monday first, Sunday last.
    QList<int> days = entry.weekdays;
    // (a + 5) % 7 maps Monday (2) to 0, Saturday (7) to 5 and Sunday (1) to 6, which puts Sunday
    // last.
    std::sort(days.begin(), days.end(), [](int a, int b) { return (a + 5) % 7 < (b + 5) % 7; });
    // Runs after the sort, so a weekday ticked twice yields one period.
    days.erase(std::unique(days.begin(), days.end()), days.end());
    for (int day : days) {
        // Only ranges of fewer than seven dates are scanned; seven or more consecutive dates hold
        // every weekday. Example: Monday to Wednesday gives daysTo 2, so a ticked Friday (6) is
        // refused with Friday's message.
        if (entry.exception && entry.from.daysTo(entry.to) < 6) {
            bool found = false;
            for (QDate d = entry.from; d <= entry.to && !found; d = d.addDays(1))
                found = EDiv::weekdayNumber(d) == day;
            if (!found)
                return refuse(missingWeekdayMessage(day));
        }
        Period p;
        p.exception = entry.exception;
        p.weekday = day;
        if (entry.exception) {
            p.dataIni = isoDate(entry.from);
            p.dataFim = isoDate(entry.to);
        }
        // The times are trimmed but their format is not checked here.
        p.horaIni = entry.horaIni.trimmed();
        p.horaFim = entry.horaFim.trimmed();
        p.descricao = entry.descricao;
        p.atraso = entry.atraso;
        p.intervalo = entry.intervalo;
        // A period is checked only against the existing periods, never against the others built
        // from this entry. Those fall on different weekdays after the dedup above.
        for (const Period &other : existing)
            if (containedIn(p, other))
                return refuse(QStringLiteral("O Período Selecionado está Contido Noutro Período Já Introduzido!"));
        result.periods << p;
    }
    return result;
}

} // namespace Zv::Schedules
