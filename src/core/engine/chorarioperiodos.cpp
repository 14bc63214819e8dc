/*
 * Builds and queries the schedule periods of one day. add turns a date and "hh:mm" start and end
 * into a dated window through PeriodRule::windowOn and prices it from the window's length, rounded
 * to two places. EnquadraMarcacao picks the period that a punch time or a window falls into.
 * FindPeriodo and Sort look periods up and order them by their time text. PrimeiraEntrada and
 * UltimaSaida scan a period's own punches by comparing "hh:mm" text.
 */
#include "engine/chorarioperiodos.h"

#include "base/enginetime.h"
#include "base/periodrule.h"

namespace Zv {

namespace {
// Decimal places kept when a period's length and its break are turned into its worth.
constexpr int kHourPrecision = 2;
}

const CMovsPonto *CHorarioPeriodos::PrimeiraEntrada() const
{
    const CMovsPonto *found = nullptr;
    // "99:99" sorts above every "hh:mm" time, so any entry beats it; the strict comparison keeps
    // the first of equal times.
    QString best = QStringLiteral("99:99");
    for (const CMovsPonto &punch : Marcacoes) {
        if (punch.is(PunchKind::Entry) && QString::compare(punch.Hora, best) < 0) {
            best = punch.Hora;
            found = &punch;
        }
    }
    return found;
}

const CMovsPonto *CHorarioPeriodos::UltimaSaida() const
{
    const CMovsPonto *found = nullptr;
    QString best = QStringLiteral("00:00");
    for (const CMovsPonto &punch : Marcacoes) {
        if (punch.is(PunchKind::Exit) && QString::compare(punch.Hora, best) > 0) {
            best = punch.Hora;
            found = &punch;
        }
    }
    return found;
}

CHorarioPeriodos &CHorarioPeriodosCOL::add(const QString &Data, const QString &HoraIni,
                                           const QString &HoraFim, const QString &DescPeriodo,
                                           qint16 AtrasoPermitido, qint16 IntervaloPermitido,
                                           qint16 DescontaIntervalo, const QString &Key)
{
    auto period = std::make_unique<CHorarioPeriodos>();
    period->HoraIni = HoraIni;
    period->HoraFim = HoraFim;
    const PeriodRule::Window window = PeriodRule::windowOn(
        EngineTime::parseDate(Data), EngineTime::parseTime(HoraIni), EngineTime::parseTime(HoraFim));
    period->DateIniPeriodo = window.start;
    period->DateFimPeriodo = window.end;
    period->DescPeriodo = DescPeriodo;
    period->AtrasoPermitido = AtrasoPermitido;
    period->IntervaloPermitido = IntervaloPermitido;
    period->Resultado = ResultCode::NotEvaluated;
    // Measured on the dated window rather than the text, so a period that crosses midnight still
    // gets its real length.
    const qint64 minutes =
        EngineTime::minutesBetween(period->DateIniPeriodo, period->DateFimPeriodo);
    // Each term is rounded on its own before the subtraction, so the worth is a difference of two
    // rounded values. For example, 09:00–13:00 is 240 minutes, and with a 30-minute break those 30
    // minutes are rounded and then taken off.
    Decimal4 worth = Decimal4::fromMinutes(minutes).rounded(kHourPrecision);
    // Any value other than exactly 1 leaves the break in the worth.
    if (DescontaIntervalo == 1)
        worth -= Decimal4::fromMinutes(IntervaloPermitido).rounded(kHourPrecision);
    period->TotalHorasPeriodo = worth;
    return append(std::move(period), Key);
}

CHorarioPeriodos *CHorarioPeriodosCOL::EnquadraMarcacao(const QDateTime &DataHora,
                                                        const QString &Tipo,
                                                        const QDateTime &InicioJanela,
                                                        const QDateTime &FimJanela) const
{
    Q_UNUSED(Tipo);
    // The window test is used only when both bounds are valid; otherwise only DataHora is tried.
    const bool window = InicioJanela.isValid() && FimJanela.isValid();
    for (CHorarioPeriodos &period : *this) {
        // Both tests run period by period, so an earlier period that merely contains DataHora wins
        // over a later one that holds the whole window.
        if (window && InicioJanela >= period.DateIniPeriodo && FimJanela <= period.DateFimPeriodo)
            return &period;
        if (DataHora.isValid()
            && PeriodRule::Window{period.DateIniPeriodo, period.DateFimPeriodo}.holds(DataHora))
            return &period;
    }
    return nullptr;
}

CHorarioPeriodos *CHorarioPeriodosCOL::FindPeriodo(const QString &HoraIni, const QString &HoraFim,
                                                   const QString &DescPeriodo) const
{
    // Exact, case-sensitive text matches on all three fields; the first match in collection order
    // wins.
    for (CHorarioPeriodos &period : *this)
        if (period.HoraIni == HoraIni && period.HoraFim == HoraFim
            && period.DescPeriodo == DescPeriodo)
            return &period;
    return nullptr;
}

void CHorarioPeriodosCOL::Sort()
{
    sortBy([](const CHorarioPeriodos &period) { return period.HoraIni; });
}

} // namespace Zv
