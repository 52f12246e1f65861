// The legacy projection against PROJ's own cs2cs on the text of
// projectionStr(), and the definition and text forms under a C locale with a
// decimal comma (de_DE.UTF-8, generated with localedef when not installed).
#include "testregistry.h"
#include "tools.h"

#include "legacy/geometry/geofunctions.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <memory>

namespace {

// Serves both as the locale name for setlocale() and as the directory name localedef writes to;
// the two must match for the lookup through LOCPATH to work.
const char kGerman[] = "de_DE.UTF-8";
const char kLatLong[] = "+proj=latlong +ellps=WGS84";

// Each definition is one string, but cs2cs wants each +parameter as its own argument, with +to
// between source and target. Empty parts are skipped so that doubled spaces do not become empty
// arguments.
QStringList cs2csArgs(const QString &format, const QByteArray &from, const QByteArray &to)
{
    QStringList args{QStringLiteral("-f"), format};
    args += QString::fromLatin1(from).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    args << QStringLiteral("+to");
    args += QString::fromLatin1(to).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return args;
}

// QByteArray::number() writes a decimal point in any locale, which cs2cs needs.
QByteArray pointLines(const QVector<QPointF> &points, int precision)
{
    QByteArray text;
    for (const QPointF &p : points)
        text += QByteArray::number(p.x(), 'f', precision) + ' '
                + QByteArray::number(p.y(), 'f', precision) + '\n';
    return text;
}

// Blank lines are skipped, but a line that does not parse, such as the asterisks cs2cs prints for
// a failed point, becomes NaN. That keeps the indexes aligned with the input and makes the later
// tolerance checks fail.
QVector<QPointF> parsePoints(const QByteArray &out)
{
    QVector<QPointF> points;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> items = line.simplified().split(' ');
        if (items.size() < 2)
            continue;
        bool okX = false, okY = false;
        const double x = items.at(0).toDouble(&okX);
        const double y = items.at(1).toDouble(&okY);
        points << (okX && okY ? QPointF(x, y) : QPointF(qQNaN(), qQNaN()));
    }
    return points;
}

// 50 points over about 5 by 4 km around (30.5, 50.4).
QVector<QPointF> spread()
{
    QVector<QPointF> points;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 5; ++j)
            points << QPointF(30.47 + i * 0.07 / 9, 50.385 + j * 0.035 / 4);
    return points;
}

// Everything locale-sensitive the legacy geometry writes or reads, as one text.
QString sample()
{
    // Without a projection, the first geoToXY() below centres one on its own point. That
    // conversion has to come before projectionStr() is read, and clearing here makes each call
    // start alike.
    clearProjection();
    QStringList out;
    const QPointF xy = geoToXY(QPointF(30.5, 50.4));
    out << QString::fromLatin1(projectionStr());
    const QPointF far = geoToXY(QPointF(30.55, 50.43));
    out << QStringLiteral("%1 %2 %3 %4").arg(xy.x(), 0, 'f', 6).arg(xy.y(), 0, 'f', 6)
               .arg(far.x(), 0, 'f', 6).arg(far.y(), 0, 'f', 6);
    const GeoPolyline line({{30.5, 50.4}, {30.51, 50.41}});
    out << line.toString(true) << line.toWKT() << line.toKmlPlacemark(QStringLiteral("x"), 2);
    // Reads with one form and writes with another, so a locale slip in either direction changes
    // the text.
    out << GeoPolyline::fromString(QStringLiteral("1.5,2.25 3;4.75")).toWKT()
        << GeoPolyline::fromWKT(QStringLiteral("LINESTRING(1.5 2.25,3 4.75)")).toString()
        << GeoShape::fromString(QStringLiteral("0.5,0.25 1.5,0")).toWKT()
        << GeoShape::fromWKT(QStringLiteral("POLYGON((0.5 0.25,1.5 0))")).toKmlPlacemark(QStringLiteral("r"));
    out << pointToWkt(QPointF(0.5, -0.5)) << pointToKml(QPointF(0.5, -0.5), QStringLiteral("p"))
        << lineToKml(QLineF(30.5, 50.4, 30.51, 50.4), QString(), 3)
        << rectToKml(QRectF(0.5, 0.5, 1.5, 1.5), QStringLiteral("q"));
    clearProjection();
    return out.join(QLatin1Char('\n'));
}

} // namespace

// Both tests depend on process-wide state: the projection, the C locale, Qt's default locale and
// LOCPATH. cleanupTestCase() puts these back.
class TestLegacyProjectionExt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Run without arguments only to see whether the program starts; the exit code does not
        // matter. A failure here makes Qt Test skip the tests.
        const ToolResult r = runTool(QStringLiteral("cs2cs"), {}, QByteArray());
        QVERIFY2(r.started, "cs2cs (PROJ's proj-bin) is needed for this test");
    }
    void cleanupTestCase()
    {
        // A failed QVERIFY returns from the test at once, possibly with the German locale still
        // active, so it is reset here as well.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        if (m_dir)
            qunsetenv("LOCPATH");
        clearProjection();
    }

    void sameAsCs2cs()
    {
        clearProjection();
        const QVector<QPointF> points = spread();
        QVector<QPointF> ours;
        for (const QPointF &p : points)
            ours << geoToXY(p);
        // Read after the conversions, so it describes the projection they really used, centred on
        // the first point of spread().
        const QByteArray definition(projectionStr());
        const ToolResult fwd = runTool(QStringLiteral("cs2cs"),
                                       cs2csArgs(QStringLiteral("%.6f"), kLatLong, definition),
                                       pointLines(points, 12));
        QCOMPARE(fwd.exitCode, 0);
        const QVector<QPointF> theirs = parsePoints(fwd.out);
        QCOMPARE(theirs.size(), points.size());
        for (int i = 0; i < points.size(); ++i) {
            // Within 1 mm on each axis.
            QVERIFY2(std::fabs(ours.at(i).x() - theirs.at(i).x()) <= 1e-3
                         && std::fabs(ours.at(i).y() - theirs.at(i).y()) <= 1e-3,
                     qPrintable(QStringLiteral("forward %1").arg(i)));
        }
        // Back from the plane: every point of our forward results.
        QVector<QPointF> back;
        // Our inverse is compared with PROJ's inverse of the same plane points, not with the
        // starting points, so the forward error does not count twice. 1e-9 degree is about 0.1 mm.
        for (const QPointF &p : ours)
            back << xyToGeo(p);
        const ToolResult inv = runTool(QStringLiteral("cs2cs"),
                                       cs2csArgs(QStringLiteral("%.12f"), definition, kLatLong),
                                       pointLines(ours, 9));
        QCOMPARE(inv.exitCode, 0);
        const QVector<QPointF> geo = parsePoints(inv.out);
        QCOMPARE(geo.size(), points.size());
        for (int i = 0; i < points.size(); ++i) {
            QVERIFY2(std::fabs(back.at(i).x() - geo.at(i).x()) <= 1e-9
                         && std::fabs(back.at(i).y() - geo.at(i).y()) <= 1e-9,
                     qPrintable(QStringLiteral("inverse %1").arg(i)));
        }
    }

    void decimalCommaChangesNothing()
    {
        const QString reference = sample();
        // A conversion failing the same way in both locales would still compare equal, so NaN is
        // ruled out first.
        QVERIFY(!reference.contains(QLatin1String("nan")));
        QVERIFY(reference.startsWith(QLatin1String("+proj=tmerc +lat_0=50.4000 +lon_0=30.5000")));
        // setlocale() returns null when the locale is not installed; only then is it generated in
        // a temporary directory.
        if (!std::setlocale(LC_ALL, kGerman)) {
            m_dir.reset(new QTemporaryDir);
            QVERIFY(m_dir->isValid());
            const ToolResult r = runTool(QStringLiteral("localedef"),
                                         {QStringLiteral("-i"), QStringLiteral("de_DE"),
                                          QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                          m_dir->filePath(QString::fromLatin1(kGerman))});
            QVERIFY2(r.started && r.exitCode == 0,
                     qPrintable(QStringLiteral("localedef failed: ") + QString::fromLocal8Bit(r.err)));
            // Has to be set before the second setlocale() call, which searches this directory.
            qputenv("LOCPATH", QFile::encodeName(m_dir->path()));
            QVERIFY(std::setlocale(LC_ALL, kGerman));
        }
        // Proves that the C library now really writes a decimal comma; otherwise the comparison
        // below would pass without testing anything.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        QCOMPARE(QByteArray(buffer), QByteArray("1,5"));
        // Qt keeps its own default locale apart from the C one, so both are switched.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString german = sample();
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        QCOMPARE(german, reference);
    }

private:
    // Set only when the locale had to be generated, which cleanupTestCase() takes as the sign to
    // unset LOCPATH. As a member it keeps the directory on disk until the test object goes.
    std::unique_ptr<QTemporaryDir> m_dir;
};

KAV_TEST(TestLegacyProjectionExt)
#include "tst_legacy_proj_ext.moc"
