// An employee's TQ terminal data: the checks of a save and the rules of the relays' time windows.
#include "terminals/tqemployee.h"

#include <gtest/gtest.h>

using namespace Zv::Terminals;

namespace {

// Each row builds a fresh employee with the fixed code 00001 and the row's mode, fingerprint flag,
// card and PIN, then compares checkTQEmployee's refusal text with the row's message. An empty
// message means the save is accepted.
TEST(TQEmployee, SaveChecksInTheirOrder)
{
    struct Case
    {
        // TQFingerprint, TQCard and TQPin OR'ed together; 0 selects no validation at all and is
        // refused even when every datum is present.
        int modo;
        bool fingerprint;
        const char *card, *pin, *message;
    };
    // In the fourth row the card is a single space and is still refused, so a card number made
    // only of blanks counts as not given.
    const Case cases[] = {
        {0, true, "77", "1234", "Tem que seleccionar pelo menos um modo de autenticação (Impressão Digital, Cartão RF ou Pin)!"},
        {TQFingerprint, false, "77", "1234", "Para Validação por Impressão Digital, a mesma tem que ser recolhida!"},
        // The fingerprint is told before the card and the card before the PIN.
        {TQFingerprint | TQCard | TQPin, false, "", "", "Para Validação por Impressão Digital, a mesma tem que ser recolhida!"},
        {TQCard | TQPin, true, " ", "", "Para Validação por Cartão RF, tem que indicar o número do mesmo!"},
        {TQPin, true, "", "", "Para Validação por Pin, tem que indicar o mesmo!"},
        // What the chosen validations need is there; what they do not choose may be missing.
        {TQPin, false, "", "1234", ""},
        {TQCard, false, "77", "", ""},
        {TQFingerprint | TQCard | TQPin, true, "77", "1234", ""},
    };
    for (const Case &c : cases) {
        TQEmployee e;
        e.Codigo = QStringLiteral("00001");
        e.TQ_ModoAut = c.modo;
        e.hasFingerprint = c.fingerprint;
        e.NacRF1 = QString::fromUtf8(c.card);
        e.Pin = QString::fromUtf8(c.pin);
        const auto refusal = checkTQEmployee(e);
        // An accepted save yields no refusal, which is mapped to an empty QString so both outcomes
        // compare against the same message column. The mode is streamed so a failing row can be
        // told apart.
        EXPECT_EQ(refusal ? refusal->text : QString(), QString::fromUtf8(c.message)) << "modo " << c.modo;
    }
}

// Rows are checked against the relay built just below, and no row adds its own window. The relay
// therefore holds exactly the two windows for every row.
TEST(TQEmployee, RelayWindowRules)
{
    // Monday holds 08:00-12:00, Tuesday 14:00-18:00.
    TQRelay relay;
    // The seven day flags start at Monday: index 0 is Monday, index 1 Tuesday.
    addRelayWindow(relay, {QStringLiteral("08:00"), QStringLiteral("12:00")}, {true, false, false, false, false, false, false});
    addRelayWindow(relay, {QStringLiteral("14:00"), QStringLiteral("18:00")}, {false, true, false, false, false, false, false});
    const std::array<bool, 7> monday{true, false, false, false, false, false, false};
    const std::array<bool, 7> wednesday{false, false, true, false, false, false, false};
    const std::array<bool, 7> none{};
    struct Case
    {
        const char *ini, *fim;
        std::array<bool, 7> days;
        const char *message;
    };
    // 25:00 is refused with the missing-start message, so an out-of-range hour counts as absent.
    // 10:00-09:59 is refused, but 13:00-13:00 passes, so only an end strictly before the start is
    // rejected. 15:00-16:00 on Monday and Tuesday is refused through Tuesday's 14:00-18:00 alone,
    // so one ticked day is enough. Windows that overlap but reach outside, such as 11:00-13:00,
    // are accepted.
    const Case cases[] = {
        {"", "10:00", monday, "Não pode continuar sem Indicar a Hora Inicial!"},
        {"09:00", "", monday, "Não pode continuar sem indicar a Hora Final!"},
        {"25:00", "26:00", monday, "Não pode continuar sem Indicar a Hora Inicial!"},
        {"10:00", "09:59", monday, "A Hora Final não pode ser anterior à hora Inicial!"},
        {"09:00", "10:00", none, "Não pode Adicionar Sem Indicar pelo menos um dia da semana!"},
        // Inside, or equal to, a window of a ticked day.
        {"09:00", "10:00", monday, "O Período Introduzido Está contido noutro já introduzido!"},
        {"08:00", "12:00", monday, "O Período Introduzido Está contido noutro já introduzido!"},
        {"15:00", "16:00", {true, true, false, false, false, false, false}, "O Período Introduzido Está contido noutro já introduzido!"},
        // The same hours on another day, a window reaching outside, and a window of no length.
        {"09:00", "10:00", wednesday, ""},
        {"11:00", "13:00", monday, ""},
        {"07:00", "13:00", monday, ""},
        {"13:00", "13:00", monday, ""},
    };
    for (const Case &c : cases) {
        const auto refusal = checkRelayWindow(QString::fromUtf8(c.ini), QString::fromUtf8(c.fim), c.days, relay);
        EXPECT_EQ(refusal ? refusal->text : QString(), QString::fromUtf8(c.message)) << c.ini << "-" << c.fim;
    }
}

TEST(TQEmployee, RelayWindowsAddedSortedAndRemovedByDayOrAll)
{
    TQRelay relay;
    const std::array<bool, 7> monTue{true, true, false, false, false, false, false};
    // These are added out of order, yet the list for day 0 comes out sorted by start, each window
    // stored as start<@>end<#>.
    addRelayWindow(relay, {QStringLiteral("14:00"), QStringLiteral("18:00")}, monTue);
    addRelayWindow(relay, {QStringLiteral("08:00"), QStringLiteral("12:00")}, monTue);
    EXPECT_EQ(relay.ListaHoras[0], QStringLiteral("08:00<@>12:00<#>14:00<@>18:00<#>"));
    // Dias marks a day holding windows with 1: Tuesday at index 1 is 1, while Wednesday at index 2
    // received nothing and is 0.
    EXPECT_EQ(relay.Dias[1], 1);
    EXPECT_EQ(relay.Dias[2], 0);
    // With the last argument false, only the given day, Monday, loses the window; Tuesday keeps
    // both.
    removeRelayWindow(relay, 0, {QStringLiteral("08:00"), QStringLiteral("12:00")}, false);
    EXPECT_EQ(relay.ListaHoras[0], QStringLiteral("14:00<@>18:00<#>"));
    EXPECT_EQ(relay.ListaHoras[1], QStringLiteral("08:00<@>12:00<#>14:00<@>18:00<#>"));
    // With true, the window leaves every day. Monday, now without windows, holds an empty QString.
    removeRelayWindow(relay, 0, {QStringLiteral("14:00"), QStringLiteral("18:00")}, true);
    EXPECT_EQ(relay.ListaHoras[0], QString());
    EXPECT_EQ(relay.ListaHoras[1], QStringLiteral("08:00<@>12:00<#>"));
    // A malformed piece of a stored list is left out.
    EXPECT_EQ(parseRelayWindows(QStringLiteral("08:00<@>09:00<#>xx<#>10:00<@><#>")),
              QList<RelayWindow>({{QStringLiteral("08:00"), QStringLiteral("09:00")}}));
}

} // namespace
