/*
 * Checks and saves one employee record from a form's values. It also holds helpers used elsewhere:
 * new-record defaults, the card-mode test, PIN recovery, workstation lists and fingerprint
 * clearing. checkEmployee runs checkEmployeeField over employeeRuledColumns in order and stops at
 * the first refusal. saveEmployee then builds a SaveRequest whose extra check refuses a card
 * number that another employee holds.
 */
#include "tables/employees.h"

#include "base/ediv.h"
#include "db/sql.h"
#include "users/passwordcipher.h"

namespace Zv::Tables {

namespace {

const QString kAtencao = QStringLiteral("Atenção:");

std::optional<Refusal> refuse(const char *text)
{
    return Refusal{kAtencao, QString::fromUtf8(text)};
}

QString text(const EmployeeInput &input, const char *column)
{
    // Every read is trimmed, so a value of only spaces counts as empty.
    return input.values.value(QString::fromLatin1(column)).toString().trimmed();
}

bool flag(const EmployeeInput &input, const char *column)
{
    // Missing or non-numeric values read as 0, that is, false.
    return input.values.value(QString::fromLatin1(column)).toInt() != 0;
}

} // namespace

bool authModeUsesCard(const QString &mode)
{
    // The mode is looked up in kAuthModes through EDiv::eselChave, and counts as card-based when
    // the result contains 'Cartão'.
    return EDiv::eselChave(kAuthModes, mode.trimmed()).contains(QStringLiteral("Cartão"));
}

int nifCheckDigit(QStringView firstEight)
{
    // Weights the first eight digits from 9 down to 2 and takes the sum modulo 11; a remainder
    // below 2 gives 0, otherwise 11 minus it. Example: 12345678 sums to 156, and 156 % 11 = 2, so
    // the digit is 9. Needs at least eight characters; validNif checks that they are digits first.
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += firstEight.at(i).digitValue() * (9 - i);
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

bool validNif(const QString &nif)
{
    const QString t = nif.trimmed();
    // Valid means exactly nine ASCII digits after trimming, the last equal to the check digit of
    // the first eight; 123456789 passes.
    if (t.size() != 9)
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return t.at(8).digitValue() == nifCheckDigit(t);
}

const QStringList &employeeRuledColumns()
{
    // The order here is the order in which checkEmployee reports refusals.
    static const QStringList columns{QStringLiteral("Codigo"),          QStringLiteral("NIF"),
                                     QStringLiteral("Estabelecimento"), QStringLiteral("Departamento"),
                                     QStringLiteral("Seccao"),          QStringLiteral("TipoHorario"),
                                     QStringLiteral("Pin"),             QStringLiteral("Impressao1"),
                                     QStringLiteral("NacRF2")};
    return columns;
}

std::optional<Refusal> checkEmployeeField(const EmployeeInput &input, const QString &column)
{
    // Each rule fires only when column names it, so a single field can be checked alone as it is
    // edited.
    const auto missing = [&](const char *name) { return column == QLatin1String(name) && text(input, name).isEmpty(); };
    if (missing("Codigo"))
        return kNoCode;
    const QString nif = text(input, "NIF");
    // A NIF equal to the one read from the record is not re-validated, so an unchanged stored
    // value is accepted as it is; an empty NIF also passes.
    if (column == QLatin1String("NIF") && !nif.isEmpty() && nif != input.nifRead.trimmed() && !validNif(nif))
        return Refusal{kAtencao, kInvalidNif};
    if (missing("Estabelecimento"))
        return refuse("Não Pode Continuar Sem Indicar o Estabelecimento!");
    if (missing("Departamento"))
        return refuse("Não Pode Continuar Sem Indicar o Departamento!");
    if (missing("Seccao"))
        return refuse("Não Pode Continuar Sem Indicar a Secção!");
    if (missing("TipoHorario"))
        return refuse("Não Pode Continuar Sem Indicar o Tipo de Horário!");
    if (column == QLatin1String("Pin")) {
        // PIN rules, in order: the two entries must match, a PIN is required when PedePin is set,
        // and a given PIN must be exactly four ASCII digits. Example: '12a4' fails as non-numeric
        // before its length is checked.
        const QString pin = input.pin.trimmed();
        if (pin != input.pinConfirmation.trimmed())
            return refuse("Os Pin's não são  coincidentes!");
        if (flag(input, "PedePin") && pin.isEmpty())
            return refuse("Tem que Indicar o Pin!");
        if (!pin.isEmpty()) {
            for (QChar c : pin)
                if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                    return refuse("O Pin tem que ser numérico!");
            if (pin.size() != 4)
                return refuse("O Pin tem que ter quatro dígitos!");
        }
    }
    // A fingerprint counts as present when either its text or its byte column is non-empty.
    if (column == QLatin1String("Impressao1") && flag(input, "FPObrig") && text(input, "Impressao1").isEmpty()
        && input.values.value(QStringLiteral("byteImpressao1")).toByteArray().isEmpty())
        return refuse("Tem que Indicar a Impressão  Digital!");
    // A card number is required only when the authentication mode is card-based.
    if (column == QLatin1String("NacRF2") && authModeUsesCard(text(input, "NacTipoAut"))
        && text(input, "NacRF2").isEmpty())
        return refuse("Não Indicou o Número do Cartão!");
    return std::nullopt;
}

std::optional<Refusal> checkEmployee(const EmployeeInput &input)
{
    for (const QString &column : employeeRuledColumns())
        if (auto refusal = checkEmployeeField(input, column))
            return refusal;
    return std::nullopt;
}

bool lacksName(const EmployeeInput &input)
{
    return text(input, "Nome").isEmpty();
}

SaveResult saveEmployee(const QSqlDatabase &db, const EmployeeInput &input)
{
    const TableDef &def = *definition(QStringLiteral("Empregados"));
    SaveRequest request;
    request.mode = input.mode;
    request.numRegisto = input.numRegisto;
    request.values = input.values;
    // Pin and Foto are removed from the form's values and set again below, so neither passes
    // through as typed.
    request.values.remove(QStringLiteral("Pin"));
    request.values.remove(QStringLiteral("Foto"));
    // Only a new record's code is normalised; an existing one is kept as stored, so it still names
    // the same row.
    const QString code =
        input.mode == Mode::New ? normaliseCode(text(input, "Codigo"), def.codeWidth) : text(input, "Codigo");
    request.values.insert(QStringLiteral("Codigo"), code);
    // The PIN is always stored enciphered, an empty one included.
    request.values.insert(QStringLiteral("Pin"), encipher(input.pin.trimmed()));
    // Foto is written only on Replace (the new bytes) or on Clear (a null byte array); otherwise
    // the request carries no Foto.
    if (input.photo == EmployeeInput::Photo::Replace)
        request.values.insert(QStringLiteral("Foto"), input.photoBytes);
    else if (input.photo == EmployeeInput::Photo::Clear)
        request.values.insert(QStringLiteral("Foto"), QVariant(QMetaType::fromType<QByteArray>()));

    const QString facility = text(input, "NacRF1");
    const QString card = text(input, "NacRF2");
    // Captures by value because the check runs later, inside save. It refuses a card whose
    // facility and number another employee holds: COALESCE lets a NULL facility match an empty
    // one, and the record's own code is excluded.
    request.extraCheck = [code, facility, card](const QSqlDatabase &db) -> std::optional<Refusal> {
        if (card.isEmpty())
            return std::nullopt;
        const QVariant other = Sql::scalar(
            db,
            QStringLiteral("SELECT Codigo FROM Empregados WHERE COALESCE(NacRF1, '') = ? AND NacRF2 = ? "
                           "AND Codigo <> ?"),
            {bindText(facility), card, code});
        if (other.isValid())
            return refuse("O Número Indicado para o cartão já foi atribuido!");
        return std::nullopt;
    };
    request.logCaption = kEmployeeCaption + titleSuffix(input.mode);
    request.logContent = code + QStringLiteral(" - ") + text(input, "Nome");
    return save(db, def, request);
}

QString storedPin(const QVariantMap &record)
{
    // A PIN that cannot be deciphered reads as empty instead of throwing.
    try {
        return decipher(record.value(QStringLiteral("Pin")).toString());
    } catch (const std::exception &) {
        return {};
    }
}

QStringList workstations(const QSqlDatabase &configDb)
{
    QSqlQuery query = Sql::exec(configDb, QStringLiteral("SELECT MachineName FROM RP_PCs ORDER BY MachineName"));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QStringList splitPcList(const QString &list)
{
    QStringList names;
    // Blank parts are dropped and each name is trimmed, so 'A; ;B' gives A and B; joinPcList puts
    // them back without spaces.
    for (const QString &part : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    return names;
}

QString joinPcList(const QStringList &names)
{
    return names.join(QLatin1Char(';'));
}

void clearFingerprint(const QSqlDatabase &db, const QString &employee)
{
    // Resets the text and the template count, sets the bytes to NULL, then logs the change under
    // the employee caption.
    Sql::exec(db,
              QStringLiteral("UPDATE Empregados SET Impressao1 = '', byteImpressao1 = NULL, "
                             "Impressao1TemplateCount = 0 WHERE Codigo = ?"),
              {employee});
    logEvent(QStringLiteral("RP"), QStringLiteral("A"),
             QStringLiteral("Limpeza de impressão digital do Empregado ") + employee, kEmployeeCaption);
}

QVariantMap newEmployeeDefaults(const QSqlDatabase &db)
{
    QVariantMap values;
    // Flags that start set for every new employee.
    for (const char *on : {"PodeAlterarEntraSai", "MostraTotaisHoras", "MostraFoto", "PodePedirRecibo",
                           "PodeVerRelatorio", "PerMinHorasEx"})
        values.insert(QString::fromLatin1(on), 1);
    values.insert(QStringLiteral("TQ_SyrisSecsSend"), 5);
    values.insert(QStringLiteral("NacTipoAut"), QStringLiteral("1"));
    values.insert(QStringLiteral("Sexo"), QStringLiteral("M"));
    // The schedule type is taken from the Configura row that comes first in NumRegisto order.
    values.insert(QStringLiteral("TipoHorario"),
                  Sql::scalar(db, QStringLiteral("SELECT TipoHorario FROM Configura ORDER BY NumRegisto")).toString());
    return values;
}

} // namespace Zv::Tables
