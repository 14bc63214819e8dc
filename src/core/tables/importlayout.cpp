/*
 * Keeps an import layout's field list as XML text, reads it back, and checks a delimited text
 * layout's separators. importableFields gives the fixed list of employee columns. fieldsToXml
 * writes a list with the list view's column definitions and one item per field. fieldsFromXml
 * reads the items back and lays them over a fresh importableFields(), matching by column name. So
 * the set and order of fields always come from the fixed list, and only the active flag,
 * description, position and width come from the stored text.
 */
#include "tables/importlayout.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Zv::Tables {

namespace {

// One column definition of the "coldefs" part; fieldname is also the attribute name under which
// each item carries that column's value.
struct XmlColumn
{
    const char *fieldname;
    const char *caption;
    const char *type;
    const char *values;
    int width;
};

// The columns of the list as its XML form describes them.
const XmlColumn kColumns[] = {
    {"Activo", "Activo", "L", "1:Sim;0:Não;", 60},
    {"Descricao", "Descrição do Campo", "S", "", 200},
    {"Campo", "Campo", "S", "", 140},
    {"Posicao", "Posição", "N", "", 70},
    {"Comprimento", "Comprimento", "N", "", 90},
    {"Tipo", "Tipo", "S", "N:Número;S:Texto;L:Sim/Não;D:Data;", 60},
};

} // namespace

// Each call builds a fresh list; every field starts inactive with position and width zero, by the
// defaults of ImportField.
QList<ImportField> importableFields()
{
    struct Importable
    {
        const char *column;
        const char *label;
        const char *type;
    };
    static const Importable columns[] = {
        {"Codigo", "Código", "S"},
        {"Nome", "Nome", "S"},
        {"CodigoExport", "Código Export.", "S"},
        {"DataNasce", "Data de Nascimento", "D"},
        {"Sexo", "Sexo", "S"},
        {"NumBi", "Número do B.I.", "S"},
        {"EmissaoBi", "Emissão do B.I.", "D"},
        {"ValidadeBi", "Validade do B.I.", "D"},
        {"ArquivoBi", "Arquivo do B.I.", "S"},
        {"Naturalidade", "Naturalidade", "S"},
        {"NIF", "NIF", "S"},
        {"Morada", "Morada", "S"},
        {"Localidade", "Localidade", "S"},
        {"CodPostal", "Código Postal", "S"},
        {"Telefone", "Telefone", "S"},
        {"Telemovel", "Telemóvel", "S"},
        {"Email", "Email", "S"},
        {"Categoria", "Categoria", "S"},
        {"Estabelecimento", "Estabelecimento", "S"},
        {"Departamento", "Departamento", "S"},
        {"Seccao", "Secção", "S"},
        {"TipoHorario", "Tipo de Horário", "S"},
        {"NumDiasTrabMes", "Dias de Trabalho por Mês", "N"},
        {"NumHorasTrabSemana", "Horas de Trabalho por Semana", "N"},
        {"NumHorasTrabDia", "Horas de Trabalho por Dia", "N"},
        {"AdmiEmpresa", "Admissão na Empresa", "D"},
        {"SaidaEmpresa", "Saída da Empresa", "D"},
        {"ControladoPresencas", "Controlado por Presenças", "L"},
        {"NacRF1", "Cartão (instalação)", "S"},
        {"NacRF2", "Cartão (número)", "S"},
        {"Observacoes", "Observações", "S"},
    };
    QList<ImportField> fields;
    for (const Importable &c : columns) {
        ImportField f;
        f.campo = QString::fromLatin1(c.column);
        // Labels hold accented letters, so they are read as UTF-8; column names and types are
        // plain ASCII.
        f.descricao = QString::fromUtf8(c.label);
        f.tipo = QString::fromLatin1(c.type);
        fields << f;
    }
    return fields;
}

// Tipo is written with each item, but fieldsFromXml does not read it back: the type always comes
// from importableFields().
QString fieldsToXml(const QList<ImportField> &fields)
{
    QString out;
    QXmlStreamWriter xml(&out);
    xml.writeStartElement(QStringLiteral("clistviewmanager"));
    xml.writeStartElement(QStringLiteral("coldefs"));
    for (const XmlColumn &c : kColumns) {
        xml.writeStartElement(QStringLiteral("col"));
        xml.writeAttribute(QStringLiteral("colcaption"), QString::fromUtf8(c.caption));
        xml.writeAttribute(QStringLiteral("coltype"), QString::fromLatin1(c.type));
        xml.writeAttribute(QStringLiteral("collistValuescambios"), QString::fromUtf8(c.values));
        xml.writeAttribute(QStringLiteral("colnumdec"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("colwidth"), QString::number(c.width));
        xml.writeAttribute(QStringLiteral("colalignment"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("fieldname"), QString::fromLatin1(c.fieldname));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("items"));
    for (const ImportField &f : fields) {
        xml.writeStartElement(QStringLiteral("item"));
        xml.writeAttribute(QStringLiteral("Activo"), f.active ? QStringLiteral("1") : QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("Descricao"), f.descricao);
        xml.writeAttribute(QStringLiteral("Campo"), f.campo);
        xml.writeAttribute(QStringLiteral("Posicao"), QString::number(f.posicao));
        xml.writeAttribute(QStringLiteral("Comprimento"), QString::number(f.comprimento));
        xml.writeAttribute(QStringLiteral("Tipo"), f.tipo);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    return out;
}

QList<ImportField> fieldsFromXml(const QString &text)
{
    QList<ImportField> fields = importableFields();
    // Empty or blank text gives the plain list, with every field inactive.
    if (text.trimmed().isEmpty())
        return fields;
    QHash<QString, ImportField> stored;
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        // Any "item" element is taken, wherever it stands in the tree; everything else is skipped.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("item"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        ImportField f;
        f.campo = a.value(QLatin1String("Campo")).toString();
        // Only the exact value "1" makes a field active.
        f.active = a.value(QLatin1String("Activo")).toString() == QLatin1String("1");
        f.descricao = a.value(QLatin1String("Descricao")).toString();
        f.posicao = a.value(QLatin1String("Posicao")).toInt();
        f.comprimento = a.value(QLatin1String("Comprimento")).toInt();
        // Keyed in lower case, so a stored "codigo" still matches "Codigo"; when two items name
        // the same column, the later one wins.
        stored.insert(f.campo.toLower(), f);
    }
    // A parse error anywhere discards every item read, even those read before the error.
    if (xml.hasError())
        return fields;
    for (ImportField &f : fields) {
        const auto it = stored.constFind(f.campo.toLower());
        if (it == stored.constEnd())
            continue;
        f.active = it->active;
        // An empty stored description keeps the built-in label; position and width are taken as
        // stored, with a missing or non-numeric attribute giving 0.
        if (!it->descricao.isEmpty())
            f.descricao = it->descricao;
        f.posicao = it->posicao;
        f.comprimento = it->comprimento;
    }
    return fields;
}

std::optional<Refusal> checkImportLayout(const QVariantMap &values)
{
    // Only text files ("T") are checked; any other file type passes.
    if (values.value(QStringLiteral("TipoFicheiro")).toString() != QLatin1String("T"))
        return std::nullopt;
    // Fixed-width records are cut by their length.
    if (values.value(QStringLiteral("ComprimentoRegisto")).toInt() > 0)
        return std::nullopt;
    // A separator is missing when nothing is chosen, or when "O" is chosen and the other-character
    // column is empty. The other character is not trimmed, so a single space counts as given.
    auto missing = [&](const char *column, const char *other) {
        const QString chosen = values.value(QString::fromLatin1(column)).toString().trimmed();
        if (chosen.isEmpty())
            return true;
        return chosen == QLatin1String("O")
               && values.value(QString::fromLatin1(other)).toString().isEmpty();
    };
    // The field separator is checked first, so a layout lacking both separators gets only the
    // field separator refusal.
    if (missing("SeparadorCampo", "SeparadorCampoOutro"))
        return kNoFieldSeparator;
    if (missing("SeparadorRegisto", "SeparadorRegistoOutro"))
        return kNoRecordSeparator;
    return std::nullopt;
}

} // namespace Zv::Tables
