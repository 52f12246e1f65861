// Decimal text of numbers as the documents write them. Doubles with a fixed
// number of decimals: the text of QString::number(value, 'f', decimals) (C
// locale, digits rounded from the exact binary value, halves away from zero),
// except that a value that rounds to zero carries no minus sign. Integers:
// the text of QString::number(value).
#pragma once

#include <QByteArray>
#include <QString>

#include <cmath>

namespace KavKernel {

// The largest magnitude of a number that a document may hold. Coordinates,
// lengths, widths and offsets beyond it measure no road network, and the
// geometry computed from them (squares of coordinate differences, sums of
// lane widths) would leave the range of doubles.
constexpr double largestDocumentNumber = 1e15;

// Whether a number read from a document can stand in the model: finite
// (not "nan" or "inf") and no larger in magnitude than largestDocumentNumber.
inline bool isDocumentNumber(double value)
{
    return std::isfinite(value) && std::fabs(value) <= largestDocumentNumber;
}

// Whether a setter takes the number: one a document can hold
// (isDocumentNumber), so that what is set is saved into a document that
// reads back. Otherwise the warning "<where>: <value> refused, a document
// cannot hold it" is logged and false returned.
bool takesDocumentNumber(const char *where, double value);
// Whether a setter of a speed limit takes the number: one takesDocumentNumber
// takes that is above 0. A limit of 0 or below lets no vehicle move: the
// warning "<where>: <value> refused, no vehicle moves at a speed limit of 0
// or below" is logged and false returned.
bool takesSpeedLimit(const char *where, double value);
// The same for both coordinates of a point ("<where>: (<x>, <y>) refused,
// a document cannot hold it").
bool takesDocumentPoint(const char *where, double x, double y);

// Appends the text of value with decimals decimals to out (Latin-1).
void appendFixed(QByteArray &out, double value, int decimals);

// The text of value with decimals decimals.
QString fixedText(double value, int decimals);

// The text of value with decimals decimals (fixedText), except for a value
// that is not zero and that those decimals round to zero: that one is
// written with the digits it needs, its shortest text ("0.0001", "3e-05"),
// so that it does not read back as zero (a width, which a reader takes for
// none, or an offset that would be lost).
QString keptFixedText(double value, int decimals);

// The text of an integer.
QString integerText(qint64 value);

} // namespace KavKernel
