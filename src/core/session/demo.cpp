/*
 * Builds the demonstration company: a new company database holding reference tables, schedule
 * types, layouts, shift templates, generated employees, and weeks of their punches and access
 * records. create takes a lock, builds the database into a staging copy through fill, and only at
 * the end publishes it and enrols the company. A killed load therefore leaves no company or a
 * whole one. Every generated value comes from Random seeded with options.seed, and shift templates
 * and access records draw from generators of their own. Punches go through PunchWriter, which
 * packs each into fixed-width text that SQL expands against temporary lookup tables.
 */
#include "session/demo.h"

#include "base/attendancecodes.h"
#include "db/catalog.h"
#include "db/companies.h"
#include "db/csql.h"
#include "db/databases.h"
#include "db/procedures_movintegra.h"
#include "db/schema.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "payroll/exportlayout.h"
#include "schedules/holidays.h"
#include "schedules/shifttemplate.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "tables/employees.h"
#include "tables/importlayout.h"
#include "tables/lookups.h"
#include "users/passwordcipher.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <array>
#include <random>

namespace Zv::Demo {

namespace {

// Punches are staged this many rows to a statement, and written and committed every
// kCommitRows rows.
constexpr int kRowsPerInsert = 200;
// unwritten() is checked only between employees, so a transaction may hold more punches than this
// before fill commits it.
constexpr int kCommitRows = 100000;

// Wraps a 64-bit Mersenne Twister, so the same seed and the same order of calls give the same
// names, times and GUIDs.
class Random
{
public:
    explicit Random(quint64 seed) : m_engine(seed) {}
    // Both bounds are included: between(-12, 3) can return -12 and 3.
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_engine);
    }
    // True with probability p: never for p 0, always for p 1.
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_engine) < p; }
    template <typename T> const T &pick(const QList<T> &list)
    {
        // The list must not be empty; each element is equally likely.
        return list.at(between(0, int(list.size()) - 1));
    }
    // A version-4 identifier in the program's GUID form, reproducible from the seed.
    QString guid()
    {
        // Two draws give the 128 bits. The third group's top nibble is forced to 4 and the top two
        // bits of the fourth group to binary 10, the version-4 and variant markers.
        const quint64 a = m_engine(), b = m_engine();
        const QUuid uuid(uint(a >> 32), ushort(a >> 16), ushort((a & 0x0FFF) | 0x4000),
                         uchar(((b >> 56) & 0x3F) | 0x80), uchar(b >> 48), uchar(b >> 40),
                         uchar(b >> 32), uchar(b >> 24), uchar(b >> 16), uchar(b >> 8), uchar(b));
        // Braced and upper-case, 38 characters, which is the width PunchWriter reserves for a
        // GUID.
        return uuid.toString(QUuid::WithBraces).toUpper();
    }

private:
    std::mt19937_64 m_engine;
};

// Minutes past midnight as hh:mm, so 545 gives 09:05; values of 1440 or more are not wrapped here,
// so 1500 gives 25:00.
QString minuteText(int minutes)
{
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString dayText(const QDate &date)
{
    // The ISO day text the demo writes to every date column, always 10 characters as PunchWriter's
    // records need.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The table whose code a column holds, besides each table's own Codigo.
const QHash<QString, QString> &codeColumns()
{
    // A column missing from this map and not named Codigo is not treated as a code, so Inserter
    // binds it unpadded.
    static const QHash<QString, QString> columns = {{"Distrito", "Distritos"},
                                                    {"Concelho", "Concelhos"},
                                                    {"Freguesia", "Freguesias"},
                                                    {"Estabelecimento", "Estabelecimentos"},
                                                    {"ParaEstabelecimento", "Estabelecimentos"},
                                                    {"Departamento", "Departamentos"},
                                                    {"ParaDepartamento", "Departamentos"},
                                                    {"Seccao", "Seccoes"},
                                                    {"ParaSeccao", "Seccoes"},
                                                    {"TipoHorario", "TiposHorarios"},
                                                    {"FaltaAtraso", "Faltas"},
                                                    {"FaltaPeriodo", "Faltas"},
                                                    {"FaltaDia", "Faltas"},
                                                    {"FaltaDesgasteBonus", "Faltas"},
                                                    {"FaltaAusenciasExtra", "Faltas"},
                                                    {"FaltaUsar", "Faltas"},
                                                    {"Empregado", "Empregados"},
                                                    {"ParaEmpregado", "Empregados"},
                                                    {"De", "Empregados"}};
    return columns;
}

// Inserts rows into a table through one prepared statement. Codes are written in the form the
// record screens write them (their lookup's width and padding), so the screens find the demo's
// own codes.
class Inserter
{
public:
    Inserter(const QSqlDatabase &db, const QString &table, const QStringList &columns) : m_query(db)
    {
        // The statement text is built from placeholder values only; the real values are bound row
        // by row in add.
        m_sql = Sql::insertSql(table, columns, QVariantList(columns.size())).sql;
        if (!m_query.prepare(m_sql))
            Sql::raise(m_query.lastError(), m_sql);
        // One width per column, in column order. A Codigo column takes its own table's lookup, any
        // other column the lookup of the table this map names, and -1 means the value is bound as
        // given.
        for (const QString &column : columns) {
            const Tables::LookupDef *def = Tables::lookupDef(
                column == QLatin1String("Codigo") ? table : codeColumns().value(column));
            m_codeWidths << (def ? def->codeWidth : -1);
        }
    }
    void add(const QVariantList &values)
    {
        // Values are bound by position, so each row must list them in the order of the columns
        // given to the constructor.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = values.at(i);
            const int width = m_codeWidths.at(i);
            const bool code = width >= 0 && !value.toString().isEmpty(); // an empty code stays ''
            // A code column's text goes through normaliseCode with its lookup's width, so a demo
            // code matches what the record screens store for the same entry.
            m_query.bindValue(i, code ? QVariant(Tables::normaliseCode(value.toString(), width))
                                      : value);
        }
        // A failing row raises the database error with the statement text; no row is skipped.
        if (!m_query.exec())
            Sql::raise(m_query.lastError(), m_sql);
    }

private:
    QSqlQuery m_query;
    QString m_sql;
    QList<int> m_codeWidths; // -1: not a code
};

// One period of a schedule type on one weekday; weekly and exception periods share this shape and
// are told apart only by the list that holds them.
struct Period
{
    int id;      // number of the period in the staging of punches
    int weekday; // 1 = Sunday
    int order;
    int start, end; // minutes of the day; end < start crosses midnight
    QString description;
    int lateness, interval;
};

struct ScheduleType
{
    QString code, description;
    QList<Period> weekly;
    QList<Period> exceptions; // valid from exceptionFrom to exceptionTo
    QDate exceptionFrom, exceptionTo;
    bool flexible = false;
    // Index 0 is unused; indexes 1 to 7 run Sunday to Saturday like Period::weekday, and only the
    // flexible type fills them.
    std::array<double, 8> expected{}; // by weekday, 1 = Sunday
    QVariantMap settings;             // further columns of every row

    ScheduleType(const QString &c, const QString &d) : code(c), description(d) {}
};

// The same period on Monday to Friday, weekdays 2 to 6 in the Sunday-first numbering; ids stay 0
// until scheduleTypes numbers them.
QList<Period> weekdays(int start, int end, const QString &description, int lateness, int interval,
                       int order)
{
    QList<Period> periods;
    for (int weekday = 2; weekday <= 6; ++weekday)
        periods << Period{0, weekday, order, start, end, description, lateness, interval};
    return periods;
}

QList<ScheduleType> scheduleTypes(const QDate &from, const QDate &to)
{
    // Settings every type gets unless its own map already holds the key; with() copies them in
    // without overriding.
    const QVariantMap common{{"FaltaAtraso", "03"}, {"FaltaPeriodo", "02"}, {"FaltaDia", "02"},
                             {"TempoMinMarca", 2},  {"AccaoInvalido", 0},   {"ToleranciaSaida", 1}};
    auto with = [&](QVariantMap extra) {
        for (auto it = common.cbegin(); it != common.cend(); ++it)
            if (!extra.contains(it.key()))
                extra.insert(it.key(), it.value());
        return extra;
    };
    QList<ScheduleType> types;

    ScheduleType day{"D1", "Horário Diurno"};
    day.weekly = weekdays(9 * 60, 13 * 60, "Manhã", 10, 0, 1) +
                 weekdays(14 * 60, 18 * 60, "Tarde", 10, 0, 2);
    day.settings = with({{"Bonus", 1},
                         {"BonusNumHorasMes", 8},
                         {"BonusNaoPodeTerFaltas", 0},
                         {"BonusAcumula", 1},
                         {"FaltaDesgasteBonus", "03"},
                         {"HorasExContaBalanco", 1}});
    types << day;

    ScheduleType night{"N1", "Horário Nocturno"};
    // An end of 06:00 before a start of 22:00 marks a night period that ends on the next day.
    night.weekly = weekdays(22 * 60, 6 * 60, "Noite", 15, 0, 1);
    night.settings = with({{"IntervaloMinPeriodos", 0}});
    types << night;

    ScheduleType flexible{"F1", "Horário Flexível"};
    flexible.flexible = true;
    flexible.weekly = weekdays(7 * 60, 20 * 60, "Período Flexível", 0, 60, 1);
    // Sunday first: 8 hours Monday to Thursday, 7 on Friday, none at the weekend.
    flexible.expected = {0, 0, 8, 8, 8, 8, 7, 0};
    flexible.settings = with({{"HorarioFlexivel", 1},
                              {"CumpreHorario", 0},
                              {"CumpreHorasDia", 1},
                              {"CumpreHorasSemana", 1},
                              {"CumpreHorasMes", 0},
                              {"UsaHorasEsperadas", 1},
                              {"DefSemana", 0},
                              {"JustificaAusenciasExtra", 1},
                              {"FaltaAusenciasExtra", "02"}});
    types << flexible;

    // Summer hours, one continuous period, for the last two weeks with punches.
    ScheduleType summer{"D2", "Horário Diurno com Verão"};
    // A copy of the day type's periods; the loop below gives them ids of their own, apart from
    // D1's.
    summer.weekly = day.weekly;
    summer.exceptionTo = to;
    // Fourteen days up to to, inclusive, cut at from when the whole range is shorter.
    summer.exceptionFrom = qMax(from, to.addDays(-13));
    summer.exceptions = weekdays(8 * 60, 14 * 60, "Horário de Verão", 5, 0, 1);
    summer.settings = with({});
    types << summer;

    // Ids run over all types in order, weekly periods then exception periods: D1 gets 1 to 10, N1
    // 11 to 15, F1 16 to 20, D2 21 to 30 and its summer periods 31 to 35. They key the
    // DemoPeriodos rows and must fit PunchWriter's four-digit field.
    int id = 0;
    for (ScheduleType &type : types) {
        for (Period &p : type.weekly)
            p.id = ++id;
        for (Period &p : type.exceptions)
            p.id = ++id;
    }
    return types;
}

QList<Period> periodsOn(const ScheduleType &type, const QDate &date, bool *exception)
{
    // Qt numbers Monday 1 to Sunday 7; this maps Monday to 2 and Sunday to 1, the numbering the
    // periods use.
    const int weekday = date.dayOfWeek() % 7 + 1;
    // A date inside the exception window uses only the exception periods, even on weekdays they do
    // not cover.
    const bool inException =
        !type.exceptions.isEmpty() && date >= type.exceptionFrom && date <= type.exceptionTo;
    *exception = inException;
    QList<Period> periods;
    for (const Period &p : inException ? type.exceptions : type.weekly)
        if (p.weekday == weekday)
            periods << p;
    return periods;
}

void insertReferenceTables(const QSqlDatabase &db, const QString &login, const QString &now,
                           int firstYear, int lastYear, Random &random)
{
    // Every reference row also gets DataSys and the login, and a GUID drawn from random when the
    // catalog lists a GUID column for the table. The table must exist in the company catalog.
    auto rows = [&](const QString &table, QStringList columns, const QList<QVariantList> &values) {
        const bool guid =
            Catalog::table(Catalog::DbKind::Company, table)->hasColumn(QStringLiteral("GUID"));
        columns << QStringLiteral("DataSys") << QStringLiteral("Utilizador");
        if (guid)
            columns << QStringLiteral("GUID");
        Inserter insert(db, table, columns);
        for (QVariantList row : values) {
            row << now << login;
            if (guid)
                row << random.guid();
            insert.add(row);
        }
    };
    rows("Distritos", {"Codigo", "CodigoExport", "Descricao"},
         {{"11", "11", "Lisboa"}, {"13", "13", "Porto"}, {"06", "06", "Coimbra"}});
    // Councils and parishes carry the codes of the district and council they belong to: Alvalade
    // is district 11, council 06.
    rows("Concelhos", {"Distrito", "Codigo", "CodigoExport", "Descricao"},
         {{"11", "06", "1106", "Lisboa"},
          {"11", "10", "1110", "Oeiras"},
          {"13", "12", "1312", "Porto"},
          {"13", "08", "1308", "Matosinhos"},
          {"06", "03", "0603", "Coimbra"}});
    rows("Freguesias", {"Distrito", "Concelho", "Codigo", "CodigoExport", "Descricao"},
         {{"11", "06", "01", "110601", "Alvalade"},
          {"11", "06", "02", "110602", "Areeiro"},
          {"13", "12", "01", "131201", "Bonfim"},
          {"06", "03", "01", "060301", "Santa Clara"}});
    rows("Estabelecimentos",
         {"Codigo", "CodigoExport", "Descricao", "Morada", "Localidade", "Distrito", "Concelho",
          "Freguesia", "Telefone", "Fax", "Observacoes"},
         {{"01", "SEDE", "Sede - Lisboa", "Avenida da República, 50", "Lisboa", "11", "06", "01",
           "213000000", "213000001", ""},
          {"02", "PORTO", "Armazém do Porto", "Rua do Bonfim, 120", "Porto", "13", "12", "01",
           "223000000", "", ""},
          {"03", "COIMBRA", "Loja de Coimbra", "Rua Ferreira Borges, 15", "Coimbra", "06", "03",
           "01", "239000000", "", ""}});
    rows("Departamentos", {"Codigo", "CodigoExport", "Descricao", "Observacoes"},
         {{"01", "ADM", "Administração", ""},
          {"02", "PRD", "Produção", ""},
          {"03", "LOG", "Logística", ""},
          {"04", "COM", "Comercial", ""}});
    rows("Seccoes", {"Codigo", "CodigoExport", "Descricao", "Observacoes"},
         {{"0001", "CONT", "Contabilidade", ""},
          {"0002", "RH", "Recursos Humanos", ""},
          {"0003", "MONT", "Montagem", ""},
          {"0004", "EXP", "Expedição", ""},
          {"0005", "VEND", "Vendas", ""}});
    rows("Faltas",
         {"Codigo", "CodigoExport", "Descricao", "Unidade", "Pago", "Justificada", "TipoDias",
          "RPServicoEfectivo", "RPDescontaBonus", "RPIgnorada", "RPFerias"},
         {{"01", "F01", "Doença", "D", "N", "S", 1, 0, 1, 0, 0},
          {"02", "F02", "Falta Injustificada", "D", "N", "N", 2, 0, 1, 0, 0},
          {"03", "F03", "Atraso", "M", "N", "N", 2, 0, 1, 0, 0},
          {"04", "F04", "Formação Profissional", "H", "S", "S", 2, 1, 0, 0, 0},
          {"05", "F05", "Férias", "D", "S", "S", 2, 1, 0, 0, 1},
          {"06", "F06", "Consulta Médica", "H", "S", "S", 2, 0, 0, 0, 0},
          {"07", "F07", "Licença Parental", "D", "S", "S", 1, 1, 0, 0, 0}});
    rows("Justifica", {"Codigo", "CodigoExport", "Descricao", "Observacoes"},
         {{"001", "J1", "Esquecimento do Cartão", ""},
          {"002", "J2", "Serviço Externo", ""},
          {"003", "J3", "Avaria do Terminal", ""},
          {"004", "J4", "Consulta Médica", ""}});

    // Fixed national holidays (every year) and Lisbon's municipal holiday.
    QList<QVariantList> holidays;
    const QList<std::tuple<int, int, const char *>> national = {
        {1, 1, "Ano Novo"},
        {4, 25, "Dia da Liberdade"},
        {5, 1, "Dia do Trabalhador"},
        {6, 10, "Dia de Portugal"},
        {8, 15, "Assunção de Nossa Senhora"},
        {10, 5, "Implantação da República"},
        {11, 1, "Dia de Todos os Santos"},
        {12, 1, "Restauração da Independência"},
        {12, 8, "Imaculada Conceição"},
        {12, 25, "Natal"}};
    // Fixed holidays are stored with year 0 and an empty district and council, so they hold every
    // year across the whole country.
    for (const auto &[month, day, name] : national)
        holidays << QVariantList{0, month, day, QString::fromUtf8(name), "", ""};
    // The municipal holiday carries district 11 and council 06, so it only applies there.
    holidays << QVariantList{0, 6, 13, "Santo António", "11", "06"};
    // The movable national holidays, as rows of each year the demo covers.
    for (int year = firstYear; year <= lastYear; ++year) {
        // Good Friday falls two days before Easter and Corpus Christi sixty days after, so both
        // are stored as one row per year from firstYear to lastYear.
        const QDate easter = Schedules::easterSunday(year);
        for (const auto &[date, name] : {std::pair{easter.addDays(-2), "Sexta-feira Santa"},
                                         std::pair{easter.addDays(60), "Corpo de Deus"}})
            holidays << QVariantList{year, date.month(), date.day(), QString::fromUtf8(name), "",
                                     ""};
    }
    rows("Calendario", {"Ano", "Mes", "Dia", "Descricao", "Distrito", "Concelho"}, holidays);
}

// Employee import layouts: delimited text "01", fixed-width text "02" and workbook "03".
// Text export layouts: the month's punches as entry/exit pairs in a ";" file, and the month's
// movements in fixed-width records.
void insertExportLayouts(const QSqlDatabase &db, const QString &login)
{
    using Payroll::LayoutField;
    // Builds one export field from table, column, width and type code, with an optional fixed text
    // that defaults to empty.
    const auto f = [](const char *table, const char *column, int width, const char *type, const char *text = "") {
        return LayoutField{QString::fromLatin1(table), QString::fromLatin1(column), width, QString::fromUtf8(text),
                           QString::fromLatin1(type)};
    };
    Payroll::ExportLayout punches;
    punches.codigo = QStringLiteral("01");
    punches.descricao = QStringLiteral("Marcações do mês (entrada/saída)");
    punches.tipoExport = int(Payroll::ExportSource::Punches);
    punches.horarioRegAgrup = 1;
    punches.tipoFicheiro = int(Payroll::FileKind::Delimited);
    punches.fieldSep = 100;
    punches.fieldSepOutro = QStringLiteral(";");
    punches.recSep = 2;
    punches.dataFormato = QStringLiteral("DD-MM-AAAA");
    punches.dataSeparador = QStringLiteral("/");
    punches.horaFormato = QStringLiteral("HH:mm");
    punches.horaSeparador = QStringLiteral(":");
    punches.campos = {f("Empregados", "Codigo", 5, "T"), f("Empregados", "CodigoExport", 10, "T"),
                      f("Empregados", "Nome", 40, "T"), f("Estabelecimentos", "EstabelecimentoCodExport", 4, "T"),
                      f("MovHorario", "Data", 10, "D"), f("MovHorario", "horaentrada", 5, "H"),
                      f("MovHorario", "horasaida", 5, "H"), f("MovHorario", "DescPeriodo", 30, "T")};
    Payroll::ExportLayout movements;
    movements.codigo = QStringLiteral("02");
    movements.descricao = QStringLiteral("Movimentos do mês (largura fixa)");
    movements.tipoExport = int(Payroll::ExportSource::Movements);
    movements.tipoFicheiro = int(Payroll::FileKind::Fixed);
    movements.charVazio = QStringLiteral(" ");
    movements.recSep = 2;
    movements.dataFormato = QStringLiteral("AAAAMMDD");
    movements.horaFormato = QStringLiteral("HHmm");
    movements.valDecSep = QStringLiteral(",");
    movements.campos = {f("Empregados", "CodigoExport", 10, "T"), f("MovIntegra", "TipoRegisto", 1, "T"),
                        f("Faltas", "FaltaCodExport", 4, "T"), f("MovIntegra", "DataIni", 8, "D"),
                        f("MovIntegra", "DataFim", 8, "D"), f("MovIntegra", "HoraIni", 4, "H"),
                        f("MovIntegra", "HoraFim", 4, "H"), f("Empregados", "NumHorasTrabDia", 6, "V")};
    // Only the movements layout carries a header text.
    movements.header = QStringLiteral("ZELVORANTA MOVIMENTOS");
    for (const Payroll::ExportLayout &layout : {punches, movements}) {
        const QVariantMap values = layout.toValues();
        // The columns are the layout's value keys plus Utilizador, and values() follows keys()
        // order, so each value lands in its column.
        Inserter insert(db, QStringLiteral("ConfiguraExportTXT"), values.keys() + QStringList{QStringLiteral("Utilizador")});
        insert.add(values.values() + QVariantList{login});
    }
}

void insertImportLayouts(const QSqlDatabase &db, const QString &login, const QString &now)
{
    // Starts from every importable field and switches on only the listed ones, with their position
    // and width; a listed name that matches no field changes nothing.
    auto fields = [](const QList<std::tuple<const char *, int, int>> &active) {
        QList<Tables::ImportField> list = Tables::importableFields();
        for (const auto &[column, position, width] : active)
            for (Tables::ImportField &f : list)
                if (f.campo == QLatin1String(column)) {
                    f.active = true;
                    f.posicao = position;
                    f.comprimento = width;
                }
        return Tables::fieldsToXml(list);
    };
    // Delimited files place fields by their number, so all widths stay 0.
    const QString delimited = fields({{"Codigo", 1, 0}, {"Nome", 2, 0}, {"Estabelecimento", 3, 0},
                                      {"Departamento", 4, 0}, {"Seccao", 5, 0}, {"TipoHorario", 6, 0},
                                      {"DataNasce", 7, 0}, {"AdmiEmpresa", 8, 0}, {"NacRF2", 9, 0}});
    // Fixed-width positions chain: Codigo 1 to 5, Nome 6 to 45, DataNasce 46 to 55,
    // Estabelecimento 56 to 59, inside the 60-character record given below.
    const QString fixed = fields({{"Codigo", 1, 5}, {"Nome", 6, 40}, {"DataNasce", 46, 10}, {"Estabelecimento", 56, 4}});
    Inserter insert(db, QStringLiteral("TemplatesImportacao"),
                    {"Codigo", "Descricao", "Definicao", "TipoFicheiro", "SeparadorRegisto",
                     "SeparadorRegistoOutro", "SeparadorCampo", "SeparadorCampoOutro", "ComprimentoRegisto",
                     "DelimitadorCampo", "LinhaInicial", "DataSys", "Utilizador"});
    insert.add({"01", "Texto delimitado por ;", delimited, "T", "10", "", "O", ";", 0, "\"", 2, now, login});
    insert.add({"02", "Texto de largura fixa", fixed, "T", "10", "", "", "", 60, "", 1, now, login});
    insert.add({"03", "Livro Excel", delimited, "E", "", "", "", "", 0, "", 2, now, login});
}

// Where punches come from (DemoOrigens): origin code, terminal number and the name of the
// terminal or of the workstation that registered them.
struct Origin
{
    PunchOrigin proveniencia;
    int terminal;
    const char *name;
};
// Indexes into kOrigins in the same order; they are also the DemoOrigens ids and the one-digit
// origin of a punch record.
enum OriginId { ManualAtHr, ClockLisboa, ClockPorto, ClockCoimbra, FingerprintPorto, CardPorto };
// The virtual clocks have terminal 0, and the Porto fingerprint and card origins share terminal 1.
const std::array<Origin, 6> kOrigins = {{{PunchOrigin::Manual, 0, "RH-SEDE"},
                                         {PunchOrigin::VirtualClock, 0, "RECEPCAO-SEDE"},
                                         {PunchOrigin::VirtualClock, 0, "ARMAZEM-PORTO"},
                                         {PunchOrigin::VirtualClock, 0, "LOJA-COIMBRA"},
                                         {PunchOrigin::Fingerprint, 1, "TERMINAL-PORTO"},
                                         {PunchOrigin::RfCard, 1, "TERMINAL-PORTO"}}};

struct Employee
{
    QString code, name, establishment, type;
    QDate admitted, left;
    QDate leaveFrom, leaveTo; // whole days of vacation, without punches
    // Only employee 1 sets this: its first entry is forced.
    bool forcesFirstPunch = false;
    OriginId origin = ClockLisboa;       // where the employee punches
    OriginId forcedOrigin = ClockLisboa; // the virtual clock of the site (forced punches)
};

// A NIF the employee record accepts: eight drawn digits and their check digit.
QString validNifFrom(int firstEight)
{
    // The check digit is appended to the eight drawn digits, giving nine digits that the record's
    // NIF check accepts.
    const QString digits = QString::number(firstEight);
    return digits + QString::number(Tables::nifCheckDigit(digits));
}

QList<Employee> insertEmployees(const QSqlDatabase &db, const Options &options, const QDate &from,
                                const QDate &to, const QString &login, const QString &now,
                                Random &random)
{
    static const QList<QString> men = {"João", "José",  "António", "Francisco", "Manuel", "Pedro",
                                       "Rui",  "Tiago", "Miguel",  "Luís",      "Carlos", "Paulo"};
    static const QList<QString> women = {"Maria",    "Ana",    "Joana",  "Sofia",
                                         "Catarina", "Inês",   "Rita",   "Marta",
                                         "Beatriz",  "Helena", "Teresa", "Carla"};
    static const QList<QString> surnames = {
        "Silva",   "Santos",  "Ferreira",  "Pereira",   "Oliveira", "Costa",  "Rodrigues",
        "Martins", "Sousa",   "Fernandes", "Gonçalves", "Gomes",    "Lopes",  "Marques",
        "Almeida", "Ribeiro", "Pinto",     "Carvalho",  "Teixeira", "Moreira"};
    static const QList<QString> categories = {"Administrativo", "Operador", "Técnico",
                                              "Motorista",      "Vendedor", "Chefe de Secção",
                                              "Encarregado"};
    const QStringList columns = {"Codigo",
                                 "CodigoExport",
                                 "Nome",
                                 "DataNasce",
                                 "Sexo",
                                 "NumBi",
                                 "Morada",
                                 "Localidade",
                                 "CodPostal",
                                 "Telemovel",
                                 "Email",
                                 "Estabelecimento",
                                 "Departamento",
                                 "Seccao",
                                 "NIF",
                                 "Categoria",
                                 "NumDiasTrabMes",
                                 "NumHorasTrabSemana",
                                 "NumHorasTrabDia",
                                 "AdmiEmpresa",
                                 "SaidaEmpresa",
                                 "Observacoes",
                                 "TipoHorario",
                                 "PermiteHorasEx",
                                 "PerMinHorasEx",
                                 "HorasExSubTraNoc",
                                 "ControladoPresencas",
                                 "Ignorado",
                                 "Bloqueado",
                                 "Automatico",
                                 "PodeForcar",
                                 "PodeAlterarEntraSai",
                                 "PedePin",
                                 "Pin",
                                 "PodeAlterarPin",
                                 "PedeBio",
                                 "FPObrig",
                                 "Impressao1TemplateCount",
                                 "RecebeMensagens",
                                 "NaoSaiPainel",
                                 "MostraTotaisHoras",
                                 "MostraFoto",
                                 "PodePedirRecibo",
                                 "PodeVerRelatorio",
                                 "ControlaPcs",
                                 "ListaPCs",
                                 "NacTipoAut",
                                 "NacPrevilege",
                                 "UsaFotoNac5000",
                                 "ActiveRFID",
                                 "MifareRFID",
                                 "TQ_FIDModoAuth",
                                 "TQ_SyrisSecsSend",
                                 "TQ_SyrisSoBotao",
                                 "TQ_SyrisTempoMinMarca",
                                 "TQ_SyrisRSIMin",
                                 "TQ_SyrisLQIMin",
                                 "DataSys",
                                 "Utilizador",
                                 "GUID"};
    // One prepared statement serves every employee; Codigo and the site, department, section and
    // schedule-type columns are padded as codes wherever a lookup defines their width.
    Inserter insert(db, QStringLiteral("Empregados"), columns);
    QList<Employee> employees;
    const QString empty = QStringLiteral("");
    for (int i = 1; i <= options.employees; ++i) {
        Employee e;
        // Codes are the running number padded to five digits, so employee 7 is 00007.
        e.code = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        const bool woman = random.chance(0.5);
        // A given name for the drawn sex, then two surnames drawn independently, so both can be
        // the same.
        e.name = (woman ? random.pick(women) : random.pick(men)) + ' ' + random.pick(surnames) +
                 ' ' + random.pick(surnames);
        // By i modulo 10: remainders 0 to 5 go to site 01, 6 and 7 to 02, and 8 and 9 to 03, about
        // 60, 20 and 20 percent.
        const int site = i % 10;
        e.establishment = site < 6 ? "01" : site < 8 ? "02" : "03";
        const int kind = i % 20;
        // By i modulo 20: 12 in 20 employees get D1, 3 get N1, 3 get F1 and 2 get D2.
        e.type = kind < 12 ? "D1" : kind < 15 ? "N1" : kind < 18 ? "F1" : "D2";
        // Admission falls one to fifteen years, plus up to 364 days, before from, so everyone but
        // employee 25 is already working when the punches start.
        e.admitted = from.addYears(-random.between(1, 15)).addDays(-random.between(0, 364));
        if (i == 25 && options.employees >= 25) // joined while the punches run
            e.admitted = from.addDays(from.daysTo(to) / 2);
        if (i == 20) // left two weeks ago
            e.left = to.addDays(-14);
        e.forcesFirstPunch = i == 1;
        if (i == 4) {
            // On leave Monday to Friday of the first full week of last month, when punched.
            const QDate lastMonth = to.addDays(1).addMonths(-1); // the punches end yesterday
            // The first Monday of that month. The leave is kept only when the whole
            // Monday-to-Friday week lies between from and to; otherwise employee 4 has none.
            QDate monday(lastMonth.year(), lastMonth.month(), 1);
            while (monday.dayOfWeek() != Qt::Monday)
                monday = monday.addDays(1);
            if (monday >= from && monday.addDays(4) <= to) {
                e.leaveFrom = monday;
                e.leaveTo = monday.addDays(4);
            }
        }
        // At the head office and the shop the virtual clock; at the warehouse its terminal, by
        // fingerprint or card, forced punches at the warehouse office's clock.
        e.forcedOrigin = site < 6 ? ClockLisboa : site < 8 ? ClockPorto : ClockCoimbra;
        // Porto employees punch at the terminal, by card when i is a multiple of 3 and by
        // fingerprint otherwise: employee 6 uses the card and employee 7 the fingerprint.
        e.origin = site < 6 || site >= 8 ? e.forcedOrigin
                   : i % 3 == 0          ? CardPorto
                                         : FingerprintPorto;
        // Every seventh employee asks for a PIN, the last four characters of the code enciphered,
        // so employee 14's PIN is 0014.
        const bool pin = i % 7 == 0;
        // Departments follow the site, 01 or 04 at the head office and 02 or 03 elsewhere; each
        // department has its own section, and department 01 one of two.
        const QString department = e.establishment == "01"
                                       ? random.pick(QList<QString>{"01", "04"})
                                       : random.pick(QList<QString>{"02", "03"});
        const QString section = department == "01"   ? random.pick(QList<QString>{"0001", "0002"})
                                : department == "04" ? QStringLiteral("0005")
                                : department == "02" ? QStringLiteral("0003")
                                                     : QStringLiteral("0004");
        // Flexible employees work 7.8 hours a day and 39 a week, all others 8 and 40.
        const double hoursDay = e.type == "F1" ? 7.8 : 8;
        // Values follow the column list one for one. Birth days stop at 28 so every drawn month is
        // valid, and the flags vary with i, making employee 24 the only ignored one and 13 the
        // only blocked one.
        insert.add(
            {e.code,
             e.code,
             e.name,
             dayText(
                 QDate(random.between(1960, 2003), random.between(1, 12), random.between(1, 28))),
             woman ? "F" : "M",
             QString::number(random.between(10000000, 19999999)),
             QStringLiteral("Rua %1, %2").arg(random.pick(surnames)).arg(random.between(1, 200)),
             e.establishment == "01"   ? "Lisboa"
             : e.establishment == "02" ? "Porto"
                                       : "Coimbra",
             QStringLiteral("%1-%2").arg(random.between(1000, 4999)).arg(random.between(100, 999)),
             QStringLiteral("9%1").arg(random.between(10000000, 69999999)),
             QStringLiteral("empregado%1@exemplo.pt").arg(e.code),
             e.establishment,
             department,
             section,
             validNifFrom(random.between(10000000, 29999999)),
             random.pick(categories),
             22,
             hoursDay * 5,
             hoursDay,
             dayText(e.admitted),
             e.left.isValid() ? dayText(e.left) : empty,
             empty,
             e.type,
             i % 5 != 0 ? 1 : 0,
             1,
             e.type == "N1" ? 1 : 0,
             i % 3 == 0 ? 1 : 0,
             i == 24 ? 1 : 0,
             i == 13 ? 1 : 0,
             0,
             i % 4 == 0 ? 1 : 0,
             i % 6 == 0 ? 0 : 1,
             pin ? 1 : 0,
             pin ? encipher(e.code.right(4)) : empty,
             pin ? 1 : 0,
             0,
             0,
             0,
             1,
             0,
             1,
             1,
             1,
             1,
             0,
             empty,
             "1",
             0,
             0,
             empty,
             empty,
             empty,
             5,
             0,
             0,
             0,
             0,
             now,
             login,
             random.guid()});
        employees << e;
    }
    return employees;
}

void insertScheduleTypes(const QSqlDatabase &db, const QList<ScheduleType> &types,
                         const QString &login, const QString &now, Random &random)
{
    // The setting columns are the union of every type's keys in first-seen order; a type without a
    // key writes 0 in that column.
    QStringList settingColumns;
    for (const ScheduleType &type : types)
        for (auto it = type.settings.cbegin(); it != type.settings.cend(); ++it)
            if (!settingColumns.contains(it.key()))
                settingColumns << it.key();
    const QStringList expected = {"HorasEsperaDomingo", "HorasEsperaSegunda", "HorasEsperaTerca",
                                  "HorasEsperaQuarta",  "HorasEsperaQuinta",  "HorasEsperaSexta",
                                  "HorasEsperaSabado"};
    const QStringList columns =
        QStringList{"Codigo",  "Descricao",   "Excepcao",        "DiaSemana",
                    "Ordem",   "HoraIni",     "HoraFim",         "DataIni",
                    "DataFim", "DescPeriodo", "AtrasoPermitido", "IntervaloPermitido"} +
        settingColumns + expected + QStringList{"DataSys", "Utilizador", "GUID"};
    Inserter insert(db, QStringLiteral("TiposHorarios"), columns);
    for (const ScheduleType &type : types) {
        const QString guid = random.guid(); // one per type
        auto write = [&](const Period &p, bool exception) {
            // Weekly rows have Excepcao 0 and empty dates; exception rows carry the exception
            // window in DataIni and DataFim.
            QVariantList row{type.code,
                             type.description,
                             exception ? 1 : 0,
                             p.weekday,
                             p.order,
                             minuteText(p.start),
                             minuteText(p.end),
                             exception ? dayText(type.exceptionFrom) : QStringLiteral(""),
                             exception ? dayText(type.exceptionTo) : QStringLiteral(""),
                             p.description,
                             p.lateness,
                             p.interval};
            for (const QString &column : settingColumns)
                row << type.settings.value(column, 0);
            // Expected hours run Sunday to Saturday, matching the column order HorasEsperaDomingo
            // to HorasEsperaSabado.
            for (int weekday = 1; weekday <= 7; ++weekday)
                row << type.expected[weekday];
            row << now << login << guid;
            insert.add(row);
        };
        for (const Period &p : type.weekly)
            write(p, false);
        for (const Period &p : type.exceptions)
            write(p, true);
    }
}

// Shift templates: office hours on weekdays, four days on and two off, and nights Monday to
// Thursday ticked per period. Their identifiers come from a generator of their own, so the rest
// of the demo stays what the seed made it before.
void insertShiftTemplates(const QSqlDatabase &db, const QString &login, const QString &now, quint64 seed)
{
    // The same seed still gives the same template GUIDs on every run.
    Random random(seed ^ 0x54656d706c617465ULL);
    using namespace Schedules;
    // Every period allows 5 minutes of lateness; days are only ticked for the per-period template.
    const auto period = [](const char *ini, const char *fim, const char *desc, WeekFlags days = {}) {
        TemplatePeriod p;
        p.horaIni = QString::fromLatin1(ini);
        p.horaFim = QString::fromLatin1(fim);
        p.descricao = QString::fromUtf8(desc);
        p.atraso = 5;
        p.days = days;
        return p;
    };
    ShiftTemplate office;
    office.codigo = QStringLiteral("0001");
    office.descricao = QStringLiteral("Escritório (Segunda a Sexta)");
    // Monday first, as WeekFlags stores them: Monday to Friday ticked.
    office.trab = {true, true, true, true, true, false, false};
    office.periods << period("09:00", "13:00", "Manhã") << period("14:00", "18:00", "Tarde");
    ShiftTemplate rotation;
    rotation.codigo = QStringLiteral("0002");
    rotation.descricao = QStringLiteral("Rotação 4 dias de trabalho, 2 de descanso");
    rotation.kind = TemplateKind::Alternating;
    rotation.diasTrabalho = 4;
    rotation.diasDescanso = 2;
    rotation.periods << period("07:00", "15:00", "Turno da Manhã");
    ShiftTemplate nights;
    nights.codigo = QStringLiteral("0003");
    nights.descricao = QStringLiteral("Noites (Segunda a Quinta)");
    nights.kind = TemplateKind::PerPeriod;
    // The night period crosses midnight and is ticked Monday to Thursday only.
    nights.periods << period("22:00", "06:00", "Noite", {true, true, true, true, false, false, false});
    // Each template's values() below comes in key order, the same order as these column names.
    QStringList columns = templateValues(office).keys();
    columns << QStringLiteral("DataSys") << QStringLiteral("Utilizador") << QStringLiteral("GUID");
    Inserter insert(db, QStringLiteral("TemplatesTurnos"), columns);
    // The GUIDs are drawn in template order from this function's own generator.
    for (const ShiftTemplate &t : {office, rotation, nights})
        insert.add(templateValues(t).values() + QVariantList{now, login, random.guid()});
}

// Punches are written many rows to a statement. Each punch travels as one bound fixed-width text
// (binding a value costs more than the database's work on it) that the statement cuts into
// columns and joins to the period it belongs to:
//   seq(9) employee(5) date(10) time(5) seconds(2) period start day(10) period end day(10)
//   direction(1) period(4) justification(1) origin(1) GUID(38)
class PunchWriter
{
public:
    // One punch as fields already in fixed-width text; add concatenates them without padding, so
    // each field must have its exact width.
    struct Punch
    {
        QString employee, data, hora, seconds;
        int period;                     // DemoPeriodos.Id
        QString periodStart, periodEnd; // days on which the period starts and ends
        QChar direction;
        int justification; // DemoJustificacoes.Id, 0: none
        int origin;        // DemoOrigens.Id
        QString guid;
    };

    // justifications: forced punches' texts first (Forcado 1), then those of manual corrections.
    PunchWriter(const QSqlDatabase &db, const SqlDialect &dialect, const QString &login,
                const QList<ScheduleType> &types, const QStringList &justifications,
                int forcedJustifications)
        : m_db(db), m_dialect(dialect), m_login(login)
    {
        // Three temporary lookup tables hold what many punches share, so each punch only carries
        // small ids: periods with their type and times, justification texts, and origins.
        const QString v10 = dialect.varcharType(10), v50 = dialect.varcharType(50);
        Sql::execDirect(
            db, QStringLiteral("CREATE TEMP TABLE DemoPeriodos (Id %1 PRIMARY KEY, TipoHorario %2, "
                               "TipoHorarioDesc %3, HoraIni %2, HoraFim %2, DataIni %2, "
                               "DataFim %2, DescPeriodo %3, Atraso %4, Intervalo %4)")
                    .arg(dialect.intType(), v10, v50, dialect.smallintType()));
        Sql::execDirect(
            db,
            QStringLiteral("CREATE TEMP TABLE DemoJustificacoes (Id %1 PRIMARY KEY, Descricao %2, "
                           "Forcado %3)")
                .arg(dialect.intType(), v50, dialect.smallintType()));
        Sql::execDirect(
            db, QStringLiteral("CREATE TEMP TABLE DemoOrigens (Id %1 PRIMARY KEY, Proveniencia %2, "
                               "NACID %2, NACName %3)")
                    .arg(dialect.intType(), dialect.smallintType(), dialect.varcharType(20)));
        // Exception periods carry their window's first and last days, weekly ones empty strings.
        Inserter periods(db, QStringLiteral("DemoPeriodos"),
                         {"Id", "TipoHorario", "TipoHorarioDesc", "HoraIni", "HoraFim", "DataIni",
                          "DataFim", "DescPeriodo", "Atraso", "Intervalo"});
        for (const ScheduleType &type : types) {
            auto add = [&](const Period &p, bool exception) {
                periods.add({p.id, type.code, type.description, minuteText(p.start),
                             minuteText(p.end),
                             exception ? dayText(type.exceptionFrom) : QStringLiteral(""),
                             exception ? dayText(type.exceptionTo) : QStringLiteral(""),
                             p.description, p.lateness, p.interval});
            };
            for (const Period &p : type.weekly)
                add(p, false);
            for (const Period &p : type.exceptions)
                add(p, true);
        }
        Inserter reasons(db, QStringLiteral("DemoJustificacoes"), {"Id", "Descricao", "Forcado"});
        // Id 0 is the empty justification that every ordinary punch joins to.
        reasons.add({0, QStringLiteral(""), 0});
        // Ids 1 to forcedJustifications are marked Forcado 1 and the rest 0; with the demo's
        // lists, 1 to 3 are forced texts and 4 to 6 manual corrections.
        for (int i = 0; i < justifications.size(); ++i)
            reasons.add({i + 1, justifications.at(i), i < forcedJustifications ? 1 : 0});
        Inserter origins(db, QStringLiteral("DemoOrigens"),
                         {"Id", "Proveniencia", "NACID", "NACName"});
        // The origin ids are the kOrigins indexes, so they match OriginId.
        for (int i = 0; i < int(kOrigins.size()); ++i)
            origins.add({i, int(kOrigins[i].proveniencia), kOrigins[i].terminal,
                         QString::fromLatin1(kOrigins[i].name)});
        m_values.reserve(kRowsPerInsert);
    }

    // Errors are caught because a destructor must not throw.
    ~PunchWriter()
    {
        try {
            Sql::execDirect(m_db, QStringLiteral("DROP TABLE DemoPeriodos"));
            Sql::execDirect(m_db, QStringLiteral("DROP TABLE DemoJustificacoes"));
            Sql::execDirect(m_db, QStringLiteral("DROP TABLE DemoOrigens"));
        } catch (const DbError &) {
            // Temporary tables go with the connection anyway.
        }
    }

    void add(const Punch &p)
    {
        QString record;
        record.reserve(96);
        // 1-based positions: sequence 1-9, employee 10-14, date 15-24, time 25-29, seconds 30-31,
        // start day 32-41, end day 42-51, direction 52, period 53-56, justification 57, origin 58,
        // GUID 59-96. The sequence starts at 1 and fixes the insert order.
        record += QStringLiteral("%1").arg(++m_total, 9, 10, QLatin1Char('0'));
        record += p.employee;
        record += p.data;
        record += p.hora;
        record += p.seconds;
        record += p.periodStart;
        record += p.periodEnd;
        record += p.direction;
        record += QStringLiteral("%1").arg(p.period, 4, 10, QLatin1Char('0'));
        // Justification and origin take one digit each, so their ids must stay below 10.
        record += QChar(u'0' + p.justification);
        record += QChar(u'0' + p.origin);
        record += p.guid;
        // Only debug builds check the 96 characters; a field of the wrong width shifts every field
        // after it.
        Q_ASSERT(record.size() == 96);
        m_values << record;
        // A full batch of kRowsPerInsert is written at once; a shorter remainder waits for flush.
        if (m_values.size() == kRowsPerInsert)
            flush();
    }

    qint64 total() const { return m_total; }
    // Punches added since the last committed(), including those still buffered.
    qint64 unwritten() const { return m_total - m_committed; }

    // Writes what is pending; the caller commits.
    void flush()
    {
        if (m_values.isEmpty())
            return;
        // A statement is prepared per batch size, so full batches share one and only a final short
        // batch prepares another.
        QSqlQuery &query = statement(int(m_values.size()));
        // Placeholder 0 is the login in the SELECT list, which comes before the VALUES rows; the
        // records then fill placeholders 1 onwards.
        query.bindValue(0, m_login);
        for (int i = 0; i < m_values.size(); ++i)
            query.bindValue(i + 1, m_values.at(i));
        if (!query.exec())
            Sql::raise(query.lastError(), query.lastQuery());
        m_values.clear();
    }
    // Call only after the transaction holding the flushed rows has committed, so that unwritten()
    // restarts at 0.
    void committed() { m_committed = m_total; }

private:
    QSqlQuery &statement(int rows)
    {
        auto it = m_statements.find(rows);
        if (it != m_statements.end())
            return it->second;
        auto field = [](int start, int length) {
            // SQL's substr counts from 1, matching the positions listed in add.
            return QStringLiteral("substr(v.column1, %1, %2)").arg(start).arg(length);
        };
        const QString data = field(15, 10), hora = field(25, 5);
        // Builds a timestamp from day text and hh:mm text with zero seconds through the dialect;
        // it serves DateRegisto and the period's start and end times.
        auto dt = [&](const QString &day, const QString &time) {
            return m_dialect.dateTimeFromText(day + QStringLiteral(" || ' ' || ") + time +
                                              QStringLiteral(" || ':00'"));
        };
        QStringList rowsText;
        // One (?) per record, forming a single-column VALUES list that the query reads back as
        // v.column1.
        rowsText.fill(QStringLiteral("(?)"), rows);
        // Each record is joined to its period, justification and origin by the ids cut from it,
        // and the inner joins drop a record whose id has no lookup row. NacEventTime keeps the
        // seconds while Hora and DateRegisto do not, and ordering by the sequence inserts rows in
        // the order they were added.
        const QString sql =
            QStringLiteral(
                "INSERT INTO MovHorario (Empregado, Data, Hora, DateRegisto, TipoHorario, "
                "TipoHorarioDesc, "
                "HoraIniPeriodo, HoraFimPeriodo, DataIniPeriodo, DataFimPeriodo, DateIniPeriodo, "
                "DateFimPeriodo, DescPeriodo, AtrasoPermitido, IntervaloPermitido, EntraSai, "
                "Forcado, "
                "DescManual, NacEventTime, DataSys, Utilizador, GUID, TipoRegisto, Eliminado, "
                "EliminadoEliminado, Invalido, Encerrado, Proveniencia, NACID, NACName, "
                "TQ_NodeAppID) "
                "SELECT %1, %2, %3, %4, p.TipoHorario, p.TipoHorarioDesc, p.HoraIni, p.HoraFim, "
                "p.DataIni, "
                "p.DataFim, %5, %6, p.DescPeriodo, p.Atraso, p.Intervalo, %7, "
                "j.Forcado, j.Descricao, %2 || ' ' || %3 || ':' || %8, %4, "
                "?, %9, "
                "0, 0, 0, 0, 0, o.Proveniencia, o.NACID, o.NACName, 0 "
                "FROM (VALUES %10) v "
                "JOIN DemoPeriodos p ON p.Id = CAST(%11 AS integer) "
                "JOIN DemoJustificacoes j ON j.Id = CAST(%12 AS integer) "
                "JOIN DemoOrigens o ON o.Id = CAST(%13 AS integer) "
                "ORDER BY %14")
                .arg(field(10, 5), data, hora, dt(data, hora),
                     dt(field(32, 10), QStringLiteral("p.HoraIni")),
                     dt(field(42, 10), QStringLiteral("p.HoraFim")), field(52, 1), field(30, 2),
                     field(59, 38))
                .arg(rowsText.join(QStringLiteral(", ")), field(53, 4), field(57, 1), field(58, 1),
                     field(1, 9));
        QSqlQuery query(m_db);
        if (!query.prepare(sql))
            Sql::raise(query.lastError(), sql);
        // Cached by row count for the writer's lifetime; the prepared query is moved into the map.
        return m_statements.emplace(rows, std::move(query)).first->second;
    }

    QSqlDatabase m_db;
    SqlDialect m_dialect;
    QString m_login;
    QStringList m_values;
    qint64 m_total = 0, m_committed = 0;
    std::map<int, QSqlQuery> m_statements;
};

// Justifications of forced punches (Justifica rows 001 to 003), then the descriptions of punches
// corrected by hand.
const QStringList kForcedJustifications = {"Esquecimento do Cartão", "Serviço Externo",
                                           "Avaria do Terminal"};
// Descriptions of punches corrected by hand; their ids follow the forced texts.
const QStringList kCorrections = {"Correcção: marcação esquecida", "Correcção: hora corrigida",
                                  "Correcção: marcação fora do posto"};

// One employee's punches, day by day: entries a little early or late, exits a little after the
// end, now and then a late entry, overtime, a forgotten exit, a missed day or a forced entry.
void writePunches(PunchWriter &writer, const Employee &employee, const ScheduleType &type,
                  const QDate &from, const QDate &to, const QSet<QDate> &holidays, Random &random)
{
    // Built once per process: hh:mm for every minute of a day and two-digit seconds, so each punch
    // looks its text up instead of formatting it.
    static QList<QString> minutes;
    if (minutes.isEmpty())
        for (int m = 0; m < 24 * 60; ++m)
            minutes << minuteText(m);
    static QList<QString> seconds;
    if (seconds.isEmpty())
        for (int s = 0; s < 60; ++s)
            seconds << QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    // Employee 1 forces its first entry; once one forced entry is written this stays off.
    bool forceNext = employee.forcesFirstPunch;
    // Punching starts at admission when that is later than from, and stops at leaving when that is
    // earlier than to.
    const QDate first = qMax(from, employee.admitted);
    const QDate last = employee.left.isValid() ? qMin(to, employee.left) : to;
    // Days run in order and each draws its values in turn, so the seed fixes every punch.
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (holidays.contains(day))
            continue;
        if (employee.leaveFrom.isValid() && day >= employee.leaveFrom && day <= employee.leaveTo)
            continue;
        if (employee.establishment == QLatin1String("01") && day.month() == 6 && day.day() == 13)
            continue; // Lisbon's municipal holiday
        bool exception = false;
        const QList<Period> periods = periodsOn(type, day, &exception);
        // Days without periods, the weekends for every demo type, are skipped, and about 3 in 100
        // working days are missed entirely.
        if (periods.isEmpty() || random.chance(0.03))
            continue;
        // A period's start day is always the day it belongs to, even for exits written on the next
        // day.
        const QString today = dayText(day), tomorrow = dayText(day.addDays(1));
        auto punch = [&](const Period &period, int minute, QChar direction) {
            // Minutes of 1440 or more belong to the next day; punches after to are dropped, so a
            // night starting on to keeps only its entry.
            const QDate punchDay = minute >= 24 * 60 ? day.addDays(1) : day;
            if (punchDay > to)
                return;
            int justification = 0;
            OriginId origin = employee.origin;
            // An entry is forced when one is due, or about 1 in 100 times, with justification 1 to
            // 3 at the site's virtual clock. Any other punch is a manual correction about 1 in 100
            // times, with justification 4 to 6 at the HR workstation.
            if (direction == 'E' && (forceNext || random.chance(0.01))) {
                justification = random.between(1, int(kForcedJustifications.size()));
                origin = employee.forcedOrigin;
                forceNext = false;
            } else if (random.chance(0.01)) {
                justification =
                    int(kForcedJustifications.size()) + random.between(1, int(kCorrections.size()));
                origin = ManualAtHr;
            }
            // The period's end day is tomorrow when it crosses midnight; the minute wraps into the
            // time text, so 1812 writes 06:12.
            writer.add({employee.code, punchDay == day ? today : dayText(punchDay),
                        minutes.at(minute % (24 * 60)), seconds.at(random.between(0, 59)),
                        period.id, today, period.end < period.start ? tomorrow : today, direction,
                        justification, origin, random.guid()});
        };
        if (type.flexible) {
            const Period &period = periods.first();
            // Expected hours by Sunday-first weekday, 7 on a Friday for F1.
            const double hours = type.expected[day.dayOfWeek() % 7 + 1];
            const int in = random.between(7 * 60 + 30, 9 * 60 + 45);
            const int lunchOut = in + 4 * 60 + random.between(-30, 30);
            const int lunchIn = lunchOut + random.between(30, 75);
            // The exit makes the morning and afternoon add up to about the expected hours. With in
            // 480, lunch out 720, back 765 and 8 hours, it is 765 + 480 - 240 = 1005, 16:45,
            // before jitter of -20 to +40 minutes.
            int out = lunchIn + int(hours * 60) - (lunchOut - in) + random.between(-20, 40);
            // About 5 in 100 flexible days add one to two hours of overtime, cut at the period's
            // 20:00 end.
            if (random.chance(0.05))
                out += random.between(60, 120);
            out = qMin(out, period.end);
            punch(period, in, 'E');
            punch(period, lunchOut, 'S');
            punch(period, lunchIn, 'E');
            // About 2 in 100 flexible days lack the final exit.
            if (!random.chance(0.02))
                punch(period, out, 'S');
            continue;
        }
        // Periods are punched in list order, an entry and then an exit for each.
        for (int i = 0; i < periods.size(); ++i) {
            const Period &period = periods.at(i);
            const bool lastPeriod = i == periods.size() - 1;
            // An end before the start moves to the next day: 22:00 to 06:00 gives start 1320 and
            // end 1800.
            const int end = period.end < period.start ? period.end + 24 * 60 : period.end;
            // About 6 in 100 entries come after the allowed lateness, up to 45 minutes late; the
            // rest fall from 12 minutes early to 3 late.
            const int in =
                period.start + (random.chance(0.06) ? random.between(period.lateness + 1, 45)
                                                    : random.between(-12, 3));
            int out = end + random.between(0, 12);
            // Only the day's last period can run 45 to 150 minutes over or miss its exit.
            if (lastPeriod && random.chance(0.05))
                out = end + random.between(45, 150);
            punch(period, in, 'E');
            if (!(lastPeriod && random.chance(0.02)))
                punch(period, out, 'S');
        }
    }
}

// The access terminals of the Porto site ("Portão Norte" at the gate, "Cais" at the loading
// dock) over the last two weeks: each working day its people pass the gate in the morning and
// some of them the dock. Drawn from a generator of their own, so the punches stay as they were.
void insertAccessRecords(const QSqlDatabase &db, const QList<Employee> &employees, const QDate &last,
                         const QSet<QDate> &holidays, quint64 seed)
{
    Random random(seed ^ 0x5eedaccU);
    // All access rows go in one transaction of their own, after the punches are committed.
    TransactionGuard guard(db);
    Inserter rows(db, QStringLiteral("PontoAcessos"),
                  {"Empregado", "Data", "Hora", "TerminalID", "TerminalAppID", "TerminalName", "GUID"});
    // The fourteen days ending at last, weekdays only, leaving out the national holidays.
    for (QDate day = last.addDays(-13); day <= last; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5 || holidays.contains(day))
            continue;
        for (const Employee &employee : employees) {
            // Only Porto-site employees who are admitted and have not left by that day.
            if (employee.establishment != QLatin1String("02") || employee.admitted > day
                || (employee.left.isValid() && employee.left < day))
                continue;
            // A gate passage between 08:30 and 08:58; half the employees also pass the dock
            // between 10:00 and 15:00.
            rows.add({employee.code, dayText(day), minuteText(8 * 60 + random.between(30, 58)), 1, 1,
                      QStringLiteral("Portão Norte"), random.guid()});
            if (random.chance(0.5))
                rows.add({employee.code, dayText(day), minuteText(10 * 60 + random.between(0, 300)), 2, 1,
                          QStringLiteral("Cais"), random.guid()});
        }
    }
    guard.commit();
}

QString loginName(CSql &sql)
{
    // The name the server knows the session's credentials by, used as the demo's login everywhere.
    return sql.engine().authenticate(sql.credentials());
}

// The login running the demo may administer every company and enter company "1".
void grantLogin(CSql &sql, const QString &login)
{
    const QSqlDatabase db = sql.database(kConfigDatabase);
    TransactionGuard guard(db);
    // Login names compare case-insensitively, so an existing row in any case is kept; a new row
    // gets administration rights and all databases.
    if (!Sql::scalar(
             db, QStringLiteral("SELECT 1 FROM UserManagement WHERE lower(LoginName) = lower(?)"),
             {login})
             .isValid())
        Sql::exec(db,
                  QStringLiteral("INSERT INTO UserManagement (LoginName, AdminTasks, AllDatabases) "
                                 "VALUES (?, 1, 1)"),
                  {login});
    const QString appKey = mainMod().appKey;
    // The entry right for the demo company under the application key, with Value 1, is added only
    // when missing, so repeated runs add nothing.
    if (!Sql::scalar(
             db,
             QStringLiteral(
                 "SELECT 1 FROM Acessos WHERE Chave = ? AND Utilizador = ? AND Empresa = ?"),
             {appKey, login, kCompanyCode})
             .isValid())
        Sql::exec(
            db,
            QStringLiteral("INSERT INTO Acessos (Utilizador, Chave, Chave1, Form, Ctrl, CtrlCap, "
                           "Value, Empresa, Caption) VALUES (?, ?, ?, '', '', '', 1, ?, '')"),
            {login, appKey, appKey, kCompanyCode});
    guard.commit();
}

// The named lock that create holds for the whole load.
const QString kLoadLock = QStringLiteral("Demo_1");
// The entity name fill writes to ConfProcessa and isFinishedLoad looks for.
const QString kEntity = QStringLiteral("Empresa de Demonstração, Lda.");

// Whether a company database nobody registered is a finished demo load: a load puts its
// database in place under the company's name only once it is complete, and names its entity.
bool isFinishedLoad(CSql &sql, const QString &database)
{
    const QSqlDatabase db = sql.database(database);
    // A database without ConfProcessa, or without exactly one row naming the demo entity, is not
    // taken for a finished load.
    return Schema::hasTable(db, sql.dialect(), QStringLiteral("ConfProcessa")) &&
           Sql::scalar(db,
                       QStringLiteral("SELECT count(*) FROM ConfProcessa WHERE NomeEmpresa = ?"),
                       {kEntity})
                   .toInt() == 1;
}

// Fills a new company database with the demo's data.
void fill(CSql &sql, const QString &database, const Options &options, const QString &login,
          Result &result)
{
    // to is the day before today, either options.today or the server's date; from is
    // options.months back, or six weeks back when months is 0 or less.
    const QDate today = options.today.isValid() ? options.today : sql.now().date();
    result.to = today.addDays(-1);
    result.from = options.months > 0 ? today.addMonths(-options.months) : today.addDays(-42);
    // One timestamp text for every DataSys the load writes.
    const QString now = sql.now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    Random random(options.seed);
    const QList<ScheduleType> types = scheduleTypes(result.from, result.to);

    const QSqlDatabase db = sql.database(database);
    QList<Employee> employees;
    {
        // Everything but the punches goes in one transaction. The draw order from random fixes
        // every value, so reordering these calls changes what a seed produces.
        TransactionGuard guard(db);
        insertReferenceTables(db, login, now, result.from.year(), today.year(), random);
        insertScheduleTypes(db, types, login, now, random);
        insertImportLayouts(db, login, now);
        insertExportLayouts(db, login);
        insertShiftTemplates(db, login, now, options.seed);
        employees = insertEmployees(db, options, result.from, result.to, login, now, random);
        // LoginCount starts at 0 here and is set to the punch total after the punches.
        Inserter(db, QStringLiteral("Configura"),
                 {"TipoEncerramentoMes", "DiaEncerraMes", "TipoIntegracao", "TipoHorario",
                  "PassEncerra", "TipoInput", "LoginCount", "EventoSinc", "MostraNomeNac",
                  "IntervaloConsulta", "ServerNew", "SecurityLevel", "DataSys", "Utilizador"})
            .add({0, 31, 0, "D1", "", 0, 0, 0, 0, 1, 0, 5, now, login});
        // The entity name written here is what isFinishedLoad later counts.
        Inserter(db, QStringLiteral("ConfProcessa"),
                 {"NomeEmpresa", "Sede", "Localidade", "CodPostal", "Contribuinte", "Telefone",
                  "Email", "GUID"})
            .add({kEntity, "Avenida da República, 50", "Lisboa", "1050-196", "500000000",
                  "213000000", "geral@exemplo.pt", random.guid()});
        Inserter(db, QStringLiteral("ConfigSync"), {"Sede", "NIF"}).add({1, "500000000"});
        // A training exception three days before to, for site 02 from 09:00 to 13:00, using
        // absence 04.
        Inserter(db, QStringLiteral("Excepcoes"),
                 {"Data", "DataFim", "HoraIni", "HoraFim", "Descricao", "Estabelecimento",
                  "Departamento", "Seccao", "Empregado", "FaltaUsar", "Quadro", "DataSys",
                  "Utilizador", "GUID"})
            .add({dayText(result.to.addDays(-3)), dayText(result.to.addDays(-3)), "09:00", "13:00",
                  "Formação de Segurança", "02", "", "", "", "04", "", now, login, random.guid()});
        // A message from employee 00001 with no target site, department, section or employee,
        // active from from until thirty days after today.
        Inserter(db, QStringLiteral("Mensagens"),
                 {"NumeroMov", "Activa", "PodeInibir", "Vezes", "De", "ParaEstabelecimento",
                  "ParaDepartamento", "ParaSeccao", "ParaEmpregado", "DataIni", "HoraIni",
                  "DataFim", "HoraFim", "Mensagem", "DataSys", "Utilizador", "GUID"})
            .add({1, 1, 1, 3, "00001", "", "", "", "", dayText(result.from), "00:00",
                  dayText(today.addDays(30)), "23:59",
                  "Bem-vindo ao novo sistema de registo de assiduidade.", now, login,
                  random.guid()});
        // Employee 4's leave, when set, is recorded as absence 05 through InsertMovIntegra, while
        // writePunches leaves those days empty.
        for (const Employee &e : employees) {
            if (!e.leaveFrom.isValid())
                continue;
            MovIntegraArgs leave;
            leave.Empregado = e.code;
            leave.Ano = QString::number(e.leaveFrom.year());
            leave.Mes = e.leaveFrom.month();
            leave.DataIni = dayText(e.leaveFrom);
            leave.DataFim = dayText(e.leaveTo);
            leave.Falta_Codigo = QStringLiteral("05");
            leave.Utilizador = login;
            InsertMovIntegra(db, leave);
        }
        guard.commit();
    }

    // National holidays of the punched days: those of every year and those of their own year.
    QSet<QDate> holidays;
    // Only rows with an empty district; writePunches skips Lisbon's municipal day by site instead.
    QSqlQuery national =
        Sql::exec(db, QStringLiteral("SELECT Ano, Mes, Dia FROM Calendario WHERE Distrito = ''"));
    while (national.next()) {
        const int year = national.value(0).toInt();
        // Year 0 rows expand to every year from from to to, so a range crossing a new year gets
        // each fixed holiday in both years; rows with a year give only their own.
        for (int y = year > 0 ? year : result.from.year();
             y <= (year > 0 ? year : result.to.year()); ++y)
            holidays << QDate(y, national.value(1).toInt(), national.value(2).toInt());
    }

    // The punch indexes are built once after the load rather than row by row during it.
    const Catalog::Table &movHorario =
        *Catalog::table(Catalog::DbKind::Company, QStringLiteral("MovHorario"));
    // The dialect's bulk-load settings go in first and bulkLoadEnd's come after, around the drop
    // and rebuild of the punch indexes.
    for (const QString &setting : sql.dialect().bulkLoadSettings())
        Sql::execDirect(db, setting);
    for (const Catalog::Index &index : movHorario.indexes)
        Sql::execDirect(db, QStringLiteral("DROP INDEX %1").arg(index.name));
    // Forced texts come first, so their ids are 1 to 3 and the corrections 4 to 6, as writePunches
    // expects.
    PunchWriter writer(db, sql.dialect(), login, types, kForcedJustifications + kCorrections,
                       int(kForcedJustifications.size()));
    // Held by pointer so that a fresh transaction can replace a committed one.
    auto guard = std::make_unique<TransactionGuard>(db);
    for (const Employee &employee : employees) {
        // Every employee's type is one of the four codes scheduleTypes makes, so the search always
        // finds one.
        const auto type = std::find_if(types.cbegin(), types.cend(), [&](const ScheduleType &t) {
            return t.code == employee.type;
        });
        writePunches(writer, employee, *type, result.from, result.to, holidays, random);
        // Order matters: pending rows are written inside the open transaction, it commits, only
        // then does the writer count them committed, and a new transaction starts.
        if (writer.unwritten() >= kCommitRows) {
            writer.flush();
            guard->commit();
            writer.committed();
            guard = std::make_unique<TransactionGuard>(db);
        }
    }
    // The last short batch is written before the final commit.
    writer.flush();
    // Set inside the last punch transaction, so it commits together with the final punches.
    Sql::exec(db, QStringLiteral("UPDATE Configura SET LoginCount = ?"), {writer.total()});
    guard->commit();
    // Access records use their own seeded generator, so the punches' draws are not shifted.
    insertAccessRecords(db, employees, result.to, holidays, options.seed);
    // Each catalog index dropped before the load is created again from the catalog's definition.
    for (const Catalog::Index &index : movHorario.indexes)
        Sql::execDirect(db, Schema::createIndexSql(movHorario, index));
    // Fresh statistics on MovHorario follow the rebuilt indexes.
    Sql::execDirect(db, QStringLiteral("ANALYZE MovHorario"));
    for (const QString &setting : sql.dialect().bulkLoadEnd())
        Sql::execDirect(db, setting);

    result.employees = int(employees.size());
    result.punches = writer.total();
}

} // namespace

// Returns created false when the demo company is already registered, or when a finished load only
// needed enrolling; the range and counts are filled only when fill ran.
Result create(CSql &sql, const Options &options)
{
    Result result;
    const QString login = loginName(sql); // also prepares a new embedded data directory
    Databases::ensureConfigDatabase(sql);
    // The login is granted before the lock is taken, so it can administer and enter the company
    // even while another process is loading.
    grantLogin(sql, login);
    // One load at a time, so that what another load is building is never taken for a leftover.
    if (!sql.ActivaLock(kLoadLock))
        throw DbError(
            -1, QStringLiteral("A empresa de demonstração já está a ser criada noutro processo."));
    // Releases the lock on every exit from here on, returns and exceptions alike.
    struct Unlock
    {
        CSql &sql;
        ~Unlock() { sql.DesActivaLock(kLoadLock); }
    } unlock{sql};
    if (Companies::find(sql, kCompanyCode))
        return result;

    // The company is built out of sight and registered last: a load killed at any moment leaves
    // no company, or a complete one.
    const Companies::Company company{kCompanyCode, QStringLiteral("Empresa de Demonstração"), true,
                                     false};
    const QString database = companyDatabaseName(kCompanyCode);
    // Registering the company comes last; a refusal text becomes a DbError.
    auto enrol = [&] {
        const QString refusal = Companies::enrol(sql, company, login);
        if (!refusal.isEmpty())
            throw DbError(-1, refusal);
    };
    // A database already under the company's name is enrolled only when it is a finished demo
    // load; anything else stops with error 1801.
    if (sql.CheckDatabase(database)) {
        // A load killed between putting its finished database in place and registering it.
        if (!isFinishedLoad(sql, database))
            throw DbError(
                1801, QStringLiteral("A Base de Dados %1 já existe no servidor!").arg(database));
        enrol();
        return result;
    }
    // A staging database a killed load left is dropped here.
    const QString staging = Databases::createStaged(sql, database);
    try {
        // fill works on the staging database, and publishStaged puts it under the final name only
        // after fill returns.
        fill(sql, staging, options, login, result);
        sql.publishStaged(database);
    } catch (...) {
        Databases::dropStaged(sql, database);
        throw;
    }
    enrol();
    result.created = true;
    return result;
}

} // namespace Zv::Demo
