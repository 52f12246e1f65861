// Matrix: arithmetic against QTransform, special angles, inversion, mapping.
#include "testregistry.h"

#include "geometry/geoshape.h"
#include "geometry/matrix.h"

#include <QLineF>
#include <QRandomGenerator>
#include <QTransform>
#include <QtTest>

#include <cmath>
#include <limits>

using Kavrela::GeoShape;
using Kavrela::Matrix;

namespace {

// An operation sequence is stored as triples (kind, a, b).
enum OpKind { OpTranslate, OpRotate, OpScale, OpShear };

// Works on both Matrix and QTransform, since it only needs translate, rotate, scale and shear by
// those names. That way the two classes get the same calls with the same arguments. A kind outside
// OpKind is skipped without any change to m.
template <class T> void applyOps(T &m, const QVector<double> &ops)
{
    // The bound ignores an incomplete triple at the end: with 7 values the loop runs for i = 0 and
    // 3, and i = 6 fails because 8 is not below 7.
    for (int i = 0; i + 2 < ops.size(); i += 3) {
        const double a = ops.at(i + 1);
        const double b = ops.at(i + 2);
        switch (int(ops.at(i))) {
        case OpTranslate:
            m.translate(a, b);
            break;
        case OpRotate:
            // A rotation takes only a. Its triple still carries a filler b, because the loop steps
            // by three.
            m.rotate(a);
            break;
        case OpScale:
            m.scale(a, b);
            break;
        case OpShear:
            m.shear(a, b);
            break;
        }
    }
}

// Applies the operations to a QTransform one by one and tells whether its
// results must equal Matrix's bit for bit. QTransform takes shortcuts for a
// matrix it classifies as a pure translation or scale, and that
// classification is fuzzy: rotate(-180) leaves off-diagonal values of about
// 1e-16 which it then treats as 0. While the classification is exact, every
// shortcut computes what the full affine formulas compute.
bool applyToTransform(QTransform &t, const QVector<double> &ops)
{
    // Once lowered, the flag stays lowered: an inexact step passes its rounding on to the steps
    // after it.
    bool exact = true;
    for (int i = 0; i + 2 < ops.size(); i += 3) {
        // The type is read before the operation runs, because the shortcut depends on the matrix
        // that the operation meets. How the final result is classified is left to the caller.
        const QTransform::TransformationType type = t.type();
        const bool diagonal = t.m12() == 0 && t.m21() == 0;
        // Below TxScale QTransform assumes a diagonal of exactly 1 and zeros beside it. A matrix
        // that is only nearly so is computed differently from the full formulas.
        if (type < QTransform::TxScale && !(diagonal && t.m11() == 1 && t.m22() == 1))
            exact = false;
        // As a scale, the matrix has its off-diagonal values taken as 0, so even 1e-16 there can
        // change the last bits of the result.
        if (type == QTransform::TxScale && !diagonal)
            exact = false;
        // Hands over a single triple, so that the checks above run again before the next
        // operation.
        applyOps(t, ops.mid(i, 3));
    }
    return exact;
}

// Starts from a default Matrix, so an empty list gives the identity that the first row of
// invertibility_data expects.
Matrix matrixOf(const QVector<double> &ops)
{
    Matrix m;
    applyOps(m, ops);
    return m;
}

// Seventeen significant digits tell any two different doubles apart, so a failure message shows
// even a difference in the last bit.
QString describe(const Matrix &m)
{
    return QStringLiteral("(%1, %2, %3, %4, %5, %6)")
        .arg(m.m11(), 0, 'g', 17)
        .arg(m.m12(), 0, 'g', 17)
        .arg(m.m21(), 0, 'g', 17)
        .arg(m.m22(), 0, 'g', 17)
        .arg(m.dx(), 0, 'g', 17)
        .arg(m.dy(), 0, 'g', 17);
}

// Uses the same order of values as the overload for Matrix, so the two texts in a message can be
// compared term by term.
QString describe(const QTransform &t)
{
    return QStringLiteral("(%1, %2, %3, %4, %5, %6)")
        .arg(t.m11(), 0, 'g', 17)
        .arg(t.m12(), 0, 'g', 17)
        .arg(t.m21(), 0, 'g', 17)
        .arg(t.m22(), 0, 'g', 17)
        .arg(t.dx(), 0, 'g', 17)
        .arg(t.dy(), 0, 'g', 17);
}

// Exact agreement, or agreement up to rounding relative to the scale of the
// numbers involved.
bool agree(double a, double b, bool exact, double scale)
{
    // Equality by == accepts 0 and -0 as the same and fails on NaN.
    if (exact)
        return a == b;
    // The 1 keeps an absolute tolerance of 1e-9 near zero. With a scale of 1000 the tolerance
    // grows to about 1e-6.
    return std::fabs(a - b) <= 1e-9 * (1 + scale);
}

// All six entries share one tolerance taken from the sum of their sizes. A small entry may be what
// is left after large terms cancel, so its own size would be too strict a measure.
bool agree(const Matrix &m, const QTransform &t, bool exact)
{
    const double scale = std::fabs(t.m11()) + std::fabs(t.m12()) + std::fabs(t.m21()) +
                         std::fabs(t.m22()) + std::fabs(t.dx()) + std::fabs(t.dy());
    return agree(m.m11(), t.m11(), exact, scale) && agree(m.m12(), t.m12(), exact, scale) &&
           agree(m.m21(), t.m21(), exact, scale) && agree(m.m22(), t.m22(), exact, scale) &&
           agree(m.dx(), t.dx(), exact, scale) && agree(m.dy(), t.dy(), exact, scale);
}

// generateDouble() lies in [0, 1), so results start at lo and run up towards hi. Each call uses up
// one number of rng, so an added or moved call changes all rows drawn after it.
double randomIn(QRandomGenerator &rng, double lo, double hi)
{
    return lo + rng.generateDouble() * (hi - lo);
}

} // namespace

// Qt Test calls a slot named x_data first and then x once for each row, where QFETCH finds the
// values by column name. The column names and types in each pair have to match. The class is
// defined in a .cpp file, so the .moc include at the end is needed for Q_OBJECT.
class TestMatrix : public QObject
{
    Q_OBJECT
private slots:
    void agreesWithQTransform_data()
    {
        QTest::addColumn<QVector<double>>("ops");
        QTest::addColumn<QVector<QPointF>>("points");
        // Nine entries, matching rng.bounded(9) below; a longer or shorter list needs that number
        // changed too.
        const double specialAngles[] = {90, -90, 180, -180, 270, -270, 0, 45, 360};
        // The fixed seed repeats the rows from run to run, so a failing "random 17" can be run
        // again by its name.
        QRandomGenerator rng(0x6b617672);
        for (int row = 0; row < 300; ++row) {
            QVector<double> ops;
            const int n = 1 + rng.bounded(8);
            for (int i = 0; i < n; ++i) {
                // Draws 0 to 3, the values of OpKind in order; a new kind would need a larger
                // bound and a case below.
                const int kind = rng.bounded(4);
                double a = 0;
                double b = 0;
                switch (kind) {
                case OpTranslate:
                    a = randomIn(rng, -1000, 1000);
                    b = randomIn(rng, -1000, 1000);
                    break;
                case OpRotate:
                    // About one rotation in five takes a listed angle. A uniform draw would
                    // practically never hit 90 or 180 exactly, and so would miss the branches for
                    // them.
                    a = rng.bounded(5) == 0 ? specialAngles[rng.bounded(9)]
                                            : randomIn(rng, -720, 720);
                    break;
                case OpScale:
                    // The size stays at 0.1 or more and only the sign varies, so a scale cannot
                    // make the matrix singular.
                    a = randomIn(rng, 0.1, 10) * (rng.bounded(2) ? 1 : -1);
                    b = randomIn(rng, 0.1, 10) * (rng.bounded(2) ? 1 : -1);
                    break;
                case OpShear:
                    // A shear multiplies the determinant by 1 - a * b, which is 0 for a = 2 and b
                    // = 0.5. The test requires each row to be invertible, so a new seed or range
                    // has to keep that true.
                    a = randomIn(rng, -3, 3);
                    b = randomIn(rng, -3, 3);
                    break;
                }
                ops << kind << a << b;
            }
            // These three points show the entries one by one: the origin maps to (dx, dy), and the
            // other two differ from it by (m11, m12) and (m21, m22).
            QVector<QPointF> points{{0, 0}, {1, 0}, {0, 1}};
            for (int i = 0; i < 5; ++i)
                points << QPointF(randomIn(rng, -1e4, 1e4), randomIn(rng, -1e4, 1e4));
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(row))) << ops << points;
        }
    }
    void agreesWithQTransform()
    {
        QFETCH(QVector<double>, ops);
        QFETCH(QVector<QPointF>, points);
        QTransform t;
        const bool exactSteps = applyToTransform(t, ops);
        const Matrix m = matrixOf(ops);
        // describe() and agree() look at six entries only, which is enough as long as the
        // projective ones keep their defaults.
        QVERIFY(t.isAffine());
        // Maps and inversion of QTransform take the same shortcuts as its
        // operations.
        const bool exact = exactSteps && t.type() >= QTransform::TxRotate;

        // The entries depend only on the steps taken, so exactSteps decides here. The stricter
        // condition in exact matters where t itself maps points or is inverted.
        QVERIFY2(agree(m, t, exactSteps), qPrintable(describe(m) + " vs " + describe(t)));
        QVERIFY(agree(m.determinant(), t.determinant(), exactSteps, std::fabs(t.determinant())));
        QCOMPARE(m.isInvertible(), t.isInvertible());
        for (const QPointF &p : points) {
            const QPointF mp = m.map(p);
            const QPointF tp = t.map(p);
            const double scale =
                std::fabs(tp.x()) + std::fabs(tp.y()) + std::fabs(p.x()) + std::fabs(p.y());
            // The size of p counts too, since large terms may cancel to a small result: a point
            // near 1e4 allows an error of about 1e-5.
            QVERIFY2(agree(mp.x(), tp.x(), exact, scale) && agree(mp.y(), tp.y(), exact, scale),
                     qPrintable(QStringLiteral("map(%1, %2)").arg(p.x()).arg(p.y())));
            // The overload for a pointer overwrites its argument, so both coordinates have to be
            // computed from the old values. Plain == demands the same arithmetic as in map(p).
            QPointF inPlace = p;
            m.map(&inPlace);
            QVERIFY(inPlace.x() == mp.x() && inPlace.y() == mp.y());
        }

        // Both flags start false, so a true below can only come from the calls.
        bool mInvertible = false;
        bool tInvertible = false;
        const Matrix mi = m.inverted(&mInvertible);
        const QTransform ti = t.inverted(&tInvertible);
        QVERIFY(mInvertible);
        QCOMPARE(mInvertible, tInvertible);
        QVERIFY2(agree(mi, ti, exact), qPrintable(describe(mi) + " vs " + describe(ti)));
        // The round trip is allowed 1e-6 instead of 1e-9, because a matrix close to singular
        // magnifies rounding. A coordinate of 1e4 may come back about 0.01 off.
        for (const QPointF &p : points) {
            const QPointF back = mi.map(m.map(p));
            QVERIFY(std::fabs(back.x() - p.x()) <= 1e-6 * (1 + std::fabs(p.x())));
            QVERIFY(std::fabs(back.y() - p.y()) <= 1e-6 * (1 + std::fabs(p.y())));
        }
    }

    void rotateSpecialAngles_data()
    {
        QTest::addColumn<QVector<double>>("ops");
        QTest::addColumn<QVector<double>>("expected"); // m11, m12, m21, m22
        // The trailing 0 fills the unused b of the triple.
        const auto rot = [](double a) { return QVector<double>{OpRotate, a, 0}; };
        // The entries stand for cos, sin, -sin, cos, so a quarter turn takes (1, 0) to (0, 1).
        QTest::newRow("90") << rot(90) << QVector<double>{0, 1, -1, 0};
        QTest::newRow("-270") << rot(-270) << QVector<double>{0, 1, -1, 0};
        QTest::newRow("270") << rot(270) << QVector<double>{0, -1, 1, 0};
        QTest::newRow("-90") << rot(-90) << QVector<double>{0, -1, 1, 0};
        QTest::newRow("180") << rot(180) << QVector<double>{-1, 0, 0, -1};
        // The sine comes out as about -1.2e-16 and not 0. The row expects that value exactly, as
        // this angle is to go through the general formula.
        const double s = std::sin(-180 * 0.017453292519943295);
        const double c = std::cos(-180 * 0.017453292519943295);
        QTest::newRow("-180 is not special") << rot(-180) << QVector<double>{c, s, -s, c};
        QTest::newRow("0") << rot(0) << QVector<double>{1, 0, 0, 1};
        // The rotation acts on points before the scale already there: (1, 0) turns to (0, 1) and
        // is scaled to (0, 3), which gives m11 = 0 and m12 = 3.
        QTest::newRow("90 after scale")
            << QVector<double>{OpScale, 2, 3, OpRotate, 90, 0} << QVector<double>{0, 3, -2, 0};
        QTest::newRow("180 after shear") << QVector<double>{OpShear, 0.5, 0.25, OpRotate, 180, 0}
                                         << QVector<double>{-1, -0.25, -0.5, -1};
    }
    void rotateSpecialAngles()
    {
        QFETCH(QVector<double>, ops);
        QFETCH(QVector<double>, expected);
        const Matrix m = matrixOf(ops);
        const QString got = describe(m);
        // QCOMPARE is fuzzy for doubles, so == is used to demand the exact entries.
        QVERIFY2(m.m11() == expected.at(0), qPrintable(got));
        QVERIFY2(m.m12() == expected.at(1), qPrintable(got));
        QVERIFY2(m.m21() == expected.at(2), qPrintable(got));
        QVERIFY2(m.m22() == expected.at(3), qPrintable(got));
        QCOMPARE(m.dx(), 0.0);
        QCOMPARE(m.dy(), 0.0);
    }

    void translateThenRotate()
    {
        // The call made last acts first on a point: (1, 0) is turned to (0, 1) and then moved to
        // (10, 1).
        const Matrix m = Matrix().translate(10, 0).rotate(90);
        QCOMPARE(m.map(QPointF(1, 0)), QPointF(10, 1));
        QCOMPARE(m.map(QPointF(0, 1)), QPointF(9, 0));
        // The translation applies before the existing transform.
        const Matrix s = Matrix().scale(2, 3).translate(1, 1);
        // The origin moves to (1, 1) first and is then scaled to (2, 3). The other order would
        // give (1, 1).
        QCOMPARE(s.map(QPointF(0, 0)), QPointF(2, 3));
    }

    // The frame of a segment (A, B): along the segment and to its left.
    void segmentFrame_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<QPointF>("p");
        QTest::newRow("east") << QPointF(0, 0) << QPointF(10, 0) << QPointF(3, 2);
        QTest::newRow("north") << QPointF(1, 1) << QPointF(1, 9) << QPointF(-2, 4);
        QTest::newRow("west") << QPointF(5, 5) << QPointF(-5, 5) << QPointF(0, 7);
        QTest::newRow("south") << QPointF(0, 0) << QPointF(0, -4) << QPointF(3, -1);
        // Here the segment has length 5 and p - a is (-4, 6), so p lies (-12 + 24) / 5 = 2.4 along
        // it and (16 + 18) / 5 = 6.8 to its left.
        QTest::newRow("oblique") << QPointF(1, 2) << QPointF(4, 6) << QPointF(-3, 8);
        // Without a direction the frame is only moved, not turned, so the local coordinates are p
        // - a = (3, 4).
        QTest::newRow("zero length") << QPointF(2, 3) << QPointF(2, 3) << QPointF(5, 7);
    }
    void segmentFrame()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(QPointF, p);
        const QLineF line(a, b);
        // QLineF measures angles for y pointing down, so the sign is turned for y pointing north.
        // The "north" row has angle 270, and rotate(-270) takes (1, 0) to (0, 1).
        const Matrix frame = Matrix().translate(a).rotate(-line.angle());
        const QPointF local = frame.inverted().map(p);
        const double len = line.length();
        const QPointF d = p - a;
        // The expected values come from projections on the segment and on its left normal, without
        // any angle, so they check the matrix independently.
        const double along = len > 0 ? QPointF::dotProduct(d, b - a) / len : d.x();
        const double lateral =
            len > 0 ? (d.x() * -(b.y() - a.y()) + d.y() * (b.x() - a.x())) / len : d.y();
        QVERIFY(std::fabs(local.x() - along) < 1e-12);
        QVERIFY(std::fabs(local.y() - lateral) < 1e-12);
        // Dropping the lateral part gives the foot of the perpendicular from p, so p - foot must
        // be at right angles to the segment. With a zero-length segment this holds trivially.
        const QPointF foot = frame.map(QPointF(local.x(), 0));
        QVERIFY(std::fabs(QPointF::dotProduct(p - foot, b - a)) < 1e-9);
    }

    // The two bool columns are separate because isInvertible() and the flag set by inverted() may
    // disagree, as the row for scale 1e-7 shows.
    void invertibility_data()
    {
        QTest::addColumn<QVector<double>>("ops");
        QTest::addColumn<bool>("isInvertible");
        QTest::addColumn<bool>("invertible");
        QTest::addColumn<QVector<double>>("inverse"); // six values; empty: not checked
        QTest::newRow("identity") << QVector<double>() << true << true
                                  << QVector<double>{1, 0, 0, 1, 0, 0};
        // The inverse undoes the scale and carries the offset through it: -3 / 2 = -1.5 and -4 /
        // 0.5 = -8.
        QTest::newRow("translate and scale")
            << QVector<double>{OpTranslate, 3, 4, OpScale, 2, 0.5} << true << true
            << QVector<double>{0.5, 0, 0, 2, -1.5, -8};
        // The determinant is about 1e-14. isInvertible() is expected to treat that as zero, while
        // inverted() still divides by it.
        QTest::newRow("scale 1e-7: tiny but not singular")
            << QVector<double>{OpScale, 1e-7, 1e-7} << false << true
            << QVector<double>{1e7, 0, 0, 1e7, 0, 0};
        // The expected inverse is the plain identity, so the translation by (5, 6) is not carried
        // into it.
        QTest::newRow("scale(0, 1): singular")
            << QVector<double>{OpTranslate, 5, 6, OpScale, 0, 1} << false << false
            << QVector<double>{1, 0, 0, 1, 0, 0};
        QTest::newRow("shear(1, 1): singular") << QVector<double>{OpShear, 1, 1} << false << false
                                               << QVector<double>{1, 0, 0, 1, 0, 0};
        // Comparisons with NaN are false, so a test for a determinant near zero does not catch it.
        // The entries are not compared, hence the empty list.
        QTest::newRow("NaN determinant counts as invertible")
            << QVector<double>{OpScale, std::numeric_limits<double>::quiet_NaN(), 1} << true << true
            << QVector<double>();
    }
    void invertibility()
    {
        QFETCH(QVector<double>, ops);
        QFETCH(bool, isInvertible);
        QFETCH(bool, invertible);
        QFETCH(QVector<double>, inverse);
        const Matrix m = matrixOf(ops);
        QCOMPARE(m.isInvertible(), isInvertible);
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails.
        bool flag = !invertible;
        const Matrix inv = m.inverted(&flag);
        QCOMPARE(flag, invertible);
        m.inverted(); // no flag pointer
        if (inverse.isEmpty())
            return;
        const QString got = describe(inv);
        const double values[] = {inv.m11(), inv.m12(), inv.m21(), inv.m22(), inv.dx(), inv.dy()};
        // The tolerance follows the expected value: 1e-9 for an entry of 0, about 0.01 for 1e7.
        for (int i = 0; i < 6; ++i)
            QVERIFY2(std::fabs(values[i] - inverse.at(i)) <= 1e-9 * (1 + std::fabs(inverse.at(i))),
                     qPrintable(got));
        // The fallback for a singular matrix has to be the exact identity, so the tolerance above
        // is not enough here.
        if (!invertible)
            QVERIFY2(values[0] == 1 && values[1] == 0 && values[2] == 0 && values[3] == 1 &&
                         values[4] == 0 && values[5] == 0,
                     qPrintable(got));
    }

    void mapPointerAndShape()
    {
        const Matrix m = Matrix().translate(1, 2).rotate(90);
        // The cast gives the null pointer its type and so selects the overload for a pointer to a
        // point.
        m.map(static_cast<QPointF *>(nullptr)); // ignored
        QPointF p(3, 0);
        m.map(&p);
        QCOMPARE(p, QPointF(1, 5));

        GeoShape ring;
        ring.append(0, 0);
        ring.append(1, 0);
        ring.append(1, 1);
        // For example (1, 1) turns to (-1, 1) and moves to (0, 3). The ring is open and stays so:
        // three points in, three points out.
        const GeoShape mapped = m.map(ring);
        QCOMPARE(mapped.size(), 3);
        QCOMPARE(mapped.at(0), QPointF(1, 2));
        QCOMPARE(mapped.at(1), QPointF(1, 3));
        QCOMPARE(mapped.at(2), QPointF(0, 3));
        QCOMPARE(ring.at(1), QPointF(1, 0)); // source untouched
        QVERIFY(m.map(GeoShape()).isEmpty());
    }
};

KAV_TEST(TestMatrix)
#include "tst_matrix.moc"
