/*
 * Tests the employee rules: the ordered refusals that checkEmployee gives for an EmployeeInput,
 * and what saveEmployee writes to the company database for PINs, card numbers, duplicate codes,
 * photos and the audit log. It also covers the helpers that read and join the workstation list.
 * The employee() helper builds an input that passes every check. Each case edits its own copy, so
 * the single refusal checkEmployee returns shows which rule fires first. The database tests are
 * TEST_P cases on the CompanyTest fixture, instantiated by ZV_DB_TEST_SUITE at the end.
 */
#include "support/companytest.h"

#include "db/sql.h"
#include "tables/employees.h"
#include "users/passwordcipher.h"

#include <functional>

using namespace Zv;
using namespace Zv::Tables;
using ZvTest::CompanyTest;

namespace {

// Fills every field that checkEmployee requires and leaves the PIN, the fingerprint and the card
// number unrequired; the first case in RefusalsInTheirOrder shows the result is accepted
// unchanged. Nome is "Empregado " plus the code as passed, so employee("1") is logged as "00001 -
// Empregado 1": the name keeps the unpadded code while the stored code is padded.
EmployeeInput employee(const QString &code)
{
    EmployeeInput input;
    input.values = {{"Codigo", code},          {"Nome", QStringLiteral("Empregado ") + code},
                    {"TipoHorario", "0001"},   {"Estabelecimento", "0001"},
                    {"Departamento", "01"},    {"Seccao", "0001"},
                    {"PedePin", 0},            {"FPObrig", 0},
                    {"NacTipoAut", "1"},       {"NacRF1", ""},
                    {"NacRF2", ""}};
    return input;
}

// Turns the optional refusal into its text, or an empty string when the input passes, so accepted
// and refused cases compare through one EXPECT_EQ.
QString firstRefusal(const EmployeeInput &input)
{
    const auto r = checkEmployee(input);
    return r ? r->text : QString();
}

} // namespace

TEST(EmployeeChecks, RefusalsInTheirOrder)
{
    struct Case
    {
        std::function<void(EmployeeInput &)> change;
        QString message;
    };
    // checkEmployee returns only its first refusal, so a case that breaks two fields fixes their
    // order. A blank code outranks an empty schedule type, and a bad NIF outranks a missing
    // facility. "123456788" is refused while "123456789" and "500000000" pass, so the NIF's digits
    // are checked and not only its format. The same bad NIF passes when nifRead holds it, so a NIF
    // left as it was read is not checked again. A PIN of "0042" passes, so leading zeros count as
    // digits.
    const QList<Case> cases = {
        {[](EmployeeInput &) {}, QString()},
        {[](EmployeeInput &e) { e.values["Codigo"] = " "; e.values["TipoHorario"] = ""; },
         "Não Pode Criar um Registo Sem Indicar o Código!"},
        // In the order of the record: the section comes before the schedule type.
        {[](EmployeeInput &e) { e.values["TipoHorario"] = ""; e.values["Seccao"] = ""; },
         "Não Pode Continuar Sem Indicar a Secção!"},
        {[](EmployeeInput &e) { e.values["TipoHorario"] = ""; }, "Não Pode Continuar Sem Indicar o Tipo de Horário!"},
        {[](EmployeeInput &e) { e.values["NIF"] = "abc12"; e.values["Estabelecimento"] = ""; }, kInvalidNif},
        {[](EmployeeInput &e) { e.values["NIF"] = "123456788"; }, kInvalidNif},
        {[](EmployeeInput &e) { e.values["NIF"] = "123456789"; }, QString()},
        {[](EmployeeInput &e) { e.values["NIF"] = "500000000"; }, QString()},
        {[](EmployeeInput &e) { e.values["NIF"] = e.nifRead = "123456788"; }, QString()},
        {[](EmployeeInput &e) { e.values["Estabelecimento"] = ""; }, "Não Pode Continuar Sem Indicar o Estabelecimento!"},
        {[](EmployeeInput &e) { e.values["Departamento"] = ""; }, "Não Pode Continuar Sem Indicar o Departamento!"},
        {[](EmployeeInput &e) { e.values["Seccao"] = ""; }, "Não Pode Continuar Sem Indicar a Secção!"},
        {[](EmployeeInput &e) { e.pin = "1234"; e.pinConfirmation = "1235"; }, "Os Pin's não são  coincidentes!"},
        {[](EmployeeInput &e) { e.values["PedePin"] = 1; }, "Tem que Indicar o Pin!"},
        {[](EmployeeInput &e) { e.pin = e.pinConfirmation = "12a4"; }, "O Pin tem que ser numérico!"},
        {[](EmployeeInput &e) { e.pin = e.pinConfirmation = "123"; }, "O Pin tem que ter quatro dígitos!"},
        {[](EmployeeInput &e) { e.pin = e.pinConfirmation = "12345"; }, "O Pin tem que ter quatro dígitos!"},
        {[](EmployeeInput &e) { e.pin = e.pinConfirmation = "0042"; e.values["PedePin"] = 1; }, QString()},
        {[](EmployeeInput &e) { e.values["FPObrig"] = 1; }, "Tem que Indicar a Impressão  Digital!"},
        {[](EmployeeInput &e) { e.values["FPObrig"] = 1; e.values["Impressao1"] = "FIR"; }, QString()},
        {[](EmployeeInput &e) { e.values["NacTipoAut"] = "133"; }, "Não Indicou o Número do Cartão!"},
        {[](EmployeeInput &e) { e.values["NacTipoAut"] = "6"; e.values["NacRF2"] = "77"; }, QString()},
        {[](EmployeeInput &e) { e.values["NacTipoAut"] = "131"; }, QString()},
    };
    // Each case starts from a fresh input, so no edit carries into the next case; the index names
    // the failing case in the message.
    for (int i = 0; i < cases.size(); ++i) {
        EmployeeInput input = employee("00001");
        cases[i].change(input);
        EXPECT_EQ(firstRefusal(input), cases[i].message) << "case " << i;
    }
    // A Nome made only of spaces counts as missing; this rule is tested through lacksName and not
    // through the ordered list.
    EmployeeInput noName = employee("00001");
    noName.values["Nome"] = "  ";
    EXPECT_TRUE(lacksName(noName));
}

class Employees : public CompanyTest
{
};

// The PIN is stored as 32 characters that decipher turns back into the typed "0427". A card is the
// pair NacRF1 and NacRF2: the same pair is refused for a second employee, and another NacRF1 makes
// it a different card.
TEST_P(Employees, PinIsStoredEncipheredAndCardsAreUnique)
{
    EmployeeInput first = employee("1");
    first.pin = first.pinConfirmation = "0427";
    first.values["NacRF1"] = "12";
    first.values["NacRF2"] = "5501";
    // numRegisto is kept so that the later change can address this same row.
    const SaveResult saved = saveEmployee(db(), first);
    ASSERT_FALSE(saved.refusal);
    // The employee was saved with code "1" and is found under "00001", so codes are padded to five
    // digits.
    const QString stored = column("SELECT Pin FROM Empregados WHERE Codigo = '00001'").value(0);
    EXPECT_EQ(stored.size(), 32);
    EXPECT_EQ(decipher(stored), "0427");

    EmployeeInput second = employee("2");
    second.values["NacRF1"] = "12";
    second.values["NacRF2"] = "5501";
    const SaveResult refused = saveEmployee(db(), second);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->text, "O Número Indicado para o cartão já foi atribuido!");
    second.values["NacRF1"] = "13"; // another facility: another card
    EXPECT_FALSE(saveEmployee(db(), second).refusal);
    // Cards without a facility code are compared as well.
    EmployeeInput third = employee("3"), fourth = employee("4");
    third.values.remove("NacRF1");
    third.values["NacRF2"] = fourth.values["NacRF2"] = "9000";
    EXPECT_FALSE(saveEmployee(db(), third).refusal);
    // fourth keeps NacRF1 as an empty string while third had the key removed. They still clash on
    // NacRF2 "9000", so an absent facility code and an empty one compare as equal.
    EXPECT_TRUE(saveEmployee(db(), fourth).refusal);

    // The same employee saved again with his own card (a change carries the code as read).
    first.mode = Mode::Change;
    // In change mode the row is found by numRegisto. Its own card therefore does not count as a
    // duplicate, and an empty PIN clears the stored Pin to an empty string.
    first.numRegisto = saved.numRegisto;
    first.values["Codigo"] = "00001";
    first.pin = first.pinConfirmation = "";
    EXPECT_FALSE(saveEmployee(db(), first).refusal);
    EXPECT_EQ(column("SELECT Pin FROM Empregados WHERE Codigo = '00001'"), QStringList{""});

    // A new employee with an existing code.
    EXPECT_EQ(saveEmployee(db(), employee("00002")).refusal->text, "Registo Já Existente!");
    // Each accepted new record adds an N entry and the change adds an A entry. The refused saves
    // (the first card clash, the fourth employee and the duplicate code) add none. The entry for
    // 00002 carries the name from its first save, "Empregado 2".
    EXPECT_EQ(logEntries(), (QStringList{"TB|N|00001 - Empregado 1", "TB|N|00002 - Empregado 2",
                                         "TB|N|00003 - Empregado 3", "TB|A|00001 - Empregado 1"}));
}

// Replace stores the photo bytes exactly, Keep leaves them alone while other fields change, and
// Clear writes NULL rather than an empty value.
TEST_P(Employees, PhotoIsStoredKeptAndClearedToNull)
{
    EmployeeInput input = employee("00003");
    input.photo = EmployeeInput::Photo::Replace;
    // The explicit length of 11 keeps the bytes after the embedded zero byte, which a plain C
    // string would cut off.
    input.photoBytes = QByteArray("\x89PNG\r\n\x1a\n\0\1\2", 11);
    const SaveResult saved = saveEmployee(db(), input);
    ASSERT_FALSE(saved.refusal);
    auto photo = [&] {
        return Sql::scalar(db(), "SELECT Foto FROM Empregados WHERE Codigo = '00003'");
    };
    EXPECT_EQ(photo().toByteArray(), input.photoBytes);

    input.mode = Mode::Change;
    input.numRegisto = saved.numRegisto;
    input.photo = EmployeeInput::Photo::Keep;
    input.values["Nome"] = "Outro nome";
    ASSERT_FALSE(saveEmployee(db(), input).refusal);
    EXPECT_EQ(photo().toByteArray(), input.photoBytes);

    input.photo = EmployeeInput::Photo::Clear;
    ASSERT_FALSE(saveEmployee(db(), input).refusal);
    EXPECT_TRUE(photo().isNull());
}

TEST_P(Employees, WorkstationsComeFromTheConfiguration)
{
    for (const char *name : {"POSTO2", "POSTO1"})
        Sql::exec(configDb(), "INSERT INTO RP_PCs (MachineName) VALUES (?)", {QString::fromLatin1(name)});
    // The rows were inserted as POSTO2 then POSTO1, yet workstations returns them sorted.
    EXPECT_EQ(workstations(configDb()), (QStringList{"POSTO1", "POSTO2"}));
    // Empty entries between or after the ';' separators are dropped.
    EXPECT_EQ(splitPcList("POSTO1;;POSTO2;"), (QStringList{"POSTO1", "POSTO2"}));
    EXPECT_EQ(joinPcList({"A", "B"}), "A;B");
}

ZV_DB_TEST_SUITE(Employees);
