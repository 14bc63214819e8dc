/*
 * A FieldEdit for dates whose text follows the short-date format in mainMod()'s regional settings,
 * read again on every use. normalise and isoText both pass the typed text through EDiv::pData to
 * get the ISO form. date, setDate and setIsoText convert between that form, QDate and the shown
 * text.
 */
#include "ui/widgets/dateedit.h"

#include "base/ediv.h"
#include "session/mainmod.h"

#include <QRegularExpressionValidator>

namespace Zv {

namespace {
const QString kIso = QStringLiteral("yyyy-MM-dd");

QString shortDateFormat()
{
    return mainMod().regional.shortDateFormat;
}

// The form a date is written in, in the user's words: "dd-mm-aaaa".
QString shownFormat()
{
    QString shown = shortDateFormat().toLower();
    // Example: "dd-MM-yyyy" becomes "dd-mm-aaaa".
    shown.replace(QLatin1Char('y'), QLatin1Char('a'));
    return shown;
}
} // namespace

DateEdit::DateEdit(QWidget *parent) : FieldEdit(parent)
{
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,8}([^0-9A-Za-z][0-9]{0,4}){0,2}")), this));
    setMaxLength(10);
    setPlaceholderText(shownFormat());
}

QString DateEdit::normalise(const QString &text, QString *error) const
{
    const QString iso = EDiv::pData(text, shortDateFormat(), error);
    if (iso.isEmpty()) {
        // The expected form only: the regional settings panel is not where a user looks.
        if (error)
            *error = QStringLiteral("Data Inválida! Escreva a data na forma %1.").arg(shownFormat());
        return {};
    }
    // The ISO text is turned back into the regional short form, which is what the field shows.
    return QDate::fromString(iso, kIso).toString(shortDateFormat());
}

QDate DateEdit::date() const
{
    return QDate::fromString(isoText(), kIso);
}

void DateEdit::setDate(const QDate &date)
{
    setText(date.isValid() ? date.toString(shortDateFormat()) : QString());
}

QString DateEdit::isoText() const
{
    const QString current = text().trimmed();
    // An unreadable text gives whatever EDiv::pData returns for it, and date() then yields a null
    // QDate.
    return current.isEmpty() ? QString() : EDiv::pData(current, shortDateFormat());
}

void DateEdit::setIsoText(const QString &iso)
{
    // Only the first 10 characters are read, so "2012-02-01 00:00:00" sets 1 February 2012.
    setDate(QDate::fromString(iso.trimmed().left(10), kIso));
}

} // namespace Zv
