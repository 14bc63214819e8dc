/*
 * Tests the import layout helpers: the list of importable fields, its round trip through the XML
 * text stored for a layout, how an older stored list is matched to the current fields, and
 * checkImportLayout's separator rules for delimited text.
 */
#include "support/companytest.h"

#include "tables/importlayout.h"

using namespace Zv::Tables;

TEST(ImportLayouts, FieldListGoesThroughItsXmlForm)
{
    QList<ImportField> fields = importableFields();
    ASSERT_GE(fields.size(), 2);
    EXPECT_EQ(fields[0].campo, "Codigo");
    fields[1].active = true;
    fields[1].posicao = 3;
    // The '&' and '<' make the XML writer escape markup; the round trip has to give the text back
    // intact.
    fields[1].descricao = QStringLiteral("Nome & Apelido <completo>");
    fields.last().comprimento = 12;
    const QString xml = fieldsToXml(fields);
    EXPECT_TRUE(xml.startsWith("<clistviewmanager><coldefs><col colcaption=\"Activo\""));
    EXPECT_TRUE(xml.contains("fieldname=\"Posicao\""));
    // Comparing whole lists shows that the active flag, position, description and length all
    // survive the XML form.
    EXPECT_EQ(fieldsFromXml(xml), fields);

    // A list stored before a column became importable gets it, inactive; one no longer
    // importable is dropped; unreadable text gives the plain list.
    const QString older = QStringLiteral("<clistviewmanager><items>"
                                         "<item Activo=\"1\" Descricao=\"Nome\" Campo=\"Nome\" Posicao=\"2\"/>"
                                         "<item Activo=\"1\" Descricao=\"X\" Campo=\"Desaparecido\" Posicao=\"5\"/>"
                                         "</items></clistviewmanager>");
    // The result follows the current importable fields. Nome keeps its stored active flag and
    // position 2, Codigo is added inactive, and the unknown "Desaparecido" item is dropped.
    const QList<ImportField> read = fieldsFromXml(older);
    EXPECT_EQ(read.size(), importableFields().size());
    EXPECT_TRUE(read[1].active);
    EXPECT_EQ(read[1].posicao, 2);
    EXPECT_FALSE(read[0].active);
    // Cut-off XML gives back the default list instead of a partial one.
    EXPECT_EQ(fieldsFromXml("<clistviewmanager><items><item"), importableFields());
}

TEST(ImportLayouts, DelimitedTextNeedsItsSeparators)
{
    struct Case
    {
        QVariantMap values;
        QString refusal;
    };
    const QString field = kNoFieldSeparator.text;
    const QString record = kNoRecordSeparator.text;
    // Separators are required only for delimited text without a record length. An empty choice, or
    // "O" with no other value, is refused, with the field separator checked before the record
    // separator. "tab" with "10+13" passes, and so do a record length of 120 and type "E" with no
    // separators at all.
    const QList<Case> cases{
        {{{"TipoFicheiro", "T"}, {"SeparadorCampo", ""}, {"SeparadorRegisto", "13"}}, field},
        {{{"TipoFicheiro", "T"}, {"SeparadorCampo", "O"}, {"SeparadorCampoOutro", ""}, {"SeparadorRegisto", "13"}},
         field},
        {{{"TipoFicheiro", "T"}, {"SeparadorCampo", "O"}, {"SeparadorCampoOutro", ";"}, {"SeparadorRegisto", ""}},
         record},
        {{{"TipoFicheiro", "T"}, {"SeparadorCampo", "tab"}, {"SeparadorRegisto", "O"}}, record},
        {{{"TipoFicheiro", "T"}, {"SeparadorCampo", "tab"}, {"SeparadorRegisto", "10+13"}}, {}},
        // Fixed-width records and workbooks are not cut by separators.
        {{{"TipoFicheiro", "T"}, {"ComprimentoRegisto", 120}}, {}},
        {{{"TipoFicheiro", "E"}}, {}},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const auto refusal = checkImportLayout(cases[i].values);
        EXPECT_EQ(refusal ? refusal->text : QString(), cases[i].refusal) << "case " << i;
    }
}
