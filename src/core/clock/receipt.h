#pragma once

#include "reports/reportdocument.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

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

QList<ReceiptField> parseReceiptLayout(const QString &campos);
QString serializeReceiptLayout(const QList<ReceiptField> &fields);
// The company's layout (first ConfiguraTaloes row); empty when none is stored.
QList<ReceiptField> loadReceiptLayout(const QSqlDatabase &db);

struct ReceiptPunch
{
    QString empregado;
    QString entraSai;   // "E" / "S"
    QString data;       // "yyyy-mm-dd"
    QString hora;       // "hh:mm"
    bool forcado = false;
    QString observacoes;
};

// Prints a punch receipt in the company's layout (a job titled "Impressão de Talões", portrait,
// fields in list order). False when the printer failed; the user has been told.
bool printReceipt(const QSqlDatabase &db, const ReceiptPunch &punch,
                  Reports::ReportOutput output = Reports::ReportOutput::Printer);

} // namespace Zv::Clock
