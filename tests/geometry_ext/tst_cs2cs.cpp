// The projection service against PROJ's own cs2cs on the same definitions.
#include "testregistry.h"
#include "tools.h"

#include "geometry/geoutil.h"

#include <QtTest>

#include <cmath>

using Kavrela::GeoUtil;

namespace {

// Converts a grid of points with GeoUtil and with the cs2cs program, using the definition that
// GeoUtil itself reports, and compares the results in both directions. The points go to cs2cs as
// text lines and come back one per line, so results are paired by index alone. The rows differ in
// how the projection is set up, and initTestCase fails the whole class early when cs2cs cannot be
// started.
const char kLongLat[] = "+proj=longlat +ellps=WGS84 +type=crs";

// cs2cs reads "+"-style definitions as separate arguments joined by "+to".
QStringList cs2csArgs(const QString &format, const QByteArray &from, const QByteArray &to)
{
    // No shell splits the command line, so each "+key=value" item has to be an argument of its
    // own: the longitude/latitude definition above gives three.
    QStringList args{QStringLiteral("-f"), format};
    args += QString::fromLatin1(from).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    args << QStringLiteral("+to");
    args += QString::fromLatin1(to).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return args;
}

// Writes x before y, so longitude comes first. The precision is the number of decimals: 10
// decimals of a degree are about 0.01 mm on the ground, far below the 1 mm tolerance.
QByteArray pointLines(const QVector<QPointF> &points, int precision)
{
    QByteArray text;
    for (const QPointF &p : points)
        text += QByteArray::number(p.x(), 'f', precision) + ' '
                + QByteArray::number(p.y(), 'f', precision) + '\n';
    return text;
}

// The first two numbers of every output line.
QVector<QPointF> parsePoints(const QByteArray &out)
{
    QVector<QPointF> points;
    const QList<QByteArray> lines = out.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> items = line.simplified().split(' ');
        // The newline at the end of the output leaves an empty last piece after the split, which
        // is skipped here.
        if (items.size() < 2)
            continue;
        bool okX = false, okY = false;
        const double x = items.at(0).toDouble(&okX);
        const double y = items.at(1).toDouble(&okY);
        // A line whose items are not numbers still takes its place, as NaN. That keeps the later
        // indexes paired, and NaN fails every <= check, so a failed conversion cannot pass as a
        // match.
        points << (okX && okY ? QPointF(x, y) : QPointF(qQNaN(), qQNaN()));
    }
    return points;
}

// An 8 x 8 grid of 0.08 by 0.06 degrees (4 to 6 km each way) around the centre.
QVector<QPointF> grid(const QPointF &centre)
{
    QVector<QPointF> points;
    // Dividing by 7 puts the outer points on the edges: i = 0 gives -0.04 and i = 7 gives +0.04.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            points << centre + QPointF(-0.04 + i * 0.08 / 7, -0.03 + j * 0.06 / 7);
    return points;
}

} // namespace

class TestProjVersusCs2cs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // With empty input cs2cs ends at once; only whether it started matters here.
        const ToolResult r = runTool(QStringLiteral("cs2cs"), {}, QByteArray());
        QVERIFY2(r.started, "cs2cs (PROJ's proj-bin) is needed for this test");
    }

    void sameAsCs2cs_data()
    {
        // Setup 0 sets the base point explicitly, 1 lets the first converted point become the
        // base, and 2 passes a complete definition.
        QTest::addColumn<int>("setup");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QPointF>("base");
        QTest::newRow("base point") << 0 << QPointF(13.404954, 52.520008) << QPointF(13.404954, 52.520008);
        QTest::newRow("automatic base point") << 1 << QPointF(13.404954, 52.520008) << QPointF(13.3650, 52.4931);
        QTest::newRow("southern hemisphere") << 0 << QPointF(-58.381559, -34.603684) << QPointF(-58.37, -34.61);
        QTest::newRow("document definition") << 2 << QPointF(30.31, 59.94) << QPointF(30.3, 59.9);
    }
    void sameAsCs2cs()
    {
        QFETCH(int, setup);
        QFETCH(QPointF, centre);
        QFETCH(QPointF, base);
        GeoUtil util;
        QVector<QPointF> points = grid(centre);
        QVector<QPointF> xy;
        // In setup 1 the base has to be the very first point converted, because that conversion
        // fixes the origin for all later ones.
        if (setup == 0)
            util.setProjectionBasePoint(base.x(), base.y());
        else if (setup == 1)
            xy << util.geoToXY(base);
        else
            util.setProjectionStr("+proj=tmerc +lat_0=59.9 +lon_0=30.3 +k=0.9996 +x_0=500000 "
                                  "+y_0=-6000000 +ellps=WGS84 +units=m +no_defs +type=crs");
        QVERIFY2(util.isInit(), qPrintable(util.lastError()));
        // The base already has its result at xy[0], so it goes to the front of points as well. The
        // loop below then starts at 1 for this setup and at 0 for the others, and both lists end
        // with equal length.
        if (setup == 1)
            points.prepend(base);
        for (int i = xy.size(); i < points.size(); ++i)
            xy << util.geoToXY(points.at(i));
        QVERIFY(!util.hasError());
        // The grid gives 64 points, or 65 with the base; this keeps the loops below from passing
        // on an almost empty list.
        QVERIFY(points.size() >= 50);
        const QByteArray def = util.projectionStr();

        // geo -> XY within 1 mm.
        const ToolResult fwd = runTool(QStringLiteral("cs2cs"),
                                       cs2csArgs(QStringLiteral("%.6f"), kLongLat, def),
                                       pointLines(points, 10));
        QVERIFY2(fwd.started && fwd.exitCode == 0, fwd.err.constData());
        const QVector<QPointF> theirXY = parsePoints(fwd.out);
        QCOMPARE(theirXY.size(), points.size());
        for (int i = 0; i < points.size(); ++i) {
            const QPointF d = xy.at(i) - theirXY.at(i);
            QVERIFY2(std::fabs(d.x()) <= 1e-3 && std::fabs(d.y()) <= 1e-3,
                     qPrintable(QStringLiteral("point %1: %2,%3 vs %4,%5")
                                    .arg(i)
                                    .arg(xy.at(i).x(), 0, 'f', 6)
                                    .arg(xy.at(i).y(), 0, 'f', 6)
                                    .arg(theirXY.at(i).x(), 0, 'f', 6)
                                    .arg(theirXY.at(i).y(), 0, 'f', 6)));
        }
        // The points span several kilometres.
        QRectF span;
        // QRectF leaves a rectangle of zero width and height out of a union, so each point gets a
        // tiny size to make it count.
        for (const QPointF &p : theirXY)
            span |= QRectF(p, QSizeF(1e-9, 1e-9));
        // The narrowest case is the row near latitude 60, where 0.08 degrees of longitude are
        // still about 4.5 km.
        QVERIFY(span.width() > 4000 && span.height() > 4000);

        // The base point lies at (0, 0) for cs2cs as well.
        if (setup != 2) {
            // Setup 2 is left out because its definition has false offsets: its origin maps to
            // (500000, -6000000), not to (0, 0).
            const ToolResult b = runTool(QStringLiteral("cs2cs"),
                                         cs2csArgs(QStringLiteral("%.6f"), kLongLat, def),
                                         pointLines({base}, 10));
            const QVector<QPointF> origin = parsePoints(b.out);
            QCOMPARE(origin.size(), 1);
            QVERIFY2(std::fabs(origin.at(0).x()) <= 1e-3 && std::fabs(origin.at(0).y()) <= 1e-3,
                     b.out.constData());
        }

        // XY -> geo within 1e-9 degrees.
        const ToolResult inv = runTool(QStringLiteral("cs2cs"),
                                       cs2csArgs(QStringLiteral("%.12f"), def, kLongLat),
                                       pointLines(xy, 6));
        QVERIFY2(inv.started && inv.exitCode == 0, inv.err.constData());
        const QVector<QPointF> theirGeo = parsePoints(inv.out);
        QCOMPARE(theirGeo.size(), xy.size());
        for (int i = 0; i < xy.size(); ++i) {
            // cs2cs gets the coordinates as text with 6 decimals, so GeoUtil must start from the
            // same rounded numbers. For example 12.34567891 is sent, and converted here, as
            // 12.345679.
            const QPointF rounded(QByteArray::number(xy.at(i).x(), 'f', 6).toDouble(),
                                  QByteArray::number(xy.at(i).y(), 'f', 6).toDouble());
            const QPointF geo = util.xyToGeo(rounded);
            const QPointF d = geo - theirGeo.at(i);
            // 1e-9 degrees of latitude are about 0.1 mm.
            QVERIFY2(std::fabs(d.x()) <= 1e-9 && std::fabs(d.y()) <= 1e-9,
                     qPrintable(QStringLiteral("point %1: %2,%3 vs %4,%5")
                                    .arg(i)
                                    .arg(geo.x(), 0, 'f', 12)
                                    .arg(geo.y(), 0, 'f', 12)
                                    .arg(theirGeo.at(i).x(), 0, 'f', 12)
                                    .arg(theirGeo.at(i).y(), 0, 'f', 12)));
        }
        QVERIFY(!util.hasError());
    }
};

KAV_TEST(TestProjVersusCs2cs)
#include "tst_cs2cs.moc"
