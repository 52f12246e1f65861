#include "numbertext.h"

#include <QLocale>
#include <QtGlobal>

#include <cstdint>
#include <cstring>

namespace KavKernel {

namespace {

QByteArray shortestText(double value)
{
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

bool takesDocumentNumber(const char *where, double value)
{
    if (isDocumentNumber(value))
        return true;
    qWarning("%s: %s refused, a document cannot hold it", where, shortestText(value).constData());
    return false;
}

bool takesSpeedLimit(const char *where, double value)
{
    if (!takesDocumentNumber(where, value))
        return false;
    if (value > 0)
        return true;
    qWarning("%s: %s refused, no vehicle moves at a speed limit of 0 or below", where,
             shortestText(value).constData());
    return false;
}

bool takesDocumentPoint(const char *where, double x, double y)
{
    if (isDocumentNumber(x) && isDocumentNumber(y))
        return true;
    qWarning("%s: (%s, %s) refused, a document cannot hold it", where, shortestText(x).constData(),
             shortestText(y).constData());
    return false;
}

namespace {

const int kMaxFastDecimals = 9;
const std::uint64_t kPowersOf10[kMaxFastDecimals + 1] = {
    1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

// Qt's text of the value, the sign of a value that rounds to zero removed.
QString slowFixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) &&
        text.count(QLatin1Char('0')) == text.size() - 1 - (decimals > 0 ? 1 : 0))
        text.remove(0, 1);
    return text;
}

// Writes the text into buf (at least 48 chars) and returns its length, or
// -1 for the values left to Qt: NaN, infinities, magnitudes from 2^53 on and
// decimals outside 0..9.
int formatFast(double value, int decimals, char *buf)
{
    if (decimals < 0 || decimals > kMaxFastDecimals)
        return -1;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = int((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    int exponent;
    if (biased == 0x7ff)
        return -1;
    if (biased == 0) {
        exponent = -1074;
    } else {
        mantissa |= std::uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    // value = mantissa * 2^exponent; below 2^53 the exponent is at most 0.
    if (exponent > 0)
        return -1;

    // The number of units of the last decimal, rounded from the exact value
    // with halves away from zero.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowersOf10[decimals];
    const int shift = -exponent;
    unsigned __int128 units;
    if (shift == 0) {
        units = scaled;
    } else if (shift >= 127) {
        // scaled < 2^83, far below half a unit.
        units = 0;
    } else {
        units = scaled >> shift;
        const unsigned __int128 rest = scaled - (units << shift);
        if (rest >= (static_cast<unsigned __int128>(1) << (shift - 1)))
            ++units;
    }
    const bool zero = units == 0;
    // units < 2^53 * 10^9 < 2^83; written from the end.
    char digits[40];
    int n = 0;
    while ((units >> 64) != 0) {
        digits[n++] = char('0' + int(units % 10));
        units /= 10;
    }
    std::uint64_t low = std::uint64_t(units);
    do {
        digits[n++] = char('0' + int(low % 10));
        low /= 10;
    } while (low != 0);
    while (n <= decimals)
        digits[n++] = '0';

    int length = 0;
    if (negative && !zero)
        buf[length++] = '-';
    for (int i = n - 1; i >= decimals; --i)
        buf[length++] = digits[i];
    if (decimals > 0) {
        buf[length++] = '.';
        for (int i = decimals - 1; i >= 0; --i)
            buf[length++] = digits[i];
    }
    return length;
}

} // namespace

void appendFixed(QByteArray &out, double value, int decimals)
{
    char buf[48];
    const int length = formatFast(value, decimals, buf);
    if (length < 0)
        out += slowFixed(value, decimals).toLatin1();
    else
        out.append(buf, length);
}

QString fixedText(double value, int decimals)
{
    char buf[48];
    const int length = formatFast(value, decimals, buf);
    if (length < 0)
        return slowFixed(value, decimals);
    return QString::fromLatin1(buf, length);
}

QString integerText(qint64 value)
{
    char buf[24];
    int n = 0;
    // Digits of the magnitude from the end; the magnitude of the smallest
    // value does not fit the signed type.
    std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    do {
        buf[sizeof buf - 1 - n++] = char('0' + int(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        buf[sizeof buf - 1 - n++] = '-';
    return QString::fromLatin1(buf + sizeof buf - n, n);
}

QString keptFixedText(double value, int decimals)
{
    QString text = fixedText(value, decimals);
    if (value != 0 && std::isfinite(value) && text.toDouble() == 0)
        text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    return text;
}

} // namespace KavKernel
