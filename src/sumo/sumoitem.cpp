#include "sumoitem.h"

#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"

#include <QStringList>
#include <QXmlStreamWriter>

#include <cmath>

namespace Kavrela {

namespace {

// Appends value with one decimal, as QString::number(value, 'f', 1) writes
// it. Files of a city's network hold millions of numbers: the common case is
// formatted here from the value rounded to tenths, and what lies within
// reach of a rounding tie, near zero (the sign of a negative zero) or beyond
// exact integers is left to Qt.
void appendNumber(QString &text, double value)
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

} // namespace

QString sumoNumber(double value)
{
    QString text;
    appendNumber(text, value);
    return text;
}

void SUMOItem::saveShape(QXmlStreamWriter &writer, const GeoPolyline &shape)
{
    saveShapePoints(writer, shape.points());
}

void SUMOItem::saveShape(QXmlStreamWriter &writer, const GeoShape &shape)
{
    saveShapePoints(writer, shape);
}

void SUMOItem::saveShape(QXmlStreamWriter &writer, const QVector<QPointF> &points)
{
    saveShapePoints(writer, points);
}

void SUMOItem::saveShapePoints(QXmlStreamWriter &writer, const QVector<QPointF> &points)
{
    QString text;
    text.reserve(points.size() * 16);
    for (const QPointF &p : points) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        appendNumber(text, p.x());
        text += QLatin1Char(',');
        appendNumber(text, p.y());
        updateBound(p);
    }
    if (points.size() == 1)
        text += QLatin1Char(' ') + text;
    writer.writeAttribute(QStringLiteral("shape"), text);
}

void SUMOItem::saveXY(QXmlStreamWriter &writer, const QPointF &p)
{
    writer.writeAttribute(QStringLiteral("x"), sumoNumber(p.x()));
    writer.writeAttribute(QStringLiteral("y"), sumoNumber(p.y()));
    updateBound(p);
}

double SUMOItem::shapeLength(const QVector<QPointF> &points)
{
    double length = 0;
    for (int i = 1; i < points.size(); ++i)
        length += flatDistance(points.at(i - 1), points.at(i));
    return length;
}

} // namespace Kavrela
