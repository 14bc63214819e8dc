/*
 * Drives the employee import screen end to end, from a delimited file through the preview table to
 * rows saved in the database and a report on disk. The fixture stores the reference rows that the
 * typed codes must resolve to, one existing employee, and an import layout that maps the file's
 * first three columns to code, name and birth date. It then writes a four-row file into a
 * temporary directory that is removed with the fixture. The read test waits for the screen's
 * asynchronous read before it inspects the preview, ticks rows, imports and saves the report.
 */
#include "support/screenshot.h"
#include "support/screentest.h"

#include "tables/importlayout.h"
#include "ui/tables/frmimportaempregados.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace Zv;
using namespace Zv::Ui;
using ZvTest::ScreenTest;

class ImportScreen : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The base setup can skip the test or fail fatally, and then there is no database to fill.
        if (IsSkipped() || HasFatalFailure())
            return;
        // These rows let the values typed later resolve: "1" becomes establishment "0001", as the
        // saved employee shows.
        insert("Estabelecimentos", {{"Codigo", "0001"}, {"Descricao", "Sede"}});
        insert("Departamentos", {{"Codigo", "01"}, {"Descricao", "Produção"}});
        insert("Seccoes", {{"Codigo", "0001"}, {"Descricao", "Montagem"}});
        insert("TiposHorarios", {{"Codigo", "D1"}, {"Descricao", "Diurno"}});
        // This employee makes file row 2 a duplicate, so that row is previewed as "Existente" and
        // cannot be imported.
        insert("Empregados", {{"Codigo", "00002"}, {"Nome", "Já Cá Está"}});
        QList<Tables::ImportField> fields = Tables::importableFields();
        for (Tables::ImportField &f : fields) {
            // The position is the one-based index in the list, and 0 for any field not in it. For
            // example "Nome" gets position 2 and is active, while any other field gets -1 + 1 = 0
            // and is left inactive.
            const int position = QStringList{"Codigo", "Nome", "DataNasce"}.indexOf(f.campo) + 1;
            f.active = position > 0;
            f.posicao = position;
        }
        // The field separator "O" takes its character from SeparadorCampoOutro, as the layout test
        // in the table screens shows. LinhaInicial 2 skips the file's header line.
        insert("TemplatesImportacao", {{"Codigo", "01"}, {"Descricao", "Texto delimitado"}, {"TipoFicheiro", "T"},
                                       {"SeparadorRegisto", "10"}, {"SeparadorCampo", "O"},
                                       {"SeparadorCampoOutro", ";"}, {"LinhaInicial", 2},
                                       {"Definicao", Tables::fieldsToXml(fields)}});
        // m_dir must exist before the file path is built inside it.
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath("empregados.csv");
        QFile f(m_file);
        f.open(QIODevice::WriteOnly);
        f.write("Código;Nome;Nascimento\n1;Ana Sousa;05/03/1990\n2;Repetida;\n3;Data Má;31/02/1990\n4;Rui Lopes;\n");
    }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_P(ImportScreen, ReadsIntoThePreviewAndImportsTheTickedRows)
{
    FrmImportaEmpregados screen;
    screen.show();
    click(&screen, "cmdLer");
    // Reading with no file chosen only warns and leaves the preview empty.
    EXPECT_EQ(messages, QStringList{"Atenção:|Tem que seleccionar um ficheiro válido!"});

    type(child(&screen, "txtFicheiro"), m_file);
    type(child(&screen, "txtTemplate"), "1");
    for (const char *field : {"txtEstabelecimento", "txtDepartamento", "txtSeccao"})
        type(child(&screen, field), "1");
    type(child(&screen, "txtTipoHorario"), "D1");
    // Index 1 is the encoding that the saved report later names as "utf-8". The file's accented
    // names only come out right under that encoding.
    child<QComboBox>(&screen, "cmbCodificacao")->setCurrentIndex(1);
    click(&screen, "cmdLer");
    // The read runs without blocking the screen, so the test polls reading() for up to 10 seconds
    // before it looks at the results.
    QTRY_VERIFY_WITH_TIMEOUT(!screen.reading(), 10000);
    EXPECT_EQ(child<QLabel>(&screen, "lblContagem")->text(), "4 Empregados Processados ");

    auto *list = child<QTableWidget>(&screen, "lstPreview");
    ASSERT_EQ(list->rowCount(), 4);
    // There are six columns: file line, code, name, date, status and a reason.
    ASSERT_EQ(list->columnCount(), 6);
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->item(r, c)->text();
        // The first cell's check state is appended to the row text, so one string captures both
        // the text and the tick.
        return cells.join('|') + (list->item(r, 0)->checkState() == Qt::Checked ? " [x]" : " [ ]");
    };
    EXPECT_EQ(row(0), "2|00001|Ana Sousa|1990-03-05|Novo| [x]");
    EXPECT_EQ(row(1), "3|00002|Repetida||Existente|Empregado já existente [ ]");
    // An impossible date refuses the row, and the reason quotes the raw text.
    EXPECT_EQ(row(2), "4|00003|Data Má||Recusado|Data inválida em Data de Nascimento: 31/02/1990 [ ]");
    EXPECT_EQ(row(3), "5|00004|Rui Lopes||Novo| [x]");
    // A refused row has no check box, so it can never be imported.
    EXPECT_FALSE(list->item(2, 0)->flags() & Qt::ItemIsUserCheckable);
    ZvTest::saveScreenshot(&screen, "frmImportaEmpregados-preview");

    // The user leaves Rui out.
    list->item(3, 0)->setCheckState(Qt::Unchecked);
    click(&screen, "cmdImportar");
    EXPECT_EQ(child<QLabel>(&screen, "lblContagem")->text(), "1 Empregados Gravados ");
    // COALESCE keeps the existing employee's row in the result, because concatenating a NULL would
    // turn the whole value into NULL. The new employee carries the establishment "0001" and
    // schedule type "D1" chosen on the screen.
    EXPECT_EQ(column("SELECT Codigo || Nome || COALESCE(Estabelecimento, '') || COALESCE(TipoHorario, '') "
                     "FROM Empregados ORDER BY Codigo"),
              QStringList({"00001Ana Sousa0001D1", "00002Já Cá Está"}));
    // After the import, the imported row's status changes to "Adicionado", while the unticked row
    // keeps "Novo".
    EXPECT_EQ(list->item(0, 4)->text(), "Adicionado");
    EXPECT_EQ(list->item(3, 4)->text(), "Novo");

    const QString report = m_dir.filePath("relatorio.txt");
    ASSERT_TRUE(screen.saveReport(report));
    QFile saved(report);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    // The report's rows are tab-separated and, as expected here, have no date column.
    EXPECT_TRUE(text.contains("4\t00003\tData Má\tRecusado\tData inválida em Data de Nascimento: 31/02/1990\n"));
    EXPECT_TRUE(text.contains("Codificação: utf-8"));
}

TEST_P(ImportScreen, LooksFinished)
{
    FrmImportaEmpregados screen;
    screen.resize(1000, 700);
    screen.show();
    type(child(&screen, "txtFicheiro"), m_file);
    type(child(&screen, "txtTemplate"), "1");
    for (const char *field : {"txtEstabelecimento", "txtDepartamento", "txtSeccao"})
        type(child(&screen, field), "1");
    type(child(&screen, "txtTipoHorario"), "D1");
    // The size hint must fit a 1024×768 screen.
    EXPECT_LE(screen.sizeHint().width(), 1024);
    EXPECT_LE(screen.sizeHint().height(), 768);
    ZvTest::saveScreenshot(&screen, "frmImportaEmpregados");
}

// The TEST_P cases in this file run only through this suite registration.
ZV_DB_TEST_SUITE(ImportScreen);
