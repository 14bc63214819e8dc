#pragma once

#include "ui/widgets/fieldedit.h"

#include <optional>

namespace Zv {

// A whole number within a range (default 0 to 2147483647).
class IntegerEdit : public FieldEdit
{
    Q_OBJECT
public:
    explicit IntegerEdit(QWidget *parent = nullptr);

    void setRange(qint64 minimum, qint64 maximum);
    // The number, or nullopt when the field is empty or unreadable.
    std::optional<qint64> value() const;
    void setValue(std::optional<qint64> value);

protected:
    QString normalise(const QString &text, QString *error) const override;

private:
    void updateValidator();

    qint64 m_min = 0;
    qint64 m_max = 2147483647;
};

// A decimal number written with the program's decimal separator; the "." and "," keys both type
// that separator. Shown without digit grouping, rounded to the given decimals (0 to 4).
class DecimalEdit : public FieldEdit
{
    Q_OBJECT
public:
    explicit DecimalEdit(QWidget *parent = nullptr);

    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }
    void setRange(double minimum, double maximum);
    std::optional<double> value() const;
    void setValue(std::optional<double> value);

protected:
    QString normalise(const QString &text, QString *error) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<double> parse(const QString &text) const;
    void updateValidator();

    int m_decimals = 2;
    double m_min = -1e12;
    double m_max = 1e12;
};

} // namespace Zv
