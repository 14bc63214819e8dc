#pragma once

#include "base/refusal.h"
#include "print/reportdocument.h"

#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace Zv::Clock {

// One printable field of the punch receipt, as ConfiguraTaloes.Campos stores it: ten values
// joined by "<V>", each record ended by "<F>". Positions are millimetres from the page's corner.
struct ReceiptField
{
    QString CampoDesc;
    QString Fonte = QStringLiteral("Arial");
    double Tamanho = 10;
    bool Bold = false, Italic = false, Underline = false;
    double PosX = 0, PosY = 0;
    QString Align = QStringLiteral("L"); // "L", "R", "C"
    int CampoKey = 0;                    // 0 free text … 13 punch remarks
};

// The field chooser's labels, by field number.
QStringList receiptFieldCatalogue();
// Why a field cannot be kept (a free text without text), or nothing.
std::optional<Refusal> receiptFieldRefusal(const ReceiptField &field);

QList<ReceiptField> parseReceiptLayout(const QString &campos);
QString serializeReceiptLayout(const QList<ReceiptField> &fields);
// The company's layout (first ConfiguraTaloes row); empty when none is stored.
QList<ReceiptField> loadReceiptLayout(const QSqlDatabase &db);
// Stores the layout in the first ConfiguraTaloes row (added when the table is empty).
void saveReceiptLayout(const QSqlDatabase &db, const QList<ReceiptField> &fields);

struct ReceiptPunch
{
    QString empregado; // empty: the first employee (a test receipt)
    QString entraSai;  // "E" / "S"
    QString data;      // "yyyy-mm-dd"
    QString hora;      // "hh:mm"
    bool forcado = false;
    QString observacoes;
};

// Prints a punch receipt in the company's layout (a job titled "Impressão de Talões", portrait,
// fields in list order). False when the printer failed; the user has been told.
bool printReceipt(const QSqlDatabase &db, const ReceiptPunch &punch,
                  Reports::ReportOutput output = Reports::ReportOutput::Printer);
// The same in a given layout (the editor's test receipt).
bool printReceipt(const QSqlDatabase &db, const ReceiptPunch &punch,
                  const QList<ReceiptField> &layout,
                  Reports::ReportOutput output = Reports::ReportOutput::Printer);

} // namespace Zv::Clock

Q_DECLARE_METATYPE(Zv::Clock::ReceiptField)
