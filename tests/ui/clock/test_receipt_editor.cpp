/*
 * Drives the receipt-layout editor through its buttons, with the field dialog and the report
 * output replaced by test doubles. SetUp seeds one employee and a fixed clock. It also sets a
 * presentReport hook that stores the printed PDF's text in printedText instead of showing it.
 * answerFields queues the answers that the screen's editField callback hands out, one per click on
 * the add button. The first test adds, saves, reloads and test-prints a layout; the second deletes
 * rows under confirmation and checks that a denied access right blocks adding. TearDown clears the
 * hooks that refer to this fixture before the base fixture closes.
 */
#include "support/reporttest.h"
#include "support/screentest.h"

#include "session/mainmod.h"
#include "punches/receipt.h"
#include "db/sql.h"
#include "ui/clock/frmconfigurataloes.h"
#include "ui/common/prompts.h"

using namespace Zv;
using namespace Zv::Clock;

class ReceiptEditor : public ZvTest::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Stops when the base fixture skipped or failed, so the inserts below run only against a
        // fixture that is ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The only employee, so the name printed on the test receipt is this one's.
        insert(QStringLiteral("Empregados"), {{"Codigo", "00003"}, {"Nome", "Marta Lopes"}, {"TipoHorario", "DIA"}});
        sql().setClock([] { return QDateTime(QDate(2024, 3, 4), QTime(7, 45, 10)); });
        // Instead of showing the report, the hook keeps its text and reports success; it captures
        // this, which is why TearDown resets it.
        mainMod().presentReport = [this](const Reports::DocumentPtr &doc, Reports::ReportOutput) {
            printedText = ZvTest::pdfText(*doc);
            return true;
        };
    }
    void TearDown() override
    {
        // Both hooks are process-wide, so they are cleared for the next test: one refers to this
        // fixture, the other denies a control.
        mainMod().presentReport = nullptr;
        Ui::accessHook() = nullptr;
        screen.reset(); // before the fixture closes the windows left open
        ScreenTest::TearDown();
    }

    // The field dialog's answers, in order.
    void answerFields(QList<std::optional<ReceiptField>> answers)
    {
        // The list is captured by value in a mutable lambda, so each call pops the next answer;
        // once the queue runs out it returns nullopt.
        screen->editField = [answers](const ReceiptField &) mutable {
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        };
    }
    QStringList printedLines() const
    {
        QStringList lines;
        // Blank lines are dropped and the rest trimmed, so comparisons ignore the spacing in the
        // extracted text.
        for (const QString &line : printedText.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        return lines;
    }

    std::unique_ptr<FrmConfiguraTaloes> screen;
    QString printedText;
};

TEST_P(ReceiptEditor, FieldsAreAddedSavedReloadedAndTestPrinted)
{
    screen = std::make_unique<FrmConfiguraTaloes>();
    // Nothing to print yet.
    click(screen.get(), "cmdImprimirTeste");
    // With an empty layout the print button only warns; each recorded message is the title and the
    // text joined by a bar.
    EXPECT_EQ(messages, QStringList({"Atenção:|Não Pode Imprimir Sem Indicar pelo menos um Campo!"}));
    messages.clear();

    ReceiptField title;
    title.CampoDesc = QStringLiteral("Talão de Ponto");
    title.Bold = true;
    title.PosX = 10;
    title.PosY = 5;
    ReceiptField blank; // free text without text
    ReceiptField name;
    name.CampoKey = 2;
    name.CampoDesc = QStringLiteral("Empregado (Nome)");
    name.PosX = 10;
    name.PosY = 12;
    ReceiptField movement = name;
    movement.CampoKey = 11;
    movement.PosY = 19;
    ReceiptField remarks = name;
    remarks.CampoKey = 13;
    remarks.PosY = 26;
    // Five clicks take the five answers in order; the field with no text is refused with a warning
    // and not added, so four rows remain.
    answerFields({title, blank, name, movement, remarks});
    for (int i = 0; i < 5; ++i)
        click(screen.get(), "cmdAdicionar");
    EXPECT_EQ(messages, QStringList({"Atenção:|Não Poder Continuar Sem Indicar o Texto a Imprimir!"}));
    auto *list = child<QTreeWidget>(screen.get(), "lvwCampos");
    // Column 0 shows the description, so the three copies of name read alike although their keys
    // are 2, 11 and 13.
    EXPECT_EQ(cells(list, 0), QStringList({"Talão de Ponto", "Empregado (Nome)", "Empregado (Nome)", "Empregado (Nome)"}));
    // Column 3 shows bold as Sim/Não, and column 8 the alignment, Esquerda for fields that never
    // set one.
    EXPECT_EQ(cells(list, 3), QStringList({"Sim", "Não", "Não", "Não"}));
    EXPECT_EQ(cells(list, 8), QStringList({"Esquerda", "Esquerda", "Esquerda", "Esquerda"}));

    click(screen.get(), "cmdGravar");
    // The whole layout is one text value in ConfiguraTaloes, fields separated by <V>; four <F>
    // marks match the four rows kept.
    const QString stored = Sql::scalar(db(), QStringLiteral("SELECT Campos FROM ConfiguraTaloes")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("Talão de Ponto<V>Arial<V>10<V>1<V>0<V>0<V>10<V>5<V>L<V>0<F>")));
    EXPECT_EQ(stored.count(QStringLiteral("<F>")), 4);

    // Reopened: the same rows in the same order.
    screen = std::make_unique<FrmConfiguraTaloes>();
    // Serialising the reloaded rows must reproduce the stored text exactly, which shows that order
    // and values survive the round trip.
    EXPECT_EQ(screen->fields().size(), 4);
    EXPECT_EQ(serializeReceiptLayout(screen->fields()), stored);

    // The test receipt: an entry with the test remarks for the first employee; saving declined.
    answers = {2};
    // Printing first asks whether to save; the queued 2 declines and the receipt is still printed,
    // its rows in stored order.
    click(screen.get(), "cmdImprimirTeste");
    EXPECT_EQ(questions.last(), QStringLiteral("Configuração de Talões|Pretende Gravar a Configuração?"));
    EXPECT_EQ(printedLines(), QStringList({"Talão de Ponto", "Marta Lopes", "Entrada", "Observações de Teste"}));
}

TEST_P(ReceiptEditor, DeletionAsksAndAccessIsChecked)
{
    // Three free-text rows, Linha 1 to Linha 3, with PosY 0, 5 and 10.
    QList<ReceiptField> layout(3);
    for (int i = 0; i < 3; ++i) {
        layout[i].CampoDesc = QStringLiteral("Linha %1").arg(i + 1);
        layout[i].PosY = 5 * i;
    }
    // Written straight into the table, so the screen loads them when it is constructed.
    Sql::exec(db(), QStringLiteral("INSERT INTO ConfiguraTaloes (Campos) VALUES (?)"), {serializeReceiptLayout(layout)});
    screen = std::make_unique<FrmConfiguraTaloes>();
    auto *list = child<QTreeWidget>(screen.get(), "lvwCampos");
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    answers = {2}; // "Não"
    click(screen.get(), "cmdEliminar");
    // Declining the question leaves all three rows.
    EXPECT_EQ(cells(list, 0).size(), 3);
    answers = {1};
    // Confirming removes the two selected rows, the first and the third; both attempts asked the
    // same plural question.
    click(screen.get(), "cmdEliminar");
    EXPECT_EQ(questions, QStringList({"Confirmar Eliminação :|Pretende Eliminar os Campos Seleccionados?",
                                      "Confirmar Eliminação :|Pretende Eliminar os Campos Seleccionados?"}));
    EXPECT_EQ(cells(list, 0), QStringList({"Linha 2"}));
    list->topLevelItem(0)->setSelected(true);
    click(screen.get(), "cmdEliminar");
    // With one row selected, the question switches to the singular form.
    EXPECT_EQ(questions.last(), QStringLiteral("Confirmar Eliminação :|Pretende Eliminar o Campo Seleccionado?"));

    // Denies only the add button of this form; every other form and control stays allowed.
    Ui::accessHook() = [](const QString &form, const QString &control) {
        return !(form == QLatin1String("frmConfiguraTaloes") && control == QLatin1String("cmdAdicionar"));
    };
    answerFields({layout[0]});
    click(screen.get(), "cmdAdicionar");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).endsWith(QStringLiteral("|Acesso Negado!")));
    // The list is empty: the last deletion removed Linha 2, and the denied add put nothing back.
    EXPECT_TRUE(cells(list, 0).isEmpty());
}

ZV_DB_TEST_SUITE(ReceiptEditor);
