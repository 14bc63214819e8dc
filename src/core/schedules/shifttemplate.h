#pragma once

#include "base/refusal.h"
#include "tables/tablestore.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <optional>

namespace Zv::Schedules {

// How a shift template places its periods.
enum class TemplateKind {
    FixedWeekdays = 0, // the periods on the ticked weekdays (TrabSegunda … TrabDomingo)
    Alternating = 1,   // DiasTrabalho working days, then DiasDescanso rest days, repeated
    PerPeriod = 2,     // each period on its own weekdays
};

// Weekday flags Monday first (Segunda … Domingo), as the template stores them.
using WeekFlags = std::array<bool, 7>;
// The flag of a date in such a list.
inline bool flagOn(const WeekFlags &flags, const QDate &date)
{
    return flags[std::size_t(date.dayOfWeek() - 1)];
}

struct TemplatePeriod
{
    QString horaIni, horaFim; // "hh:mm"
    QString descricao;
    int atraso = 0;
    int intervalo = 0;
    WeekFlags days{}; // per-period templates only
    bool operator==(const TemplatePeriod &) const = default;
};

struct ShiftTemplate
{
    qint64 numRegisto = 0;
    QString codigo, descricao;
    TemplateKind kind = TemplateKind::FixedWeekdays;
    WeekFlags trab{};
    int diasTrabalho = 0, diasDescanso = 0;
    QList<TemplatePeriod> periods;
};

// ListaPeriodos: periods joined by "<@>", the fields of one joined by "<#>" in the order
// HoraIni, HoraFim, Descricao, AtrasoPermitido, IntervaloPermitido, Segunda … Domingo (1/0).
QString encodePeriods(const QList<TemplatePeriod> &periods);
QList<TemplatePeriod> decodePeriods(const QString &text);

inline const QString kTemplatesTable = QStringLiteral("TemplatesTurnos");
// " - Criação de Regra", " - Alteração de Regra", " - Consulta de Regra"
QString templateTitleSuffix(Tables::Mode mode);

// The template's row as the table stores it (Codigo, Descricao, ListaPeriodos, TipoDefinicao,
// TrabSegunda … TrabDomingo, DiasTrabalho, DiasDescanso) and back.
QVariantMap templateValues(const ShiftTemplate &t);
ShiftTemplate templateFromRow(const QVariantMap &row);

// One template by code, or every template in code order. Throw DbError.
std::optional<ShiftTemplate> loadTemplate(const QSqlDatabase &db, const QString &code);
QList<ShiftTemplate> loadTemplates(const QSqlDatabase &db);

inline const QString kNoPeriodsTitle = QStringLiteral("Atenção:");
inline const Refusal kNoTemplatePeriod{kNoPeriodsTitle,
                                       QStringLiteral("Não Pode Continuar Sem Indicar pelo Menos um Período!")};

// A period about to join the template's list: entry, exit, valid times, not inside one already
// there (on a shared weekday of a per-period template). The first refusal, or none.
std::optional<Refusal> checkTemplatePeriod(const TemplatePeriod &period,
                                           const QList<TemplatePeriod> &existing, TemplateKind kind);

} // namespace Zv::Schedules
