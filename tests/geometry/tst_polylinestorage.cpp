// Storage, bound and mutation of GeoPolyline.
#include "testregistry.h"

#include "geometry/geopolyline.h"

#include <QtTest>

using Kavrela::GeoPolyline;

// Checks that the bounding rectangle of a GeoPolyline stays the tight box of its points however
// they are added, changed or removed, and that joining, comparing, reversing and copying give
// fixed results. A slot with a matching _data slot runs once for each row of that table, fetching
// the columns by name, while the others build a small line by hand. Every slot makes its own
// lines, so none needs another to have run before it.
class TestPolylineStorage : public QObject
{
    Q_OBJECT
private slots:
    void boundFromPoints_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QRectF>("bound");
        QTest::newRow("empty") << QVector<QPointF>() << QRectF(0, 0, 0, 0);
        QTest::newRow("one") << QVector<QPointF>{{3, 4}} << QRectF(3, 4, 0, 0);
        // x runs from -1 to 5 and y from -2 to 7, so the last two numbers are the width 6 and the
        // height 9, not the far corner.
        QTest::newRow("three") << QVector<QPointF>{{3, 4}, {-1, 7}, {5, -2}}
                               << QRectF(-1, -2, 6, 9);
    }
    void boundFromPoints()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(QRectF, bound);
        const GeoPolyline fromList(points);
        QCOMPARE(fromList.boundingRect(), bound);
        // The first point has to start the bound by itself: uniting (3, 4) with an empty box at
        // the origin would give a 3 by 4 box instead of one of zero size.
        GeoPolyline grown;
        for (const QPointF &p : points)
            grown.append(p);
        QCOMPARE(grown.boundingRect(), bound);
        GeoPolyline prepended;
        for (const QPointF &p : points)
            prepended.prepend(p);
        QCOMPARE(prepended.boundingRect(), bound);
    }

    void appendGrowsBound()
    {
        GeoPolyline p;
        p.append(QPointF(2, 3));
        QCOMPARE(p.boundingRect(), QRectF(2, 3, 0, 0));
        p.append(QPointF(-8, 13));
        QCOMPARE(p.boundingRect(), QRectF(-8, 3, 10, 10));
    }

    void mutationsKeepBoundExact()
    {
        GeoPolyline p(QVector<QPointF>{{0, 0}, {10, 0}, {10, 10}});
        // Taking out (10, 10) must shrink the height from 10 to 0, which a bound that only ever
        // grows would miss.
        p.remove(2);
        QCOMPARE(p.boundingRect(), QRectF(0, 0, 10, 0));
        // Replacing (10, 0) pulls the right edge back to 4 and moves the top to -3 in a single
        // step.
        p.setPoint(1, QPointF(4, -3));
        QCOMPARE(p.boundingRect(), QRectF(0, -3, 4, 3));
        p.setPoint(2, QPointF(100, 100)); // out of range: ignored
        p.setPoint(-1, QPointF(100, 100));
        QCOMPARE(p.count(), 2);
        QCOMPARE(p.boundingRect(), QRectF(0, -3, 4, 3));
        p.translate(QPointF(1, 1));
        QCOMPARE(p.boundingRect(), QRectF(1, -2, 4, 3));
        QCOMPARE(p.at(1), QPointF(5, -2));
        p.clear();
        QVERIFY(p.isEmpty());
        QCOMPARE(p.boundingRect(), QRectF(0, 0, 0, 0));
    }

    void plusAssign_data()
    {
        QTest::addColumn<QPointF>("otherStart");
        QTest::addColumn<int>("count");
        // The first line ends at (10, 0), so the gaps are 0.05 and 0.2. The short gap merges two
        // points into one, 2 + 2 - 1 = 3, and the wide one keeps all 4.
        QTest::newRow("close: last point dropped") << QPointF(10.05, 0) << 3;
        QTest::newRow("apart: kept") << QPointF(10.2, 0) << 4;
    }
    void plusAssign()
    {
        QFETCH(QPointF, otherStart);
        QFETCH(int, count);
        GeoPolyline a(QLineF(0, 0, 10, 0));
        a += GeoPolyline(QLineF(otherStart, QPointF(20, 0)));
        QCOMPARE(a.count(), count);
        QCOMPARE(a.constLast(), QPointF(20, 0));
        QCOMPARE(a.boundingRect(), QRectF(0, 0, 20, 0));
        GeoPolyline self(QLineF(0, 0, 1, 0));
        // The line is read and extended at once here. Its end (1, 0) and its start (0, 0) are 1
        // apart, so no point is dropped and the count doubles.
        self += self;
        QCOMPARE(self.count(), 4);
    }

    void equality_data()
    {
        QTest::addColumn<GeoPolyline>("a");
        QTest::addColumn<GeoPolyline>("b");
        QTest::addColumn<bool>("equal");
        const GeoPolyline base(QLineF(0, 0, 1, 1));
        // Equality has a tolerance per coordinate: a shift of 0.009 still counts as equal, 0.0091
        // no longer does.
        QTest::newRow("within 0.009") << base << GeoPolyline(QLineF(0.009, 0, 1, 1)) << true;
        QTest::newRow("beyond") << base << GeoPolyline(QLineF(0.0091, 0, 1, 1)) << false;
        GeoPolyline three(base);
        three.append(QPointF(2, 2));
        QTest::newRow("counts differ") << base << three << false;
    }
    void equality()
    {
        QFETCH(GeoPolyline, a);
        QFETCH(GeoPolyline, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(a != b, !equal);
    }

    void invertAndLines()
    {
        GeoPolyline p(QVector<QPointF>{{0, 0}, {1, 0}, {1, 5}});
        QCOMPARE(p.inverted().points(), (QVector<QPointF>{{1, 5}, {1, 0}, {0, 0}}));
        QCOMPARE(p.firstLine(), QLineF(0, 0, 1, 0));
        QCOMPARE(p.lastLine(), QLineF(1, 0, 1, 5));
        QCOMPARE(GeoPolyline().firstLine(), QLineF(0, 0, 0, 0));
        QCOMPARE(p.indexOf(QPointF(1, 0)), 1);
        QCOMPARE(p.indexOf(QPointF(7, 0)), -1);
        QCOMPARE(p.length(), 6.0);
        GeoPolyline copy;
        copy = p;
        copy.setPoint(0, QPointF(-1, -1));
        QCOMPARE(p.at(0), QPointF(0, 0)); // deep copy
    }
};

KAV_TEST(TestPolylineStorage)
#include "tst_polylinestorage.moc"
