/*
 * Maps text-export layouts to and from rows of ConfiguraExportTXT. A layout's field list lives in
 * the single ListaCampos column, packed by encodeFieldList and unpacked by parseFieldList.
 * toValues and fromValues convert the whole struct to and from a column map: readOne fills the map
 * from the first matching row, and saveLayout turns it into bound INSERT or UPDATE values.
 * sourceColumns and pseudoFields give the columns a layout may pick, with the employee columns
 * common to both sources. saveLayout validates, checks the row and writes inside one transaction,
 * then logs the change.
 */
#include "payroll/exportlayout.h"

#include "db/sql.h"
#include "db/transaction.h"
#include "tables/lookups.h"
#include "tables/tablestore.h"
#include "users/identity.h"

namespace Zv::Payroll {

namespace {

// Separators of ListaCampos: kFieldEnd closes each field entry, and kPartSep divides an entry into
// its five parts.
const QString kFieldEnd = QStringLiteral("<#>");
const QString kPartSep = QStringLiteral("<@>");

// Builds a SourceColumn from Latin-1 literals; the type letter is D, H, T or V, or empty for a
// pseudo-field.
SourceColumn col(const char *table, const char *name, const char *type)
{
    return {QString::fromLatin1(table), QString::fromLatin1(name), QString::fromLatin1(type)};
}

// Columns every source offers ahead of its own: the employee, plus the descriptions and export
// codes of the employee's establishment, department and section.
QList<SourceColumn> employeeColumns()
{
    return {col("Empregados", "Codigo", "T"),
            col("Empregados", "CodigoExport", "T"),
            col("Empregados", "Nome", "T"),
            col("Empregados", "NumDiasTrabMes", "V"),
            col("Empregados", "NumHorasTrabSemana", "V"),
            col("Empregados", "NumHorasTrabDia", "V"),
            col("Empregados", "Nif", "T"),
            col("Empregados", "Categoria", "T"),
            col("Empregados", "Estabelecimento", "T"),
            col("Estabelecimentos", "EstabelecimentoDesc", "T"),
            col("Estabelecimentos", "EstabelecimentoCodExport", "T"),
            col("Empregados", "Departamento", "T"),
            col("Departamentos", "DepartamentoDesc", "T"),
            col("Departamentos", "DepartamentoCodExport", "T"),
            col("Empregados", "Seccao", "T"),
            col("Seccoes", "SeccaoDesc", "T"),
            col("Seccoes", "SeccaoCodExport", "T")};
}

// Runs the SELECT with where appended as written and values bound to its placeholders. Only the
// first row is used, so an ORDER BY inside where decides which row wins; no row gives nullopt.
std::optional<ExportLayout> readOne(const QSqlDatabase &db, const QString &where, const QVariantList &values)
{
    QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT * FROM ConfiguraExportTXT WHERE ") + where, values);
    if (!query.next())
        return std::nullopt;
    return ExportLayout::fromValues(Tables::rowOf(query, QStringLiteral("ConfiguraExportTXT")));
}

} // namespace

// Editor option lists as "value:label;" pairs; each value is what the column named beside it in
// the header stores, with 100 being the entry labelled Outro.
const QString kSourceOptions =
    QStringLiteral("0:Movimentos de Integração (Totais);1:Marcações;");
const QString kMovementKindOptions = QStringLiteral("0:Não Filtra;1:Faltas;2:Horas Extra;3:Presenças;");
const QString kGroupingOptions =
    QStringLiteral("0:Um Registo por Marcação;1:Um Registo por Entrada/Saída;");
const QString kFileKindOptions = QStringLiteral("0:Campos de Comprimento Fixo;1:Campos Delimitados;");
const QString kSeparatorOptions = QStringLiteral(
    "0:Nova Linha (10);1:Retorno de Cursor (13);2:Retorno de Cursor + Nova Linha (13 + 10);3:Tab (9);100:Outro;");

// Example: "Empregados<@>Nome<@>30<@><@>T<#><@>text<@>0<@>Total<@><#>" gives field Nome of
// Empregados, 30 wide with type T, then a pseudo-field text with texto "Total" and an empty table
// and type. Empty entries are skipped, an entry with fewer than two parts is dropped, missing
// trailing parts read as empty, and a non-numeric length reads as 0.
QList<LayoutField> parseFieldList(const QString &text)
{
    QList<LayoutField> fields;
    for (const QString &entry : text.split(kFieldEnd, Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(kPartSep);
        if (parts.size() < 2)
            continue;
        LayoutField f;
        f.tabela = parts.value(0);
        f.campo = parts.value(1);
        f.comprimento = parts.value(2).trimmed().toInt();
        f.texto = parts.value(3);
        f.tipo = parts.value(4).trimmed();
        fields << f;
    }
    return fields;
}

// Always writes all five parts and closes each entry with kFieldEnd, so the text parses back to
// equal fields provided no part contains either separator; an empty list gives an empty string.
QString encodeFieldList(const QList<LayoutField> &fields)
{
    QString text;
    for (const LayoutField &f : fields)
        text += f.tabela + kPartSep + f.campo + kPartSep + QString::number(f.comprimento) + kPartSep + f.texto
                + kPartSep + f.tipo + kFieldEnd;
    return text;
}

// NumRegisto is left out because it identifies the row, so saveLayout's column list never sets it;
// the field list travels encoded in ListaCampos.
QVariantMap ExportLayout::toValues() const
{
    return {{QStringLiteral("Codigo"), codigo},
            {QStringLiteral("Descricao"), descricao},
            {QStringLiteral("TipoExport"), tipoExport},
            {QStringLiteral("MovIntegraFiltro"), movIntegraFiltro},
            {QStringLiteral("HorarioRegAgrup"), horarioRegAgrup},
            {QStringLiteral("TipoFicheiro"), tipoFicheiro},
            {QStringLiteral("CharVazio"), charVazio},
            {QStringLiteral("RecSep"), recSep},
            {QStringLiteral("RecSepOutro"), recSepOutro},
            {QStringLiteral("FieldSep"), fieldSep},
            {QStringLiteral("FieldSepOutro"), fieldSepOutro},
            {QStringLiteral("DataFormato"), dataFormato},
            {QStringLiteral("DataSeparador"), dataSeparador},
            {QStringLiteral("HoraFormato"), horaFormato},
            {QStringLiteral("HoraSeparador"), horaSeparador},
            {QStringLiteral("HoraSimAM"), horaSimAM},
            {QStringLiteral("HoraSimPM"), horaSimPM},
            {QStringLiteral("ValDecSep"), valDecSep},
            {QStringLiteral("ValMilSep"), valMilSep},
            {QStringLiteral("ValNumDec"), valNumDec},
            {QStringLiteral("ValNumMil"), valNumMil},
            {QStringLiteral("ListaCampos"), encodeFieldList(campos)},
            {QStringLiteral("Header"), header},
            {QStringLiteral("Trailer"), trailer}};
}

// Any key the map lacks reads as 0 or an empty string, not as the struct's default: a row without
// RecSep gives recSep 0, not 2.
ExportLayout ExportLayout::fromValues(const QVariantMap &v)
{
    ExportLayout l;
    const auto text = [&](const char *name) { return v.value(QString::fromLatin1(name)).toString(); };
    const auto number = [&](const char *name) { return v.value(QString::fromLatin1(name)).toInt(); };
    l.numRegisto = v.value(QStringLiteral("NumRegisto")).toLongLong();
    l.codigo = text("Codigo");
    l.descricao = text("Descricao");
    l.tipoExport = number("TipoExport");
    l.movIntegraFiltro = number("MovIntegraFiltro");
    l.horarioRegAgrup = number("HorarioRegAgrup");
    l.tipoFicheiro = number("TipoFicheiro");
    l.charVazio = text("CharVazio");
    l.recSep = number("RecSep");
    l.recSepOutro = text("RecSepOutro");
    l.fieldSep = number("FieldSep");
    l.fieldSepOutro = text("FieldSepOutro");
    l.dataFormato = text("DataFormato");
    l.dataSeparador = text("DataSeparador");
    l.horaFormato = text("HoraFormato");
    l.horaSeparador = text("HoraSeparador");
    l.horaSimAM = text("HoraSimAM");
    l.horaSimPM = text("HoraSimPM");
    l.valDecSep = text("ValDecSep");
    l.valMilSep = text("ValMilSep");
    l.valNumDec = number("ValNumDec");
    l.valNumMil = number("ValNumMil");
    l.campos = parseFieldList(text("ListaCampos"));
    l.header = text("Header");
    l.trailer = text("Trailer");
    return l;
}

// Any source other than Movements gets the punch columns of MovHorario; Movements adds the columns
// of MovIntegra, with the absence's description and export code from Faltas.
QList<SourceColumn> sourceColumns(ExportSource source)
{
    QList<SourceColumn> columns = employeeColumns();
    if (source == ExportSource::Movements) {
        columns << col("MovIntegra", "TipoRegisto", "T") << col("MovIntegra", "DataIni", "D")
                << col("MovIntegra", "DataFim", "D") << col("MovIntegra", "HoraIni", "H")
                << col("MovIntegra", "HoraFim", "H") << col("MovIntegra", "Falta_Codigo", "T")
                << col("Faltas", "FaltaDesc", "T") << col("Faltas", "FaltaCodExport", "T");
    } else {
        columns << col("MovHorario", "Data", "D") << col("MovHorario", "Hora", "H")
                << col("MovHorario", "HoraIniPeriodo", "H") << col("MovHorario", "HoraFimPeriodo", "H")
                << col("MovHorario", "DescPeriodo", "T") << col("MovHorario", "DataIniPeriodo", "D")
                << col("MovHorario", "DataFimPeriodo", "D") << col("MovHorario", "EntraSai", "T")
                << col("MovHorario", "DescManual", "T") << col("MovHorario", "Observacoes", "T")
                << col("MovHorario", "horaentrada", "H") << col("MovHorario", "horasaida", "H");
    }
    return columns;
}

// Each name is the campo of the entry, with tabela and tipo left empty.
QList<SourceColumn> pseudoFields()
{
    return {col("", "text", ""), col("", "fieldsep", ""), col("", "recsep", "")};
}

std::optional<ExportLayout> readLayout(const QSqlDatabase &db, const QString &code)
{
    // "1" finds the layout stored as "01", as codes typed elsewhere do.
    QVariantList binds;
    // When more than one stored form of the code matches, the ORDER BY makes readOne return the
    // first in Codigo order.
    const QString condition = Tables::storedFormsCondition(QStringLiteral("Codigo"), code, 2, binds);
    return readOne(db, condition + QStringLiteral(" ORDER BY Codigo"), binds);
}

std::optional<ExportLayout> readLayout(const QSqlDatabase &db, qint64 numRegisto)
{
    return readOne(db, QStringLiteral("NumRegisto = ?"), {numRegisto});
}

// Rows with NumRegisto 0 or below are left out; each row becomes (NumRegisto, Codigo, Descricao),
// in code order.
QVector<LayoutRow> listLayouts(const QSqlDatabase &db)
{
    QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT Codigo, Descricao, NumRegisto FROM ConfiguraExportTXT "
                                                   "WHERE NumRegisto > 0 ORDER BY Codigo"));
    QVector<LayoutRow> rows;
    while (query.next())
        rows.push_back({query.value(2).toLongLong(), query.value(0).toString(), query.value(1).toString()});
    return rows;
}

std::optional<Refusal> saveLayout(const QSqlDatabase &db, ExportLayout &layout, bool isNew,
                                  const QString &logCaption)
{
    // The code is trimmed in the caller's layout, so the stored and logged code has no surrounding
    // spaces; the description is only checked in trimmed form and is stored as given.
    layout.codigo = layout.codigo.trimmed();
    // These two refusals come before any database work.
    if (layout.codigo.isEmpty())
        return kNoLayoutCode;
    if (layout.descricao.trimmed().isEmpty())
        return kNoLayoutDescription;
    {
        TransactionGuard transaction(db);
        // A new code must not already be stored exactly, unlike readLayout's search over stored
        // forms, and an edit needs its row still present. Either refusal returns before
        // transaction.commit() is reached.
        if (isNew) {
            if (Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ConfiguraExportTXT WHERE Codigo = ?"),
                            {layout.codigo})
                    .toLongLong() > 0)
                return kLayoutExists;
        } else if (Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ConfiguraExportTXT WHERE NumRegisto = ?"),
                               {layout.numRegisto})
                       .toLongLong() == 0) {
            return kLayoutDeleted;
        }
        QStringList columns;
        QVariantList values;
        const QVariantMap map = layout.toValues();
        // QVariantMap iterates in key order, and columns and values are appended together, so each
        // value stays beside its column. Strings go through Tables::bindText; other values are
        // bound unchanged.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            columns << it.key();
            values << (it.value().typeId() == QMetaType::QString ? QVariant(Tables::bindText(it.value().toString()))
                                                                 : it.value());
        }
        // Every save records the acting login in Utilizador.
        columns << QStringLiteral("Utilizador");
        values << identity().actingLogin();
        if (isNew) {
            Sql::Statement insert = Sql::insertSql(QStringLiteral("ConfiguraExportTXT"), columns, values);
            insert.sql += QStringLiteral(" RETURNING NumRegisto");
            QSqlQuery query = Sql::exec(db, insert);
            // The new row's NumRegisto is written back into the caller's layout; it is 0 if the
            // insert returns no row.
            layout.numRegisto = query.next() ? query.value(0).toLongLong() : 0;
        } else {
            Sql::exec(db, Sql::updateSql(QStringLiteral("ConfiguraExportTXT"), columns, values,
                                         QStringLiteral("NumRegisto = ?"), {layout.numRegisto}));
        }
        transaction.commit();
    }
    // Logged only after the commit, so never on a refusal or a thrown DbError: N for a new layout,
    // A for a change, described as "code - description".
    Tables::logTableAction(isNew ? QStringLiteral("N") : QStringLiteral("A"),
                           layout.codigo + QStringLiteral(" - ") + layout.descricao, logCaption);
    return std::nullopt;
}

} // namespace Zv::Payroll
