#include KAV_GENERATION_HEADER
#include "sumo/common/sumonumber.h"

#include <cmath>

KAV_GENERATION_BEGIN

// Appends value with one decimal, as QString::number(value, 'f', 1) writes
// it. Files of a city's network hold millions of numbers: the common case is
// formatted here from the value rounded to tenths, and what lies within
// reach of a rounding tie, near zero (the sign of a negative zero) or beyond
// exact integers is left to Qt.
void appendSumoNumber(QString &text, double value)
{
    const double scaled = value * 10.0;
    const double magnitude = std::fabs(scaled);
    if (!(magnitude >= 1.0 && magnitude < 1e15)) {
        text += QString::number(value, 'f', 1);
        return;
    }
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-6) {
        text += QString::number(value, 'f', 1);
        return;
    }
    const long long tenths = static_cast<long long>(fraction > 0.5 ? whole + 1 : whole);
    QChar digits[24];
    int begin = 24;
    unsigned long long rest =
        tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths) : static_cast<unsigned long long>(tenths);
    digits[--begin] = QLatin1Char(char('0' + rest % 10));
    digits[--begin] = QLatin1Char('.');
    rest /= 10;
    do {
        digits[--begin] = QLatin1Char(char('0' + rest % 10));
        rest /= 10;
    } while (rest);
    if (tenths < 0)
        digits[--begin] = QLatin1Char('-');
    text.append(digits + begin, 24 - begin);
}

QString sumoNumber(double value)
{
    QString text;
    appendSumoNumber(text, value);
    return text;
}

KAV_GENERATION_END
