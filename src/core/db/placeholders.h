#pragma once

#include <QString>

namespace Zv::Sql {

// "?, ?, ?": n positional placeholders for a list of bound values (an IN list, a VALUES row).
QString placeholders(qsizetype n);

} // namespace Zv::Sql
