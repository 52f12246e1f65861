// Number and shape formats of the SUMO files and the bounds of written items.
#include "sumotestitems.h"
#include "testregistry.h"

#include "sumo/sumoitem.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

using Kavrela::SUMOItem;
using namespace SumoTest;

// The writing tests open an element by hand, because the SUMOItem calls only add attributes to it,
// and then check the Element that writtenOne gives back.
class TestSUMOItemFormats : public QObject
{
    Q_OBJECT
private slots:
    void shapeAttribute_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QString>("text");
        // No points still give the attribute, with empty text. A single point is written twice, so
        // 1.24,-3 becomes "1.2,-3.0 1.2,-3.0".
        QTest::newRow("none") << QVector<QPointF>() << QString();
        QTest::newRow("one point twice") << QVector<QPointF>{{1.24, -3}}
                                         << QStringLiteral("1.2,-3.0 1.2,-3.0");
        QTest::newRow("two") << QVector<QPointF>{{12.3, 4}, {15, 4.1}}
                             << QStringLiteral("12.3,4.0 15.0,4.1");
        // 99.96 carries over to 100.0, and 1e6 is written in full, without an exponent.
        QTest::newRow("rounding") << QVector<QPointF>{{0.06, 99.96}, {-2.44, 1e6}}
                                  << QStringLiteral("0.1,100.0 -2.4,1000000.0");
    }
    void shapeAttribute()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(QString, text);
        SUMOItem polylineItem;
        const Element e = writtenOne([&](QXmlStreamWriter &w) {
            w.writeStartElement(QStringLiteral("e"));
            polylineItem.saveShape(w, GeoPolyline(points));
            w.writeEndElement();
        });
        // Presence is checked on its own, because an absent attribute also reads as an empty
        // string and would pass the comparison in the row without points.
        QVERIFY(e.has(QStringLiteral("shape")));
        QCOMPARE(e.value(QStringLiteral("shape")), text);

        SUMOItem polygonItem;
        const Element p = writtenOne([&](QXmlStreamWriter &w) {
            w.writeStartElement(QStringLiteral("e"));
            polygonItem.saveShape(w, GeoShape(points));
            w.writeEndElement();
        });
        QCOMPARE(p.value(QStringLiteral("shape")), text);
        // Each overload had a fresh item, so both bounds come from one call alone and must match.
        QCOMPARE(polygonItem.boundingRect(), polylineItem.boundingRect());
    }

    // Numbers are written as Qt writes them with one decimal, rounding ties
    // included, however they are produced.
    void numbersAsQtWritesThem_data()
    {
        QTest::addColumn<double>("value");
        // 0.25, 1.25 and 2.75 are exact in binary and so true ties, while 0.05 and 0.15 lie
        // slightly off. 4503599627370495.5 is the last double below 2^52 and still carries a half.
        for (double v : {0.0, -0.0, 0.04, -0.04, 0.05, -0.05, 0.15, 0.25, -0.25, 0.35, 1.25, 2.75,
                         -3.25, 3.45, 99.95, 999999.95, 1e14 + 0.25, 1e15, -1e16, 123456789.05,
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::denorm_min(), 4503599627370495.5})
            QTest::newRow(qPrintable(QString::number(v, 'g', 17))) << v;
    }
    void numbersAsQtWritesThem()
    {
        QFETCH(double, value);
        QCOMPARE(Kavrela::sumoNumber(value), QString::number(value, 'f', 1));
    }
    void randomNumbersAsQtWritesThem()
    {
        // The fixed seed repeats the same values in each run, so a mismatch can be reproduced.
        QRandomGenerator random(20261214);
        for (int i = 0; i < 300000; ++i) {
            // Shifts the draw to -20000 up to 20000. A third of the values stay as drawn. In the
            // quarter branch the offset runs from -3e-9 to 3e-9; at i = 17 it is 0, an exact
            // quarter.
            double value = random.bounded(40000.0) - 20000.0;
            // Values on and next to the hundredths and quarters, where ties lie.
            if (i % 3 == 1)
                value = std::round(value * 100) / 100;
            else if (i % 3 == 2)
                value = std::round(value * 4) / 4 + (i % 7 - 3) * 1e-9;
            const QString expected = QString::number(value, 'f', 1);
            // Compared by hand so that the message can show the value with 17 digits, enough to
            // identify the double.
            if (Kavrela::sumoNumber(value) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 gives %2, Qt %3")
                                     .arg(value, 0, 'g', 17)
                                     .arg(Kavrela::sumoNumber(value), expected)));
        }
    }

    void saveXYWritesBothAndGrows()
    {
        SUMOItem item;
        const Element e = writtenOne([&](QXmlStreamWriter &w) {
            w.writeStartElement(QStringLiteral("e"));
            item.saveXY(w, QPointF(-7.24, 0.04));
            w.writeEndElement();
        });
        QCOMPARE(e.attributeNames(), QStringList({"x", "y"}));
        QCOMPARE(e.value("x"), QStringLiteral("-7.2"));
        QCOMPARE(e.value("y"), QStringLiteral("0.0"));
        // The bounds keep the unrounded coordinates: y is written as 0.0 but stays 0.04 here.
        QCOMPARE(item.boundingRect(), QRectF(-7.24, 0.04, 1, 1));
    }

    void boundGrowth()
    {
        SUMOItem item;
        QVERIFY(item.boundingRect().isNull());
        item.updateBound(QPointF(10, 20));
        QCOMPARE(item.boundingRect(), QRectF(10, 20, 1, 1));
        // Inside: nothing moves.
        item.updateBound(QPointF(10.5, 20.5));
        QCOMPARE(item.boundingRect(), QRectF(10, 20, 1, 1));
        item.updateBound(QPointF(5, 30));
        // The left side moves to 5 and the right stays at 11, so the width is 6. The bottom moves
        // from 21 to 30, right onto the point, with no extra unit.
        QCOMPARE(item.boundingRect(), QRectF(5, 20, 6, 10));
        item.updateBound(QPointF(15, 12));
        QCOMPARE(item.boundingRect(), QRectF(5, 12, 10, 18));
        // A written shape grows the bounds point by point.
        SUMOItem written;
        const GeoPolyline shape = line({{0, 0}, {4, 0}, {4, -3}});
        writtenOne([&](QXmlStreamWriter &w) {
            w.writeStartElement(QStringLiteral("e"));
            written.saveShape(w, shape);
            w.writeEndElement();
        });
        // 0,0 gives a unit square, 4,0 moves the right side to 4, and 4,-3 moves the top to -3
        // while the bottom stays at 1, hence the height of 4.
        QCOMPARE(written.boundingRect(), QRectF(0, -3, 4, 4));
    }

    void shapeLength_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<double>("length");
        QTest::newRow("none") << QVector<QPointF>() << 0.0;
        QTest::newRow("one") << QVector<QPointF>{{3, 3}} << 0.0;
        // Two legs of 5 each, the first a 3-4-5 diagonal.
        QTest::newRow("path") << QVector<QPointF>{{0, 0}, {3, 4}, {3, -1}} << 10.0;
    }
    void shapeLength()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(double, length);
        QCOMPARE(SUMOItem::shapeLength(points), length);
    }
};

KAV_TEST(TestSUMOItemFormats)
#include "tst_sumoitem.moc"
