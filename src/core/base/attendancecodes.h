#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <optional>

namespace Zv {

// Result of a schedule period (CHorarioPeriodos::Resultado) or of a day
// (CHorarioData::ResultadoPeriodos). The values are the codes shown and written out as numbers.
enum class ResultCode : qint16 {
    NotEvaluated = -1, // no punches and nothing to say: holiday, rest day, no periods
    Fulfilled = 0,
    Absent = 1,         // a period without punches on a working day
    InvalidPunches = 2, // two punches of the same kind in a row, or entries and exits unpaired
    ToCheck = 3,        // late entry, early exit or a break problem
    Vacation = 6,       // attendance-map cells only: a whole day of an absence type marked as
                        // vacation (the day's own result stays Regularised)
    Regularised = 8,    // an absence record covers the period or the day
    Overtime = 10,      // fulfilled, with more minutes worked than the period is worth
    WeekNotMet = 11,    // the week's hours were not met
    HoursNotMet = 12,   // fewer minutes than required, more break than permitted, or the day's
                        // or the range's hours not met
};

// A code equals the number it is written as (the engine's JSON output carries these numbers).
constexpr bool operator==(ResultCode code, int value)
{
    return qint16(code) == value;
}

// What a punch is (MovHorario.EntraSai holds "E" or "S"); the engine also carries the two
// boundaries of an absence interval as punches ("FE", "FS").
enum class PunchKind { Entry, Exit, AbsenceStart, AbsenceEnd };

// The stored text of a kind: "E", "S", "FE", "FS".
constexpr QLatin1String punchKindText(PunchKind kind)
{
    switch (kind) {
    case PunchKind::Entry:
        return QLatin1String("E");
    case PunchKind::Exit:
        return QLatin1String("S");
    case PunchKind::AbsenceStart:
        return QLatin1String("FE");
    case PunchKind::AbsenceEnd:
        return QLatin1String("FS");
    }
    return QLatin1String();
}

// The kind of a stored text (exact match), nothing for any other text.
std::optional<PunchKind> punchKindFromText(QStringView text);

// The option list of the two punch directions, keyed by their stored text.
inline const QString kPunchDirectionOptions = QStringLiteral("E:Entrada;S:Saída;");

// Where a punch came from (MovHorario.Proveniencia).
enum class PunchOrigin : qint16 {
    Manual = 0,
    Fingerprint = 1,
    Pin = 2,
    FingerprintPassword = 3,
    RfCard = 4,
    FingerprintCard = 5,
    CardPassword = 6,
    FingerprintCardPassword = 7,
    ActiveRfidTag = 8,
    Face = 9,
    VirtualClock = 99, // the virtual clock and its forced registration
    NacFingerprint = 128,
};

// The option list of the origins, keyed by their stored value.
inline const QString kPunchOriginOptions = QStringLiteral(
    "0:Manual;99:Relógio Virtual;1:Impressão Digital;2:Pin;4:Cartão RF;3:Impressão+Password;"
    "5:Impressão+Cartão;6:Cartão+Password;7:Impressão+Cartão+Password;8:Tag RFID Activa com Botão;"
    "9:Cara;128:NAC Impressão;");

} // namespace Zv
