/*
 * Integer and decimal fields built on FieldEdit. Each keeps a range and a single
 * regular-expression validator on itself, rebuilt whenever the range or the decimals change.
 * Keystrokes are limited to digits, a minus sign (only when the minimum is negative) and, for
 * decimals, the regional separator. When editing ends, normalise parses the text, checks the range
 * and returns the canonical text. value() uses the same parsing and range but returns the number,
 * or nothing when the field is empty or out of range. The separator is read from mainMod()'s
 * regional settings on every use.
 */
#include "ui/widgets/numberedit.h"

#include "base/ediv.h"
#include "session/mainmod.h"

#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpressionValidator>

namespace Zv {

namespace {

QString decimalSeparator()
{
    const QString separator = mainMod().regional.decimalSeparator;
    // With no regional separator set, "." is used.
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

QString rangeMessage(const QString &minimum, const QString &maximum)
{
    return QStringLiteral("Valor Inválido! O valor tem que estar entre %1 e %2.").arg(minimum, maximum);
}

// One validator per field, its pattern replaced when the range or decimals change.
void setPattern(QLineEdit *edit, const QString &pattern)
{
    // validator() returns a const pointer, hence the cast. An existing validator is reused, and a
    // new one is parented to the edit so it is deleted with it.
    auto *validator = qobject_cast<QRegularExpressionValidator *>(const_cast<QValidator *>(edit->validator()));
    if (!validator) {
        validator = new QRegularExpressionValidator(edit);
        edit->setValidator(validator);
    }
    validator->setRegularExpression(QRegularExpression(pattern));
}

} // namespace

IntegerEdit::IntegerEdit(QWidget *parent) : FieldEdit(parent)
{
    setAlignment(Qt::AlignRight);
    updateValidator();
}

void IntegerEdit::setRange(qint64 minimum, qint64 maximum)
{
    m_min = minimum;
    // A maximum below the minimum is raised to it: setRange(10, 5) allows only 10.
    m_max = qMax(minimum, maximum);
    updateValidator();
}

void IntegerEdit::updateValidator()
{
    const QString sign = m_min < 0 ? QStringLiteral("-?") : QString();
    // At most 18 digits, which always fit in a qint64, so toLongLong fails only on text such as a
    // lone "-".
    setPattern(this, sign + QStringLiteral("[0-9]{0,18}"));
}

QString IntegerEdit::normalise(const QString &text, QString *error) const
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < m_min || number > m_max) {
        if (error)
            *error = rangeMessage(QString::number(m_min), QString::number(m_max));
        return {};
    }
    // The canonical text drops leading zeros and signs on zero: "007" becomes "7", "-0" becomes
    // "0".
    return QString::number(number);
}

std::optional<qint64> IntegerEdit::value() const
{
    const QString current = text().trimmed();
    QString error;
    const QString canonical = current.isEmpty() ? QString() : normalise(current, &error);
    // Out-of-range or unreadable text gives an empty canonical text and so no value.
    if (canonical.isEmpty())
        return std::nullopt;
    return canonical.toLongLong();
}

void IntegerEdit::setValue(std::optional<qint64> value)
{
    setText(value ? QString::number(*value) : QString());
}

DecimalEdit::DecimalEdit(QWidget *parent) : FieldEdit(parent)
{
    setAlignment(Qt::AlignRight);
    updateValidator();
}

void DecimalEdit::setDecimals(int decimals)
{
    // Clamped to 0 through 4: setDecimals(6) gives 4.
    m_decimals = qBound(0, decimals, 4);
    updateValidator();
}

void DecimalEdit::setRange(double minimum, double maximum)
{
    m_min = minimum;
    m_max = qMax(minimum, maximum);
    updateValidator();
}

void DecimalEdit::updateValidator()
{
    const QString sign = m_min < 0 ? QStringLiteral("-?") : QString();
    // More decimals than shown may be typed; the value is rounded when editing ends.
    const QString pattern = sign + QStringLiteral("[0-9]{0,15}(")
                            + QRegularExpression::escape(decimalSeparator())
                            + QStringLiteral("[0-9]{0,8})?");
    setPattern(this, pattern);
}

void DecimalEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Either separator key types the regional one: with "," as the separator, typing "." inserts
    // ",", while typing "," goes through the normal key handling.
    if (!isReadOnly() && (typed == QLatin1String(".") || typed == QLatin1String(","))
        && typed != decimalSeparator()) {
        insert(decimalSeparator());
        return;
    }
    FieldEdit::keyPressEvent(event);
}

std::optional<double> DecimalEdit::parse(const QString &text) const
{
    QString plain = text.trimmed();
    // Example with separator ",": "1,5" becomes "1.5", which the C locale reads as 1.5 whatever
    // the system locale is; the result then goes through EDiv::ArredondaVal with the field's
    // decimals.
    plain.replace(decimalSeparator(), QStringLiteral("."));
    bool ok = false;
    const double number = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return std::nullopt;
    return EDiv::ArredondaVal(number, m_decimals);
}

QString DecimalEdit::normalise(const QString &text, QString *error) const
{
    const auto number = parse(text);
    // The range is tested on the value as returned by parse, after EDiv::ArredondaVal.
    if (!number || *number < m_min || *number > m_max) {
        if (error)
            *error = rangeMessage(EDiv::FDNum(m_min, m_decimals, QStringLiteral("SSM"), decimalSeparator()),
                                  EDiv::FDNum(m_max, m_decimals, QStringLiteral("SSM"), decimalSeparator()));
        return {};
    }
    return EDiv::FDNum(*number, m_decimals, QStringLiteral("SSM"), decimalSeparator());
}

std::optional<double> DecimalEdit::value() const
{
    const QString current = text().trimmed();
    if (current.isEmpty())
        return std::nullopt;
    const auto number = parse(current);
    // The same test as normalise, without building the message.
    if (!number || *number < m_min || *number > m_max)
        return std::nullopt;
    return number;
}

void DecimalEdit::setValue(std::optional<double> value)
{
    setText(value ? EDiv::FDNum(*value, m_decimals, QStringLiteral("SSM"), decimalSeparator()) : QString());
}

} // namespace Zv
