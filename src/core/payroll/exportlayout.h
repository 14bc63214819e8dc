#pragma once

#include "base/refusal.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <optional>

namespace Zv::Payroll {

// Text export layouts (ConfiguraExportTXT): the source, the fields in output order and how
// dates, times and numbers are written.

enum class ExportSource { Movements = 0, Punches = 1 };
enum class FileKind { Fixed = 0, Delimited = 1 };

// One entry of ListaCampos: Tabela<@>Campo<@>Comprimento<@>Texto<@>Tipo<#>. An empty type marks a
// pseudo-field ("text", "fieldsep", "recsep").
struct LayoutField
{
    QString tabela;
    QString campo;
    int comprimento = 0;
    QString texto;
    QString tipo; // "D" date, "H" time, "T" text, "V" number, "" pseudo-field
    bool operator==(const LayoutField &) const = default;
};

QList<LayoutField> parseFieldList(const QString &text);
QString encodeFieldList(const QList<LayoutField> &fields);

struct ExportLayout
{
    qint64 numRegisto = 0;
    QString codigo, descricao;
    int tipoExport = 0;       // ExportSource
    int movIntegraFiltro = 0; // 0 every kind, else MovIntegra.TipoRegisto
    int horarioRegAgrup = 0;  // punches: 1 one record per entry/exit pair
    int tipoFicheiro = 1;     // FileKind
    QString charVazio;
    int recSep = 2;
    QString recSepOutro;
    int fieldSep = 100;
    QString fieldSepOutro = QStringLiteral(";");
    QString dataFormato, dataSeparador;
    QString horaFormato, horaSeparador, horaSimAM, horaSimPM;
    QString valDecSep, valMilSep;
    int valNumDec = 2;
    int valNumMil = 3;
    QList<LayoutField> campos;
    QString header, trailer;

    ExportSource source() const { return tipoExport == 1 ? ExportSource::Punches : ExportSource::Movements; }
    bool fixedWidth() const { return tipoFicheiro == 0; }

    // The row's columns (catalog spelling) and back; ListaCampos encoded.
    QVariantMap toValues() const;
    static ExportLayout fromValues(const QVariantMap &values);
};

// Option lists of the layout editor.
extern const QString kSourceOptions;     // TipoExport
extern const QString kMovementKindOptions; // MovIntegraFiltro
extern const QString kGroupingOptions;   // HorarioRegAgrup
extern const QString kFileKindOptions;   // TipoFicheiro
extern const QString kSeparatorOptions;  // RecSep, FieldSep

// A column a source offers: its table (Tabela of a field entry), name and value type.
struct SourceColumn
{
    QString tabela;
    QString campo;
    QString tipo;
};
QList<SourceColumn> sourceColumns(ExportSource source);
// Pseudo-fields every layout may use.
QList<SourceColumn> pseudoFields();

// Reads a layout by code or by row number; nullopt when there is none. Throws DbError.
std::optional<ExportLayout> readLayout(const QSqlDatabase &db, const QString &code);
std::optional<ExportLayout> readLayout(const QSqlDatabase &db, qint64 numRegisto);

struct LayoutRow
{
    qint64 numRegisto = 0;
    QString codigo, descricao;
};
QVector<LayoutRow> listLayouts(const QSqlDatabase &db);

inline const Refusal kNoLayoutCode{QStringLiteral("Atenção:"),
                                   QStringLiteral("Não Pode Continuar Sem Indicar um Código!")};
inline const Refusal kNoLayoutDescription{QStringLiteral("Atenção:"), QStringLiteral("Registo Sem Descricao")};
inline const Refusal kLayoutExists{QStringLiteral("Atenção:"), QStringLiteral("Registo Já Existente!")};
inline const Refusal kLayoutDeleted{QStringLiteral("Atenção:"),
                                    QStringLiteral("Registo Eliminado por Outro Utilizador!")};
inline const Refusal kLayoutDeletedOnOpen{
    QStringLiteral("Atenção:"), QStringLiteral("O Registo Seleccionado Foi Eliminado por Outro Utilizador!")};

// Saves a new layout (numRegisto 0) or changes the row numRegisto, in one transaction with its
// checks: code, description, a new code that exists, a changed row deleted meanwhile. Writes
// the event-log entry. On success layout.numRegisto holds the row. Throws DbError.
std::optional<Refusal> saveLayout(const QSqlDatabase &db, ExportLayout &layout, bool isNew,
                                  const QString &logCaption);

} // namespace Zv::Payroll
