/*
 * Maps a stored punch text to its kind by exact comparison with each kind's text in turn.
 */
#include "base/attendancecodes.h"

namespace Zv {

std::optional<PunchKind> punchKindFromText(QStringView text)
{
    for (PunchKind kind :
         {PunchKind::Entry, PunchKind::Exit, PunchKind::AbsenceStart, PunchKind::AbsenceEnd})
        if (text == punchKindText(kind))
            return kind;
    return std::nullopt;
}

} // namespace Zv
