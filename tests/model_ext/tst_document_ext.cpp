// Network documents against outside programs: the coordinates of 0.10
// documents against PROJ's cs2cs, and every document that the model tests
// wrote against xmllint.
#include "testregistry.h"
#include "tools.h"

#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "model/netobject.h"
#include "model/network.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Kavrela;

namespace {

// Source system of the cs2cs run. It is split at the blanks into separate arguments, so no single
// parameter may contain a blank.
const char geographic[] = "+proj=longlat +ellps=WGS84 +type=crs";

// The longitude/latitude pairs of a 0.10 document, element by element:
// polygon shapes point by point, then point positions, in document order.
QVector<QPointF> geographicPoints(const QString &path)
{
    QVector<QPointF> points;
    QFile file(path);
    // An unreadable file gives an empty list, which the caller notices when it compares sizes.
    if (!file.open(QIODevice::ReadOnly))
        return points;
    QXmlStreamReader reader(&file);
    // A syntax error also ends this loop, since atEnd() becomes true on error; the points read up
    // to then are returned.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // Stays empty for other elements, so the split below yields no pairs and nothing is
        // appended.
        QString text;
        if (reader.name() == QLatin1String("PolygonObject"))
            text = reader.attributes().value("shape").toString();
        else if (reader.name() == QLatin1String("PointObject"))
            text = reader.attributes().value("pos").toString();
        const QStringList pairs = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &pair : pairs) {
            const QStringList xy = pair.split(QLatin1Char(','));
            // A missing or unreadable number counts as 0, so a pair always adds exactly one point
            // and the later ones keep their index.
            points.append(QPointF(xy.value(0).toDouble(), xy.value(1).toDouble()));
        }
    }
    return points;
}

// The same coordinates as the network holds them, in the same order.
QVector<QPointF> modelPoints(Network &net)
{
    QVector<QPointF> points;
    // The points are later paired with those of the document by index alone, so the order of the
    // child objects matters as much as their number.
    for (NetObject *obj : net.findChildren<NetObject *>()) {
        if (obj->inherits("Kavrela::PolygonObject"))
            points += obj->shape();
        else if (obj->inherits("Kavrela::PointObject"))
            points.append(obj->property("pos").toPointF());
    }
    return points;
}

// Reads the first two columns of each output line and ignores further ones such as the height.
// simplified() turns tabs and runs of blanks into single blanks, so "12.5", tab, "-3.0 0.0"
// becomes the point (12.5, -3.0). Lines with fewer than two columns, such as the empty one after
// the last line break, are skipped.
QVector<QPointF> parsePoints(const QByteArray &out)
{
    QVector<QPointF> points;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> items = line.simplified().split(' ');
        if (items.size() < 2)
            continue;
        points.append(QPointF(items.at(0).toDouble(), items.at(1).toDouble()));
    }
    return points;
}

} // namespace

class TestOldDocumentVersusCs2cs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Only the start counts here, not the exit code of a call without input. A failure in
        // initTestCase keeps the other tests of the class from running.
        QVERIFY2(runTool(QStringLiteral("cs2cs"), {}).started,
                 "cs2cs (PROJ's proj-bin) is needed for this test");
    }

    void sameLocalCoordinates_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("projection in the document") << "network-v010.xml";
        QTest::newRow("base point from the first coordinate") << "network-v010-auto.xml";
    }
    void sameLocalCoordinates()
    {
        QFETCH(QString, fixture);
        const QString path = QStringLiteral(KAV_FIXTURES_DIR "/") + fixture;
        Network net;
        QVERIFY2(net.load(path), qPrintable(net.errorString()));
        const QVector<QPointF> geo = geographicPoints(path);
        const QVector<QPointF> model = modelPoints(net);
        // Equal sizes are a precondition of the index loop below.
        QCOMPARE(model.size(), geo.size());
        // Keeps the test from passing on a document that gave no or hardly any points on both
        // sides.
        QVERIFY(model.size() >= 5);

        // Six decimals leave two digits below the tolerance of 1e-4 used in the comparison.
        QStringList args{QStringLiteral("-f"), QStringLiteral("%.6f")};
        args += QString::fromLatin1(geographic).split(QLatin1Char(' '));
        args << QStringLiteral("+to");
        // The target is the projection that the loaded network itself reports, which also covers
        // the fixture whose base point is derived on loading. Empty parts are dropped because they
        // would reach cs2cs as empty arguments.
        args += QString::fromLatin1(net.geoUtil()->projectionStr())
                    .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // One point per line, longitude first, so the output lines match the points by number.
        QByteArray input;
        for (const QPointF &p : geo)
            input +=
                QByteArray::number(p.x(), 'f', 8) + ' ' + QByteArray::number(p.y(), 'f', 8) + '\n';
        const ToolResult r = runTool(QStringLiteral("cs2cs"), args, input);
        QCOMPARE(r.exitCode, 0);
        const QVector<QPointF> expected = parsePoints(r.out);
        // A line that cs2cs dropped or added would shift the pairs after it, so the count is
        // checked first.
        QCOMPARE(expected.size(), geo.size());
        for (int i = 0; i < geo.size(); ++i) {
            // Text for a failure: the index, the model's point and the raw output line of cs2cs.
            const QByteArray where =
                QByteArray::number(i) + ": " + QByteArray::number(model.at(i).x(), 'f', 6) + "," +
                QByteArray::number(model.at(i).y(), 'f', 6) + " vs " + r.out.split('\n').value(i);
            QVERIFY2(qAbs(model.at(i).x() - expected.at(i).x()) < 1e-4, where.constData());
            QVERIFY2(qAbs(model.at(i).y() - expected.at(i).y()) < 1e-4, where.constData());
        }
    }
};

class TestWrittenDocumentsWellFormed : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(runTool(QStringLiteral("xmllint"), {QStringLiteral("--version")}).started,
                 "xmllint (libxml2-utils) is needed for this test");
    }

    void everyWrittenDocument()
    {
        // The directory is only read here, so the model tests must have run before and left their
        // documents in it.
        const QDir dir(QStringLiteral(KAV_WRITTEN_DIR));
        const QStringList names = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
        // The model tests write a few dozen documents.
        QVERIFY2(names.size() >= 15, qPrintable(QString::number(names.size())));
        // One xmllint run takes all the files. With --noout it does not print the documents, only
        // its complaints.
        QStringList args{QStringLiteral("--noout")};
        for (const QString &name : names)
            args << dir.filePath(name);
        args << QStringLiteral(KAV_FIXTURES_DIR "/network-full.saved.xml");
        const ToolResult r = runTool(QStringLiteral("xmllint"), args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Warnings can appear with exit code 0, so the error output must be empty as well.
        QCOMPARE(r.err, QByteArray());
    }
};

KAV_TEST(TestOldDocumentVersusCs2cs)
KAV_TEST(TestWrittenDocumentsWellFormed)
#include "tst_document_ext.moc"
