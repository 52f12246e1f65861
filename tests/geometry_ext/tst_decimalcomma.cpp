// The projection and the text forms under a C locale with a decimal comma.
// When de_DE.UTF-8 is not installed it is generated with localedef into a
// temporary directory.
#include "testregistry.h"
#include "tools.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geotext.h"
#include "geometry/geoutil.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cstdio>
#include <memory>

using namespace Kavrela;

namespace {

// Builds one long text from the kernel's projections, writers and parsers, first in the C locale
// and then in a German one, and demands that both are identical. The locale is state of the whole
// process: init puts C back before each test, so the reference is made there, and cleanupTestCase
// restores it for later code. initTestCase makes sure that the German locale can be selected,
// generating it when needed.
const char kGerman[] = "de_DE.UTF-8";

// Everything locale-sensitive the kernel writes or reads, as one text.
QString sample()
{
    QStringList out;
    GeoUtil util;
    util.setProjectionBasePoint(13.404954, 52.520008);
    out << QString::fromLatin1(util.projectionStr());
    const QPointF xy = util.geoToXY(QPointF(13.45, 52.49));
    // A plain %1 is not localized by QString, so this formatting stays the same in both runs and a
    // difference must come from the numbers.
    out << QStringLiteral("%1 %2").arg(xy.x(), 0, 'f', 9).arg(xy.y(), 0, 'f', 9);
    const QPointF geo = util.xyToGeo(QPointF(-1234.5, 678.25));
    out << QStringLiteral("%1 %2").arg(geo.x(), 0, 'f', 12).arg(geo.y(), 0, 'f', 12);

    // No base point is set here, so the definition is made from the first converted point.
    GeoUtil automatic;
    automatic.geoToXY(QPointF(13.3650, 52.4931));
    out << QString::fromLatin1(automatic.projectionStr());

    GeoPolyline line(QVector<QPointF>{{1234.5, -0.25}, {3.125, 4}});
    out << line.toString2(3, true) << line.toWKT() << line.toGeoJson()
        << line.toKmlPlacemark("x", 2);
    // Parsed values are written straight out again, so a parser that stops at the point and reads
    // 1.5 as 1 shows up in the text.
    out << GeoPolyline::fromString("1.5,2.25 3;4.75").toWKT2(3)
        << GeoPolyline::fromWKT("LINESTRING(1.5 2.25,3 4.75)").toString2(3)
        << GeoPolyline::fromGeoString("13.41,52.51", &util).toString2(6);
    const GeoShape ring(QVector<QPointF>{{0.5, 0.25}, {1.5, 0}});
    out << ring.toWKT() << ring.toGeoJson2(4) << ring.toKmlPlacemark("r")
        << GeoShape::fromWKT("POLYGON((0.5 0.25,1.5 0))").toString(3, false)
        << GeoShape::fromString("0.5,0.25 1.5,0").toWKT2(3);
    out << pointToWkt(QPointF(0.5, -0.5), 3) << pointToGeoJson(QPointF(0.5, -0.5))
        << pointToKml2(3, QPointF(0.5, -0.5), "p") << rectToKml(QRectF(0.5, 0.5, 1.5, 1.5), "q")
        << rectToString(rectFromString("0.5,0.25 1.75,2.5"));
    const QPointF p = pointFromString("0.5,-0.25");
    out << QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TestDecimalCommaLocale : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // On success German stays selected, which does no harm because init resets it before the
        // first test.
        if (std::setlocale(LC_ALL, kGerman))
            return;
        // Held as a member because the generated locale has to stay on disk while the tests select
        // it.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        const ToolResult r = runTool(QStringLiteral("localedef"),
                                     {QStringLiteral("-i"), QStringLiteral("de_DE"),
                                      QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                      m_dir->filePath(QString::fromLatin1(kGerman))});
        QVERIFY2(r.started && r.exitCode == 0,
                 qPrintable(QStringLiteral("localedef failed (is the locales package installed?): ")
                            + QString::fromLocal8Bit(r.err)));
        // The C library looks for a folder named after the locale below LOCPATH, so this must be
        // set before the second setlocale.
        qputenv("LOCPATH", QFile::encodeName(m_dir->path()));
        QVERIFY2(std::setlocale(LC_ALL, kGerman), "the generated locale cannot be selected");
    }
    void cleanupTestCase()
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        qunsetenv("LOCPATH");
    }
    void init()
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }

    void localeHasDecimalComma()
    {
        // Proves that the locale really changes number output; without a decimal comma the
        // comparison in sameOutputAsInC would show nothing.
        QVERIFY(std::setlocale(LC_ALL, kGerman));
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        QCOMPARE(QByteArray(buffer), QByteArray("1,5"));
    }

    void sameOutputAsInC()
    {
        const QString reference = sample();
        // Failed conversions would give the same "nan" in both runs and compare equal, so they are
        // ruled out first.
        QVERIFY(!reference.contains(QLatin1String("nan")));
        QVERIFY(std::setlocale(LC_ALL, kGerman));
        // Qt keeps its default locale apart from the one of the C library, so both have to be
        // switched.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString german = sample();
        QCOMPARE(german, reference);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

KAV_TEST(TestDecimalCommaLocale)
#include "tst_decimalcomma.moc"
