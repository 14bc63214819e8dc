/*
 * Handles schedule exceptions: it turns exception rows into list cells and editor records, checks
 * them, saves them with or without an attached document, and makes quick exceptions for one
 * employee and day. The editor path is exceptionFromRecord, then saveException, which fills an
 * empty end date, runs checkException, builds a SaveRequest from columnsOf plus the document and
 * Quadro columns, and hands it to Tables::save. The duplicate query runs as a check inside that
 * save. insertQuickException follows the same path. It uses hourAbsenceTypes to offer the absence
 * codes.
 */
#include "schedules/exceptions.h"

#include "db/sql.h"
#include "db/sqlcolumns.h"

namespace Zv::Schedules {

namespace {

const QString kAtencao = QStringLiteral("Atenção:");

// Only the first ten characters are parsed, so "2024-03-05 00:00:00" shows as "05-03-2024". Text
// that does not parse, including an empty value, is returned unchanged.
QString dateShown(const QString &iso)
{
    const QDate d = QDate::fromString(iso.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : iso;
}

QString group(const QVariant &code, const QVariant &name, const QString &all)
{
    const QString c = code.toString().trimmed();
    return c.isEmpty() ? all : c + QStringLiteral(" - ") + name.toString();
}

// These are the same column names that exceptionFromRecord reads, so a record survives the round
// trip. Documento, DocName and Quadro are left out and are added by each caller as its case needs.
QVariantMap columnsOf(const ExceptionRecord &e)
{
    return {{QStringLiteral("Data"), e.data},
            {QStringLiteral("DataFim"), e.dataFim},
            {QStringLiteral("HoraIni"), e.horaIni},
            {QStringLiteral("HoraFim"), e.horaFim},
            {QStringLiteral("Descricao"), e.descricao},
            {QStringLiteral("Estabelecimento"), e.estabelecimento},
            {QStringLiteral("Departamento"), e.departamento},
            {QStringLiteral("Seccao"), e.seccao},
            {QStringLiteral("Empregado"), e.empregado},
            {QStringLiteral("FaltaUsar"), e.faltaUsar},
            {QStringLiteral("Observacoes"), e.observacoes},
            {QStringLiteral("Observacoes2"), e.observacoes2}};
}

// Two rows clash when they have the same start, end, times and all four group fields. COALESCE
// makes a NULL column equal to an empty field. Description, absence code and observations are not
// compared, so rows that differ only in the absence type still clash. own excludes the row being
// changed; it is 0 for a new row.
std::optional<Refusal> duplicate(const QSqlDatabase &db, const ExceptionRecord &e, qint64 own)
{
    const qint64 count =
        Sql::scalar(db,
                    QStringLiteral("SELECT COUNT(*) FROM Excepcoes WHERE Data = ? AND COALESCE(DataFim, '') = ? "
                                   "AND COALESCE(HoraIni, '') = ? AND COALESCE(HoraFim, '') = ? "
                                   "AND COALESCE(Estabelecimento, '') = ? AND COALESCE(Departamento, '') = ? "
                                   "AND COALESCE(Seccao, '') = ? AND COALESCE(Empregado, '') = ? "
                                   "AND NumRegisto <> ?"),
                    {Tables::bindText(e.data), Tables::bindText(e.dataFim), Tables::bindText(e.horaIni),
                     Tables::bindText(e.horaFim), Tables::bindText(e.estabelecimento),
                     Tables::bindText(e.departamento), Tables::bindText(e.seccao),
                     Tables::bindText(e.empregado), own})
            .toLongLong();
    if (count > 0)
        return Tables::kDuplicate;
    return std::nullopt;
}

} // namespace

ExceptionRecord exceptionFromRecord(const QVariantMap &r)
{
    ExceptionRecord e;
    e.data = r.value(QStringLiteral("Data")).toString();
    e.dataFim = r.value(QStringLiteral("DataFim")).toString();
    e.horaIni = r.value(QStringLiteral("HoraIni")).toString();
    e.horaFim = r.value(QStringLiteral("HoraFim")).toString();
    e.descricao = r.value(QStringLiteral("Descricao")).toString();
    e.estabelecimento = r.value(QStringLiteral("Estabelecimento")).toString();
    e.departamento = r.value(QStringLiteral("Departamento")).toString();
    e.seccao = r.value(QStringLiteral("Seccao")).toString();
    e.empregado = r.value(QStringLiteral("Empregado")).toString();
    e.faltaUsar = r.value(QStringLiteral("FaltaUsar")).toString();
    e.observacoes = r.value(QStringLiteral("Observacoes")).toString();
    e.observacoes2 = r.value(QStringLiteral("Observacoes2")).toString();
    return e;
}

QString exceptionEditorTitle(Tables::Mode mode)
{
    switch (mode) {
    case Tables::Mode::New:
        return QStringLiteral("Excepções ao Horário - Entrada de Registos :");
    case Tables::Mode::Change:
        return QStringLiteral("Excepções ao Horário - Alteração de Registo :");
    case Tables::Mode::View:
        break;
    }
    return QStringLiteral("Excepções ao Horário - Consulta de Registo :");
}

// Rows with NumRegisto 0 or below are left out. The LEFT JOINs keep an exception whose codes have
// no matching row; its name cells then come out empty.
QVector<Tables::ListRow> exceptionList(const QSqlDatabase &db, const SqlDialect &)
{
    QSqlQuery query = Sql::exec(
        db, QStringLiteral(
                "SELECT Excepcoes.Data, Excepcoes.DataFim, Excepcoes.HoraIni, Excepcoes.HoraFim, "
                "Excepcoes.Empregado, Empregados.Nome, Excepcoes.Descricao, "
                "Excepcoes.Estabelecimento, Estabelecimentos.Descricao AS EstabelecimentoDesc, "
                "Excepcoes.Departamento, Departamentos.Descricao AS DepartamentoDesc, "
                "Excepcoes.Seccao, Seccoes.Descricao AS SeccaoDesc, Excepcoes.FaltaUsar, "
                "Faltas.Descricao AS FaltaUsarDesc, Excepcoes.NumRegisto FROM Excepcoes "
                "LEFT JOIN Estabelecimentos ON Estabelecimentos.Codigo = Excepcoes.Estabelecimento "
                "LEFT JOIN Departamentos ON Departamentos.Codigo = Excepcoes.Departamento "
                "LEFT JOIN Seccoes ON Seccoes.Codigo = Excepcoes.Seccao "
                "LEFT JOIN Empregados ON Empregados.Codigo = Excepcoes.Empregado "
                "LEFT JOIN Faltas ON Faltas.Codigo = Excepcoes.FaltaUsar "
                "WHERE Excepcoes.NumRegisto > 0 "
                "ORDER BY Excepcoes.Data, Excepcoes.HoraIni, Excepcoes.NumRegisto"));
    QVector<Tables::ListRow> rows;
    const QString todos = QStringLiteral("Todos");
    const Sql::Columns c(query);
    // Column positions are looked up once by name, before the loop, and reused for every row.
    const int data = c("Data"), dataFim = c("DataFim"), horaIni = c("HoraIni"),
              horaFim = c("HoraFim"), empregado = c("Empregado"), nome = c("Nome"),
              descricao = c("Descricao"), estabelecimento = c("Estabelecimento"),
              estabelecimentoDesc = c("EstabelecimentoDesc"), departamento = c("Departamento"),
              departamentoDesc = c("DepartamentoDesc"), seccao = c("Seccao"),
              seccaoDesc = c("SeccaoDesc"), faltaUsar = c("FaltaUsar"),
              faltaUsarDesc = c("FaltaUsarDesc"), numRegisto = c("NumRegisto");
    while (query.next()) {
        Tables::ListRow row;
        row.description = query.value(descricao).toString();
        // These are ten cells in screen order: start, end, the two times, employee, description,
        // establishment, department, section and absence. An empty section shows "Todas". An empty
        // absence code shows nothing at all.
        row.cells << dateShown(query.value(data).toString())
                  << dateShown(query.value(dataFim).toString()) << query.value(horaIni).toString()
                  << query.value(horaFim).toString()
                  << group(query.value(empregado), query.value(nome), todos) << row.description
                  << group(query.value(estabelecimento), query.value(estabelecimentoDesc), todos)
                  << group(query.value(departamento), query.value(departamentoDesc), todos)
                  << group(query.value(seccao), query.value(seccaoDesc), QStringLiteral("Todas"))
                  << group(query.value(faltaUsar), query.value(faltaUsarDesc), QString());
        row.numRegisto = query.value(numRegisto).toLongLong();
        rows.push_back(row);
    }
    return rows;
}

// The refusals are checked in order and the first one that matches is returned. Dates and times
// are compared as text, which orders correctly only in the "yyyy-mm-dd" and "hh:mm" forms.
std::optional<Refusal> checkException(const ExceptionRecord &e)
{
    auto refuse = [](const char *text) {
        return std::optional<Refusal>(Refusal{kAtencao, QString::fromUtf8(text)});
    };
    if (e.data.trimmed().isEmpty())
        return refuse("Não Pode Continuar Sem Indicar a Data!");
    // An empty end date passes here. saveException has already replaced it with the start date by
    // this point.
    if (!e.dataFim.isEmpty() && e.dataFim < e.data)
        return refuse("A Data Final é Anterior à Data Inicial!");
    if (e.horaIni.isEmpty() && !e.horaFim.isEmpty())
        return refuse("Para Indicar uma Hora de Fim Tem que Indicar a Hora Inicial!");
    if (!e.horaIni.isEmpty() && e.horaFim.isEmpty())
        return refuse("Para Indicar uma Hora de Início Tem que Indicar a Hora Final!");
    // This is reached only when both times are present. Equal times pass, so "08:00" to "08:00" is
    // accepted.
    if (!e.horaIni.isEmpty() && e.horaIni > e.horaFim)
        return refuse("A  Hora Inicial  Não Pode ser posterior à Hora Final!");
    // At least one of the four fields must be filled. They are tested untrimmed, so a field
    // holding only spaces counts as filled.
    if (e.empregado.isEmpty() && e.estabelecimento.isEmpty() && e.departamento.isEmpty()
        && e.seccao.isEmpty())
        return refuse("Não pode gravar sem indicar pelo menos um Empregado!");
    if (e.faltaUsar.trimmed().isEmpty())
        return refuse("Não Pode Continuar sem Indicar a Falta a Utilizar!");
    return std::nullopt;
}

// The record is taken by value so its end date can be filled without touching the caller's copy.
// On a refusal, the given numRegisto comes back unchanged.
Tables::SaveResult saveException(const QSqlDatabase &db, ExceptionRecord exception,
                                 const DocumentChange &document, Tables::Mode mode,
                                 qint64 numRegisto)
{
    // This must run before checkException. Otherwise a row with no end date would reach the checks
    // in a form the editor treats as a one-day exception.
    if (exception.dataFim.isEmpty())
        exception.dataFim = exception.data;
    if (const auto refusal = checkException(exception))
        return {refusal, numRegisto};
    const Tables::TableDef &def = *Tables::definition(QStringLiteral("Excepcoes"));
    Tables::SaveRequest request;
    request.mode = mode;
    request.numRegisto = numRegisto;
    request.values = columnsOf(exception);
    // Only a new row sets Quadro. A change leaves the key out of the values.
    if (mode == Tables::Mode::New)
        request.values.insert(QStringLiteral("Quadro"), QString()); // kept as it is on a change
    // Keep adds neither document key. Remove writes a null byte array and an empty name. Replace
    // writes the new content and file name.
    if (document.kind == DocumentChange::Replace) {
        request.values.insert(QStringLiteral("Documento"), document.content);
        request.values.insert(QStringLiteral("DocName"), document.fileName);
    } else if (document.kind == DocumentChange::Remove) {
        request.values.insert(QStringLiteral("Documento"), QVariant(QMetaType::fromType<QByteArray>()));
        request.values.insert(QStringLiteral("DocName"), QString());
    }
    // The duplicate query runs as extraCheck, while duplicateCheck is left as a no-op. The lambda
    // captures its own copies of the filled record and numRegisto, so the check uses the saved
    // values.
    request.duplicateCheck = [](const QSqlDatabase &) { return std::optional<Refusal>(); };
    request.extraCheck = [exception, numRegisto](const QSqlDatabase &db) {
        return duplicate(db, exception, numRegisto);
    };
    request.logCaption = exceptionEditorTitle(mode);
    // For example, a start date of "2024-03-05" with description "Inventário" logs as "05-03-2024
    // - Inventário".
    request.logContent = dateShown(exception.data) + QStringLiteral(" - ") + exception.descricao;
    return Tables::save(db, def, request);
}

std::pair<QByteArray, QString> readDocument(const QSqlDatabase &db, qint64 numRegisto)
{
    QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT Documento, DocName FROM Excepcoes WHERE NumRegisto = ?"),
                                {numRegisto});
    // When no row has this number, both the content and the name come back empty.
    if (!query.next())
        return {};
    const Sql::Columns c(query);
    return {query.value(c("Documento")).toByteArray(), query.value(c("DocName")).toString()};
}

QList<std::pair<QString, QString>> hourAbsenceTypes(const QSqlDatabase &db)
{
    // Only absence codes whose Unidade is 'H' are listed, ordered by description and then by code.
    QSqlQuery query = Sql::exec(
        db, QStringLiteral("SELECT Codigo, Descricao FROM Faltas WHERE Unidade = 'H' ORDER BY Descricao, Codigo"));
    QList<std::pair<QString, QString>> types;
    const Sql::Columns c(query);
    const int codigo = c("Codigo"), descricao = c("Descricao");
    while (query.next())
        types.append({query.value(codigo).toString(), query.value(descricao).toString()});
    return types;
}

Tables::SaveResult insertQuickException(const QSqlDatabase &db, const QString &employee,
                                        const QDate &day, const QString &faltaUsar,
                                        const QString &horaIni, const QString &horaFim)
{
    ExceptionRecord e;
    e.data = day.toString(QStringLiteral("yyyy-MM-dd"));
    e.dataFim = e.data;
    e.horaIni = horaIni;
    e.horaFim = horaFim;
    e.empregado = employee;
    e.faltaUsar = faltaUsar;
    // The checks run before the description lookup, so a refused call does no query. It returns 0
    // as the row number.
    if (const auto refusal = checkException(e))
        return {refusal, 0};
    // The description is copied from the absence type, so the list and the log show the absence's
    // own name.
    e.descricao = Sql::scalar(db, QStringLiteral("SELECT Descricao FROM Faltas WHERE Codigo = ?"), {faltaUsar})
                      .toString();
    // DataSys is the server's date, as for every other write.
    Tables::SaveRequest request;
    const Tables::TableDef &def = *Tables::definition(QStringLiteral("Excepcoes"));
    request.mode = Tables::Mode::New;
    request.values = columnsOf(e);
    request.values.insert(QStringLiteral("Documento"), QVariant(QMetaType::fromType<QByteArray>()));
    request.values.insert(QStringLiteral("DocName"), QString());
    request.values.insert(QStringLiteral("Quadro"), QString()); // no meaning given to it here
    // Here the duplicate query is the duplicateCheck, with own set to 0, since there is no row of
    // its own yet. The group fields stay empty.
    request.duplicateCheck = [e](const QSqlDatabase &db) { return duplicate(db, e, 0); };
    request.logCaption = QStringLiteral("Marcação de Excepção");
    request.logContent = dateShown(e.data) + QStringLiteral(" - ") + employee + QStringLiteral(" - ") + e.descricao;
    return Tables::save(db, def, request);
}

} // namespace Zv::Schedules
