/*
 * Describes each reference table kept with the list/record screen pair: its table and form names,
 * code width, extra fields, and the usage checks that block deleting a record. build() assembles
 * the whole list, and definitions() keeps it in a function-local static made on the first call.
 * definition() searches that list by table or form name. Some lists are read by loaders that a
 * higher layer registers by table name in a static hash; the definitions reach them through a
 * closure that looks the loader up at each read. The file also converts a record-screen mode to
 * its key and title suffix, and a key back to a mode.
 */
#include "tables/tabledef.h"

#include <QHash>


namespace Zv::Tables {

// View breaks out of the switch to the final return, so a key is returned on every path, even for
// a value outside the enumerators. titleSuffix has the same shape.
QString modeKey(Mode mode)
{
    switch (mode) {
    case Mode::New:
        return QStringLiteral("N");
    case Mode::Change:
        return QStringLiteral("A");
    case Mode::View:
        break;
    }
    return QStringLiteral("V");
}

Mode modeFromKey(const QString &key)
{
    // The key is trimmed and upper-cased before comparing, so " a" reads as Change. Empty or any
    // other text gives View, and the keys match those modeKey produces.
    const QString k = key.trimmed().toUpper();
    if (k == QLatin1String("N"))
        return Mode::New;
    if (k == QLatin1String("A"))
        return Mode::Change;
    return Mode::View;
}

QString titleSuffix(Mode mode)
{
    switch (mode) {
    case Mode::New:
        return QStringLiteral(" - Criação de Registos :");
    case Mode::Change:
        return QStringLiteral(" - Alteração de Registo :");
    case Mode::View:
        break;
    }
    return QStringLiteral(" - Consulta de Registo :");
}

namespace {

// A function-local static is made on its first call, so registerListLoader works from code that
// runs during static initialisation, whatever order namespace-scope objects are made in.
QHash<QString, ListLoader> &listLoaders()
{
    static QHash<QString, ListLoader> loaders;
    return loaders;
}

// Looked up when the list is read, so a loader registered after the definitions were built
// still serves.
ListLoader registeredListLoader(const QString &table)
{
    // The table name is captured by value. When nothing is registered under it at read time,
    // value() yields an empty std::function and the list comes back empty.
    return [table](const QSqlDatabase &db, const SqlDialect &dialect) {
        const ListLoader loader = listLoaders().value(table);
        return loader ? loader(db, dialect) : QVector<ListRow>();
    };
}

// These shorthands over makeField keep build() compact. Only code() also sets lookupParents, the
// record's columns that narrow its lookup.
FieldDef text(const char *column, const char *label)
{
    return makeField(column, label);
}
FieldDef memo(const char *column, const char *label)
{
    return makeField(column, label, FieldKind::Memo);
}
FieldDef option(const char *column, const char *label, const char *options)
{
    return makeField(column, label, FieldKind::Option, options);
}
FieldDef check(const char *column, const char *label)
{
    return makeField(column, label, FieldKind::Check);
}
FieldDef code(const char *column, const char *label, const char *lookup, QStringList parents = {})
{
    FieldDef f = makeField(column, label, FieldKind::Code, lookup);
    f.lookupParents = std::move(parents);
    return f;
}

// The record is referred to by `column` of `table` through its own code.
UsageCheck usedBy(const char *table, const char *column, const QString &message)
{
    // The nested braces make one alternative holding one Match. For example, usedBy("Concelhos",
    // "Distrito", ...) counts a district as used when some Concelhos row has Distrito equal to the
    // district's Codigo.
    return {QString::fromLatin1(table),
            {{{QString::fromLatin1(column), QStringLiteral("Codigo")}}},
            message};
}

// Geographic codes are unique only within their parents, so each level matches the whole path.
QList<Match> path(const QStringList &levels)
{
    // Every level except the last matches a column of the same name in the referring table, and
    // the last matches the record's own Codigo. {Distrito, Concelho} gives Distrito=Distrito and
    // Concelho=Codigo, so a municipality counts as used only where its district and code appear in
    // the same row.
    QList<Match> matches;
    for (int i = 0; i < levels.size(); ++i)
        matches << Match{levels[i], i + 1 == levels.size() ? QStringLiteral("Codigo") : levels[i]};
    return matches;
}

TableDef base(const char *table, const char *caption, const char *forms, int width)
{
    // All names derive from `forms`: "Faltas" gives frmTabFaltas, frmTabFaltasIns, mnuTabFaltas
    // and mnuImpTabFaltas. The caption is read as UTF-8 for its accents and the names as Latin-1.
    // Each table starts with the CodigoExport field, which later definitions append to, replace or
    // clear.
    TableDef d;
    d.table = QString::fromLatin1(table);
    d.caption = QString::fromUtf8(caption);
    d.listForm = QStringLiteral("frmTab") + QString::fromLatin1(forms);
    d.recordForm = d.listForm + QStringLiteral("Ins");
    d.menuName = QStringLiteral("mnuTab") + QString::fromLatin1(forms);
    d.printMenu = QStringLiteral("mnuImpTab") + QString::fromLatin1(forms);
    d.codeWidth = width;
    d.fields = {text("CodigoExport", "Código Export.")};
    return d;
}

// Built on first use, which may come while static objects are still being made (the menu
// registrations): only literals and locals here, no objects of namespace scope.
QList<TableDef> build()
{
    const QString kConcelhos = QStringLiteral(" é Utilizado na Tabela de Concelhos!");
    const QString kFreguesias = QStringLiteral(" é Utilizado na Tabela de Freguesias!");
    const QString kCalendario = QStringLiteral(" é Utilizado na Tabela de Calendário!");
    const QString kEstabelecimentos = QStringLiteral(" é Utilizado na Tabela de Estabelecimentos!");
    const QString kTiposHorarios = QStringLiteral(" é Utilizado na Tabela de Tipos de Horários!");
    const QString kMovimentos = QStringLiteral(" é Utilizado nos Movimentos!");
    const QString kExcepcoes = QStringLiteral(" é Utilizado nas Excepções!");
    const QString kEmpregados = QStringLiteral(" é Utilizado nos Empregados!");
    const QString kTabelaEmpregados = QStringLiteral(" é Utilizado na Tabela de Empregados!");
    const QString distrito = QStringLiteral("Distrito");
    const QString concelho = QStringLiteral("Concelho");
    const QString freguesia = QStringLiteral("Freguesia");
    QList<TableDef> all;

    // One TableDef is reused. Each base() call assigns a fresh value to d, so nothing set for the
    // previous table carries over, and `all << d` stores a copy.
    TableDef d = base("Distritos", "Distritos", "Distritos", 2);
    d.usage = {usedBy("Concelhos", "Distrito", kConcelhos), usedBy("Freguesias", "Distrito", kFreguesias),
               usedBy("Calendario", "Distrito", kCalendario),
               usedBy("Estabelecimentos", "Distrito", kEstabelecimentos)};
    all << d;

    d = base("Concelhos", "Concelhos", "Concelhos", 2);
    d.parents = {distrito};
    // Lookups pair with parents by position, so both lists must keep the same order and length.
    d.parentLookups = {QStringLiteral("Distritos")};
    // Built once and shared by the three checks below, each of which needs the district and the
    // municipality code together.
    const QList<Match> municipality = path({distrito, concelho});
    d.usage = {{QStringLiteral("Freguesias"), {municipality}, kFreguesias},
               {QStringLiteral("Calendario"), {municipality}, kCalendario},
               {QStringLiteral("Estabelecimentos"), {municipality}, kEstabelecimentos}};
    all << d;

    d = base("Freguesias", "Freguesias", "Freguesias", 2);
    d.parents = {distrito, concelho};
    d.parentLookups = {QStringLiteral("Distritos"), QStringLiteral("Concelhos")};
    // Holidays are kept per district and municipality, never per parish: only the
    // establishments can refer to a parish.
    d.usage = {{QStringLiteral("Estabelecimentos"), {path({distrito, concelho, freguesia})},
                kEstabelecimentos}};
    all << d;

    d = base("Estabelecimentos", "Estabelecimentos", "Estabelecimentos", 4);
    // Each code lookup is narrowed by the parent columns on the same record: the municipality by
    // district, and the parish by district and municipality.
    d.fields << text("Morada", "Morada") << text("Localidade", "Localidade")
             << code("Distrito", "Distrito", "Distritos")
             << code("Concelho", "Concelho", "Concelhos", {distrito})
             << code("Freguesia", "Freguesia", "Freguesias", {distrito, concelho})
             << text("Telefone", "Telefone") << text("Fax", "Fax")
             << memo("Observacoes", "Observações");
    d.usage = {usedBy("Excepcoes", "Estabelecimento", kExcepcoes),
               usedBy("Empregados", "Estabelecimento", kEmpregados)};
    all << d;

    d = base("Departamentos", "Departamentos", "Departamentos", 2);
    d.fields << memo("Observacoes", "Observações");
    d.usage = {usedBy("Excepcoes", "Departamento", kExcepcoes),
               usedBy("Empregados", "Departamento", kEmpregados)};
    all << d;

    d = base("Seccoes", "Secções", "Seccoes", 4);
    d.fields << memo("Observacoes", "Observações");
    d.usage = {usedBy("Excepcoes", "Seccao", kExcepcoes), usedBy("Empregados", "Seccao", kEmpregados)};
    all << d;

    d = base("Faltas", "Faltas", "Faltas", 2);
    // Pago and Justificada hold "S"/"N", the form the payroll exchange writes and reads.
    d.fields << option("Unidade", "Unidade", "D:Dias;H:Horas;M:Minutos;")
             << option("Pago", "Paga", "S:Sim;N:Não;")
             << option("Justificada", "Justificada", "N:Não;S:Sim;")
             << option("TipoDias", "Tipo de Dias", "1:Dias Seguidos;2:Dias Úteis;")
             << check("RPServicoEfectivo", "Conta como Serviço Efectivo")
             << check("RPDescontaBonus", "Desconta no Bónus")
             << check("RPIgnorada", "Ignorada no Processamento")
             << check("RPFerias", "Férias");
    // The check starts with no alternatives. The loop adds one single-column alternative per
    // column, so a schedule type that names the absence in any of the five columns blocks its
    // deletion.
    UsageCheck schedules{QStringLiteral("TiposHorarios"), {}, kTiposHorarios};
    for (const char *column :
         {"FaltaAtraso", "FaltaPeriodo", "FaltaDia", "FaltaAusenciasExtra", "FaltaDesgasteBonus"})
        schedules.alternatives << QList<Match>{{QString::fromLatin1(column), QStringLiteral("Codigo")}};
    d.usage = {schedules, usedBy("MovIntegra", "Falta_Codigo", kMovimentos),
               usedBy("Excepcoes", "FaltaUsar", kExcepcoes)};
    all << d;

    // With no usage checks, no row of another table blocks deleting a justification.
    d = base("Justifica", "Justificações", "Justifica", 3);
    d.fields << memo("Observacoes", "Observações");
    all << d;

    // Layouts of employee import files: the field list is edited by their own record screen.
    d = base("TemplatesImportacao", "Modelos de Importação", "TemplatesImpEmpregados", 2);
    d.menuName = QStringLiteral("mnuTabTemplateImport");
    d.printMenu.clear();
    // Assigned rather than appended, which drops the CodigoExport field that base() put first.
    d.fields = {option("TipoFicheiro", "Tipo de Ficheiro", "T:Ficheiro de Texto;E:Livro Excel;"),
                option("SeparadorRegisto", "Separador de Registo",
                       "13:CR(Enter);10:LF(Quebra Linha);10+13:CR/LF;O:Outro;"),
                text("SeparadorRegistoOutro", "Outro Separador de Registo"),
                option("SeparadorCampo", "Separador de Campo", "tab:TAB;O:Outro;"),
                text("SeparadorCampoOutro", "Outro Separador de Campo"),
                text("DelimitadorCampo", "Delimitador de Texto"),
                makeField("ComprimentoRegisto", "Comprimento do Registo", FieldKind::Integer),
                makeField("LinhaInicial", "Linha Inicial", FieldKind::Integer)};
    all << d;

    // Text export layouts, kept from the export menu; their editor is a screen of the payroll.
    d = base("ConfiguraExportTXT", "Configuração de Exportação de Texto", "", 2);
    d.listForm = QStringLiteral("frmConfiguraExportTXT");
    d.recordForm = QStringLiteral("frmConfiguraExportTXTIns");
    d.menuName = QStringLiteral("mnuConfiguraExportTXT");
    d.printMenu.clear();
    d.fields.clear();
    all << d;

    // Shift templates: periods and working days are edited by their own record screen.
    d = base("TemplatesTurnos", "Regras de Turnos", "TemplatesTurnos", 4);
    d.fields.clear();
    all << d;

    d = base("Calendario", "Calendário", "Calendario", 0);
    // Calendario and Excepcoes have no code column. save() therefore skips the duplicate-code
    // check, labels show the description alone, and the list comes from a registered loader with
    // its own headers, one print width per header.
    d.codeColumn.clear();
    d.fields.clear();
    d.listHeaders = {QStringLiteral("Descrição"), QStringLiteral("Ano"), QStringLiteral("Mês"),
                     QStringLiteral("Dia"), QStringLiteral("Distrito"), QStringLiteral("Concelho")};
    d.listLoader = registeredListLoader(d.table);
    d.printWidths = {60, 15, 12, 12, 45, 45};
    all << d;

    d = base("TiposHorarios", "Tipos de Horários", "TiposHorarios", 4);
    d.fields.clear();
    // A schedule type spans several rows that share its code, so remove() deletes by code, not by
    // NumRegisto.
    d.deleteByCode = true;
    d.usage = {usedBy("MovHorario", "TipoHorario", kMovimentos),
               usedBy("Empregados", "TipoHorario", kTabelaEmpregados)};
    d.listLoader = registeredListLoader(d.table);
    all << d;

    d = base("Empregados", "Empregados", "Empregados", 5);
    // For employees the description column and its header become Nome, so the standard headers
    // read Código, Nome.
    d.descColumn = QStringLiteral("Nome");
    d.descLabel = QStringLiteral("Nome");
    d.fields.clear();
    d.usage = {usedBy("MovHorario", "Empregado", kMovimentos),
               usedBy("MovIntegra", "Empregado", kMovimentos),
               usedBy("Excepcoes", "Empregado", kExcepcoes)};
    all << d;

    d = base("Excepcoes", "Excepções ao Horário", "Excepcoes", 0);
    d.codeColumn.clear();
    d.fields.clear();
    d.listHeaders = {QStringLiteral("Data"),          QStringLiteral("Data Final"),
                     QStringLiteral("Hora Ini."),     QStringLiteral("Hora Fim"),
                     QStringLiteral("Empregado"),     QStringLiteral("Descrição"),
                     QStringLiteral("Estabelecimento"), QStringLiteral("Departamento"),
                     QStringLiteral("Secção"),        QStringLiteral("Falta a Usar")};
    d.listLoader = registeredListLoader(d.table);
    d.deleteManyQuestion = QStringLiteral("Seleccionou Vários Registos\nTem a Certeza que quer eliminar?");
    d.accessDenied = QStringLiteral("Acesso Negado !");
    d.printWidths = {20, 20, 12, 12, 40, 40, 35, 35, 35, 35};
    all << d;

    return all;
}

} // namespace

void registerListLoader(const QString &table, ListLoader loader)
{
    // insert() replaces any loader already held for that name. The key is compared
    // case-sensitively, so it must be spelt as in the definition's table, such as Calendario.
    listLoaders().insert(table, std::move(loader));
}

const QList<TableDef> &definitions()
{
    // The list is built once, on the first call, and never changes afterwards, so pointers
    // returned by definition() stay valid for the rest of the program.
    static const QList<TableDef> all = build();
    return all;
}

FieldDef makeField(const char *column, const char *label, FieldKind kind, const char *lookupOrOptions)
{
    FieldDef f;
    f.column = QString::fromLatin1(column);
    f.label = QString::fromUtf8(label);
    f.kind = kind;
    // The last argument is used only for Code (as the lookup, read as Latin-1) and Option (as the
    // option list, read as UTF-8). For other kinds, or a null pointer, it is ignored.
    if (lookupOrOptions && kind == FieldKind::Code)
        f.lookup = QString::fromLatin1(lookupOrOptions);
    else if (lookupOrOptions && kind == FieldKind::Option)
        f.options = QString::fromUtf8(lookupOrOptions);
    return f;
}

QStringList listHeaders(const TableDef &def)
{
    // Without explicit headers, the standard list shows the parents, then Código, then the
    // description label, in the same column order loadList reads. For Concelhos that is Distrito,
    // Código, Descrição.
    if (!def.listHeaders.isEmpty())
        return def.listHeaders;
    QStringList headers = def.parents;
    headers << QStringLiteral("Código") << def.descLabel;
    return headers;
}

const TableDef *definition(const QString &tableOrForm)
{
    // The table name, list form and record form are compared case-insensitively. The first
    // definition matching any of them is returned, as a pointer into the static list.
    for (const TableDef &d : definitions()) {
        if (d.table.compare(tableOrForm, Qt::CaseInsensitive) == 0
            || d.listForm.compare(tableOrForm, Qt::CaseInsensitive) == 0
            || d.recordForm.compare(tableOrForm, Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

} // namespace Zv::Tables
