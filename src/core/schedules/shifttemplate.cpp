/*
 * Converts shift templates between ShiftTemplate and TemplatesTurnos rows. The periods are packed
 * into the one text column ListaPeriodos with two separators, the working-weekday flags go into
 * seven Trab columns, and the kind is stored as an integer in TipoDefinicao. templateValues builds
 * a row for writing, and templateFromRow reads one back, decoding the period text with
 * decodePeriods. checkTemplatePeriod validates a new period and reuses the schedule types'
 * containedIn rule by turning template periods into weekly periods through onWeekday.
 */
#include "schedules/shifttemplate.h"

#include "db/sql.h"
#include "schedules/scheduletype.h"

#include <QSqlQuery>
#include <QTime>

namespace Zv::Schedules {

namespace {

const QString kPeriodSeparator = QStringLiteral("<@>");
const QString kFieldSeparator = QStringLiteral("<#>");
// Index d matches t.trab[d] in both templateValues and templateFromRow.
const QStringList kTrabColumns{QStringLiteral("TrabSegunda"), QStringLiteral("TrabTerca"),
                               QStringLiteral("TrabQuarta"),  QStringLiteral("TrabQuinta"),
                               QStringLiteral("TrabSexta"),   QStringLiteral("TrabSabado"),
                               QStringLiteral("TrabDomingo")};
const QString kContinueTitle = QStringLiteral("Não Pode Continuar!");

bool validTime(const QString &text)
{
    // The text must be exactly five characters, so "8:00" fails; hours must run 00 to 23 and
    // minutes 00 to 59.
    return text.size() == 5 && QTime::fromString(text, QStringLiteral("hh:mm")).isValid();
}

// The period as a weekly period of one weekday, to compare spans with the schedule types' rule.
Period onWeekday(const TemplatePeriod &p, int weekday)
{
    // The result has no dates and zero tolerances, so containedIn compares only the times once the
    // weekdays match.
    Period period;
    period.weekday = weekday;
    period.horaIni = p.horaIni;
    period.horaFim = p.horaFim;
    return period;
}

} // namespace

QString encodePeriods(const QList<TemplatePeriod> &periods)
{
    QStringList encoded;
    for (const TemplatePeriod &p : periods) {
        // Each period becomes twelve fields. Example: 08:00 to 12:00 with no description, atraso
        // 5, intervalo 0 and only the first day flag set encodes as
        // 08:00<#>12:00<#><#>5<#>0<#>1<#>0<#>0<#>0<#>0<#>0<#>0.
        QStringList fields{p.horaIni, p.horaFim, p.descricao, QString::number(p.atraso),
                           QString::number(p.intervalo)};
        for (bool day : p.days)
            fields << (day ? QStringLiteral("1") : QStringLiteral("0"));
        encoded << fields.join(kFieldSeparator);
    }
    return encoded.join(kPeriodSeparator);
}

QList<TemplatePeriod> decodePeriods(const QString &text)
{
    QList<TemplatePeriod> periods;
    for (const QString &part : text.split(kPeriodSeparator)) {
        // Skipping blank parts makes an empty or NULL column decode to no periods.
        if (part.trimmed().isEmpty())
            continue;
        const QStringList f = part.split(kFieldSeparator);
        TemplatePeriod p;
        // Missing trailing fields come back empty from value(), so they read as 0 or as unticked
        // days. The description is the only field not trimmed.
        p.horaIni = f.value(0).trimmed();
        p.horaFim = f.value(1).trimmed();
        p.descricao = f.value(2);
        p.atraso = f.value(3).trimmed().toInt();
        p.intervalo = f.value(4).trimmed().toInt();
        for (int d = 0; d < 7; ++d)
            p.days[std::size_t(d)] = f.value(5 + d).trimmed() == QLatin1String("1");
        periods << p;
    }
    return periods;
}

QString templateTitleSuffix(Tables::Mode mode)
{
    switch (mode) {
    case Tables::Mode::New:
        return QStringLiteral(" - Criação de Regra");
    case Tables::Mode::Change:
        return QStringLiteral(" - Alteração de Regra");
    case Tables::Mode::View:
        break;
    }
    return QStringLiteral(" - Consulta de Regra");
}

QVariantMap templateValues(const ShiftTemplate &t)
{
    QVariantMap values{{QStringLiteral("Codigo"), t.codigo},
                       {QStringLiteral("Descricao"), t.descricao},
                       {QStringLiteral("ListaPeriodos"), encodePeriods(t.periods)},
                       {QStringLiteral("TipoDefinicao"), int(t.kind)},
                       {QStringLiteral("DiasTrabalho"), t.diasTrabalho},
                       {QStringLiteral("DiasDescanso"), t.diasDescanso}};
    for (int d = 0; d < 7; ++d)
        values.insert(kTrabColumns[d], t.trab[std::size_t(d)] ? 1 : 0);
    return values;
}

ShiftTemplate templateFromRow(const QVariantMap &row)
{
    ShiftTemplate t;
    t.numRegisto = row.value(QStringLiteral("NumRegisto")).toLongLong();
    t.codigo = row.value(QStringLiteral("Codigo")).toString();
    t.descricao = row.value(QStringLiteral("Descricao")).toString();
    const int kind = row.value(QStringLiteral("TipoDefinicao")).toInt();
    // Any value other than 1 or 2, including 0 or NULL, reads as FixedWeekdays.
    t.kind = kind == 1 ? TemplateKind::Alternating
                       : kind == 2 ? TemplateKind::PerPeriod : TemplateKind::FixedWeekdays;
    for (int d = 0; d < 7; ++d)
        t.trab[std::size_t(d)] = row.value(kTrabColumns[d]).toInt() != 0;
    t.diasTrabalho = row.value(QStringLiteral("DiasTrabalho")).toInt();
    t.diasDescanso = row.value(QStringLiteral("DiasDescanso")).toInt();
    t.periods = decodePeriods(row.value(QStringLiteral("ListaPeriodos")).toString());
    return t;
}

std::optional<ShiftTemplate> loadTemplate(const QSqlDatabase &db, const QString &code)
{
    // With several rows under one code, the lowest positive NumRegisto wins.
    QSqlQuery q = Sql::exec(
        db, QStringLiteral("SELECT * FROM TemplatesTurnos WHERE Codigo = ? AND NumRegisto > 0 ORDER BY NumRegisto"),
        {code});
    if (!q.next())
        return std::nullopt;
    return templateFromRow(Tables::rowOf(q, kTemplatesTable));
}

QList<ShiftTemplate> loadTemplates(const QSqlDatabase &db)
{
    QSqlQuery q = Sql::exec(
        db, QStringLiteral("SELECT * FROM TemplatesTurnos WHERE NumRegisto > 0 ORDER BY Codigo, NumRegisto"));
    QList<ShiftTemplate> all;
    while (q.next())
        all << templateFromRow(Tables::rowOf(q, kTemplatesTable));
    return all;
}

std::optional<Refusal> checkTemplatePeriod(const TemplatePeriod &period,
                                           const QList<TemplatePeriod> &existing, TemplateKind kind)
{
    if (period.horaIni.trimmed().isEmpty())
        return Refusal{kContinueTitle, QStringLiteral("Não Pode Continuar Sem Indicar a Entrada!")};
    if (period.horaFim.trimmed().isEmpty())
        return Refusal{kContinueTitle, QStringLiteral("Não Pode Continuar Sem Indicar a Saída!")};
    if (!validTime(period.horaIni) || !validTime(period.horaFim))
        return Refusal{kContinueTitle, QStringLiteral("Hora Inválida!")};
    for (const TemplatePeriod &other : existing) {
        // Fixed and alternating templates put every period on the same days; a per-period one
        // only the weekdays both periods are ticked on.
        QList<int> shared;
        // Kinds other than PerPeriod compare each pair once under placeholder day 0. PerPeriod
        // compares them on each weekday both periods tick, numbered d + 1. Example: 09:00 to 11:00
        // against an existing 08:00 to 12:00 is refused in a fixed template, but passes in a
        // per-period one when the two share no ticked day.
        if (kind != TemplateKind::PerPeriod)
            shared << 0;
        for (int d = 0; d < 7; ++d)
            if (kind == TemplateKind::PerPeriod && period.days[std::size_t(d)] && other.days[std::size_t(d)])
                shared << d + 1;
        for (int day : shared)
            if (containedIn(onWeekday(period, day), onWeekday(other, day)))
                return Refusal{kContinueTitle,
                               QStringLiteral("O Período Selecionado está Contido Noutro Período Já Introduzido!")};
    }
    return std::nullopt;
}

} // namespace Zv::Schedules
