// Decimal text of numbers as the documents write them. Doubles with a fixed
// number of decimals: the text of QString::number(value, 'f', decimals) (C
// locale, digits rounded from the exact binary value, halves away from zero),
// except that a value that rounds to zero carries no minus sign. Integers:
// the text of QString::number(value).
#pragma once

#include <QByteArray>
#include <QString>

namespace KavKernel {

// Appends the text of value with decimals decimals to out (Latin-1).
void appendFixed(QByteArray &out, double value, int decimals);

// The text of value with decimals decimals.
QString fixedText(double value, int decimals);

// The text of an integer.
QString integerText(qint64 value);

} // namespace KavKernel
