// GeoJSON output parses as JSON and KML output is well-formed XML, checked
// by python3's json.tool and xmllint.
#include "testregistry.h"
#include "tools.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geotext.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Kavrela;

namespace {

// Lets outside parsers judge the text forms: GeoJSON goes through python3's json.tool and KML
// through xmllint. Each text is written as UTF-8 to a temporary folder and the tool gets its path;
// exit code 0 with nothing on standard error counts as accepted. A tool that cannot be started
// fails the test rather than skipping it.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The text may still sit in the buffer here; the QFile closes as the function returns, which
    // writes it out before a tool opens the path.
    file.write(text.toUtf8());
    return path;
}

GeoPolyline sampleLine()
{
    // Mixes signs, a longitude close to zero and one with eight decimals, so the number output is
    // tried on more than round values.
    GeoPolyline line;
    line.append(QPointF(13.40123456, 52.5));
    line.append(QPointF(-0.001, -52.75));
    line.append(QPointF(13.5, 52.6));
    return line;
}

GeoShape sampleRing()
{
    return GeoShape(QVector<QPointF>{{0, 0}, {-1.5, 0}, {-1.5, 2.25}, {0, 0}});
}

} // namespace

class TestTextFormsExternal : public QObject
{
    Q_OBJECT
private slots:
    void geoJsonIsJson()
    {
        // The empty line and the empty shape have no points to write but must still give a
        // complete feature.
        const QStringList features{
            sampleLine().toGeoJson(),
            GeoPolyline().toGeoJson(),
            sampleRing().toGeoJson(),
            sampleRing().toGeoJson2(7),
            GeoShape().toGeoJson2(0),
            pointToGeoJson(QPointF(-13.4, 52.5)),
        };
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (int i = 0; i < features.size(); ++i) {
            const QString path = writeFile(dir, QStringLiteral("f%1.json").arg(i), features.at(i));
            const ToolResult r = runTool(QStringLiteral("python3"),
                                         {QStringLiteral("-m"), QStringLiteral("json.tool"), path});
            QVERIFY2(r.started, "python3 is needed for this test");
            QVERIFY2(r.exitCode == 0 && r.err.isEmpty(),
                     qPrintable(features.at(i) + QLatin1Char('\n') + QString::fromUtf8(r.err)));
            // The tool prints the JSON again in its own layout, so the blank after the colon comes
            // from it and the check does not depend on the kernel's spacing.
            QVERIFY(r.out.contains("\"type\": \"Feature\""));
        }
    }

    void kmlIsWellFormed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << QString();
        QTest::newRow("plain") << "Main road";
        QTest::newRow("markup") << "<b>A & B</b>";
        // Such a name must be kept literally: "&amp;" has to read back as five characters, not as
        // a single "&".
        QTest::newRow("entity-like") << "&amp; &#38; &";
        QTest::newRow("quotes") << "\"north\" 'south' > east";
        // "]]>" ends a CDATA section, so a name wrapped in one without further care would break
        // the document.
        QTest::newRow("cdata end") << "x]]>y";
        QTest::newRow("unicode") << QString::fromUtf8("Straße – Ünter den Linden");
    }
    void kmlIsWellFormed()
    {
        QFETCH(QString, name);
        // The rectangle has a negative height, running from 52.5 down to 52.45.
        const QStringList placemarks{
            sampleLine().toKmlPlacemark(name),
            sampleLine().toKmlPlacemark2(8, name, 0.0001),
            sampleRing().toKmlPlacemark(name),
            sampleRing().toKmlPlacemark2(6, name),
            pointToKml2(8, QPointF(13.4, 52.5), name),
            rectToKml(QRectF(13.4, 52.5, 0.1, -0.05), name),
        };
        // XML allows a single root element, so the placemarks are wrapped in one document, and one
        // xmllint run covers them all.
        const QString document = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>")
                                 + placemarks.join(QLatin1Char('\n'))
                                 + QStringLiteral("</Document></kml>\n");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = writeFile(dir, QStringLiteral("doc.kml"), document);
        const ToolResult r = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
        QVERIFY2(r.started, "xmllint is needed for this test");
        QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), r.err.constData());

        // The name reads back as given.
        if (!name.isEmpty()) {
            // local-name() matches the element without binding the KML namespace to a prefix. The
            // [1] takes the first name in the document, the one from the first placemark, and
            // string() returns it with its escapes resolved.
            const ToolResult x = runTool(QStringLiteral("xmllint"),
                                         {QStringLiteral("--xpath"),
                                          QStringLiteral("string((//*[local-name()='name'])[1])"),
                                          path});
            // Removes at most one newline, the one xmllint may add after its result, so the rest
            // is compared exactly.
            QCOMPARE(QString::fromUtf8(x.out).chopped(x.out.endsWith('\n') ? 1 : 0), name);
        }
    }
};

KAV_TEST(TestTextFormsExternal)
#include "tst_textforms_ext.moc"
