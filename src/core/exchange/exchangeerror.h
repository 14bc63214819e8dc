#pragma once

#include <QString>
#include <stdexcept>

namespace Zv::Exchange {

// A package or file that cannot be read or written as it should: a damaged zip, a forbidden
// entry name, malformed XML, a field type we do not know. `text` is what the user is shown
// first; `detail` names the file (and line) it concerns.
class ExchangeError : public std::runtime_error
{
public:
    explicit ExchangeError(const QString &text, const QString &detail = {})
        : std::runtime_error((detail.isEmpty() ? text : text + QStringLiteral(" (") + detail
                                                            + QLatin1Char(')'))
                                 .toStdString()),
          m_text(text), m_detail(detail)
    {
    }

    QString text() const { return m_text; }
    QString detail() const { return m_detail; }
    // The text with its detail on the next line.
    QString message() const
    {
        return m_detail.isEmpty() ? m_text : m_text + QLatin1Char('\n') + m_detail;
    }

private:
    QString m_text;
    QString m_detail;
};

} // namespace Zv::Exchange
