/*
 * Checks the round trip between each punch kind and its stored text, and that texts outside the
 * four exact ones parse to nothing.
 */
#include "base/attendancecodes.h"

#include <gtest/gtest.h>

using namespace Zv;

TEST(PunchKindText, EachKindReadsBackFromItsStoredText)
{
    const std::pair<PunchKind, const char *> cases[] = {{PunchKind::Entry, "E"},
                                                        {PunchKind::Exit, "S"},
                                                        {PunchKind::AbsenceStart, "FE"},
                                                        {PunchKind::AbsenceEnd, "FS"}};
    for (const auto &[kind, text] : cases) {
        EXPECT_EQ(punchKindText(kind), QLatin1String(text));
        EXPECT_EQ(punchKindFromText(QString::fromLatin1(text)), kind) << text;
    }
    // Parsing is exact: empty, lower-case, partial, combined and space-padded texts all yield an
    // empty optional.
    for (const char *other : {"", "e", "s", "fe", "F", "ES", " E"})
        EXPECT_FALSE(punchKindFromText(QString::fromLatin1(other)).has_value()) << other;
}
