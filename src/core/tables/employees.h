#pragma once

#include "tables/tablestore.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace Zv::Tables {

inline const QString kEmployeeForm = QStringLiteral("frmTabEmpregadosIns");
inline const QString kEmployeeCaption = QStringLiteral("Empregados");

// Option lists of the record.
inline const QString kSexOptions = QStringLiteral("M:Masculino;F:Feminino;");
// Authentication modes of the fingerprint terminals (Empregados.NacTipoAut).
inline const QString kAuthModes = QStringLiteral(
    "1:Impressão Digital;2:Password;4:Cartão;3:Impressão Digital e Password;"
    "5:Impressão Digital e Cartão;6:Password e Cartão;7:Impressão Digital, Password e Cartão;"
    "131:Impressão Digital ou Password;133:Impressão Digital ou Cartão;134:Password ou Cartão;"
    "135:Impressão Digital, Password ou Cartão;");
// The modes that need a card: those whose label names "Cartão".
bool authModeUsesCard(const QString &mode);

// Everything the employee record saves.
struct EmployeeInput
{
    Mode mode = Mode::New;
    qint64 numRegisto = 0;
    QVariantMap values; // columns of Empregados as edited (without Pin and Foto)
    QString pin;
    QString pinConfirmation;
    enum class Photo { Keep, Replace, Clear } photo = Photo::Keep;
    QByteArray photoBytes; // Replace: the image file's content
    QString nifRead;       // the NIF the record was read with (kept as it is, even when invalid)
};

// The rule of one field of the record, by column: "Codigo" present; "NIF" nine digits with
// its check digit (or empty, or unchanged since read: an older row's number does not block it); "Estabelecimento", "Departamento", "Seccao", "TipoHorario"
// present; "Pin" (the two PIN fields equal, present when asked, four digits); "Impressao1"
// (captured when obligatory); "NacRF2" (a card number when the authentication mode uses one).
std::optional<Refusal> checkEmployeeField(const EmployeeInput &input, const QString &column);
// The columns that have a rule, in the order of the record's fields.
const QStringList &employeeRuledColumns();
// The first refusal in the order of the record's fields (the name question aside).
std::optional<Refusal> checkEmployee(const EmployeeInput &input);
// The name question ("Registo Sem Nome!" with "Voltar" / "Continuar") is asked when this is true.
bool lacksName(const EmployeeInput &input);
inline const QString kNoName = QStringLiteral("Registo Sem Nome!");
// The ninth digit of a NIF from its first eight digits.
int nifCheckDigit(QStringView firstEight);
// A Portuguese tax number: nine digits, the last one the check digit of the other eight.
bool validNif(const QString &nif);
inline const QString kInvalidNif = QStringLiteral("NIF Inválido! Tem que ter nove algarismos.");

// Saves after the checks above (a change keeps the code it was read with): new code free, card not given to another employee, row not
// deleted meanwhile; the PIN enciphered, the photograph stored or cleared to NULL, all in one
// transaction; logged. Throws DbError.
SaveResult saveEmployee(const QSqlDatabase &db, const EmployeeInput &input);

// The PIN as shown (deciphered); an unreadable stored value shows empty.
QString storedPin(const QVariantMap &record);

// Names of the PCs known to the configuration database (RP_PCs), in order. Throws DbError.
QStringList workstations(const QSqlDatabase &configDb);
// ListaPCs: names separated by ";".
QStringList splitPcList(const QString &list);
QString joinPcList(const QStringList &names);

// Clears a stored fingerprint and logs it (module "RP", action "A"). Throws DbError.
void clearFingerprint(const QSqlDatabase &db, const QString &employee);

// Values of a new employee: the flags that default to on, the company's default schedule type.
QVariantMap newEmployeeDefaults(const QSqlDatabase &db);

// The image files the photograph may be loaded from.
inline const QString kPhotoFilter = QStringLiteral(
    "Todas as Imagens (*.bmp *.gif *.jpg);;Windows BitMaps (*.bmp);;Gif's (*.gif);;JPeg's (*.jpg)");

} // namespace Zv::Tables
