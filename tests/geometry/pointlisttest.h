// Helpers of the geometry tests: comparing point lists within a tolerance.
#pragma once

#include "geometry/geopolyline.h"

#include <QLineF>
#include <QMetaType>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace KavTest {

// Each axis is checked on its own with the bound included, so the tolerance is a square, not a
// circle: with eps 1, (0, 0) and (1, 1) are near though about 1.41 apart. A NaN coordinate makes
// its comparison false, so such a point is not near even itself.
inline bool near(const QPointF &a, const QPointF &b, double eps = 1e-9)
{
    return std::fabs(a.x() - b.x()) <= eps && std::fabs(a.y() - b.y()) <= eps;
}

// Ends are compared in order, so a line and its reverse do not match unless their ends lie within
// eps.
inline bool near(const QLineF &a, const QLineF &b, double eps = 1e-9)
{
    return near(a.p1(), b.p1(), eps) && near(a.p2(), b.p2(), eps);
}

inline bool near(const QVector<QPointF> &a, const QVector<QPointF> &b, double eps = 1e-9)
{
    // Checked first because the loop indexes b by the size of a; two empty lists are near.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!near(a.at(i), b.at(i), eps))
            return false;
    return true;
}

inline QString text(const QPointF &p)
{
    // Seventeen significant digits tell any two different doubles apart, so a difference just over
    // 1e-9 still shows in the failure message.
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
}

inline QString text(const QLineF &l)
{
    return text(l.p1()) + QStringLiteral("-") + text(l.p2());
}

inline QString text(const QVector<QPointF> &pts)
{
    QStringList parts;
    for (const QPointF &p : pts)
        parts << text(p);
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// "actual ... expected ..." for QVERIFY2.
template <class T> QByteArray mismatch(const T &actual, const T &expected)
{
    return (QStringLiteral("actual ") + text(actual) + QStringLiteral(", expected ")
            + text(expected))
        .toUtf8();
}

} // namespace KavTest

// Compares two point lists (or points, or lines) within eps.
#define KAV_COMPARE_NEAR(actual, expected, eps)                                               \
    QVERIFY2(KavTest::near((actual), (expected), (eps)),                                   \
             KavTest::mismatch((actual), (expected)).constData())
