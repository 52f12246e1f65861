// The additional files of the legacy SUMO export.
#include "readonlydirectory.h"
#include "sumofixture.h"
#include "exportfiles.h"
#include "testregistry.h"

#include "legacy/control/detector.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using ExportFiles::readText;

namespace {

// West (2) and east (3) 200 m apart, one lane each way; east a dead end or
// a junction.
void road(SumoFixture &f, Node::Type eastType)
{
    // The node ids give the SUMO edges their names: the way there is 2-3 and the way back 3-2.
    f.west = f.node(2, QPointF(-100, 0), Node::DeadEnd);
    f.east = f.node(3, QPointF(100, 0), eastType);
    f.westEdge = f.edge(f.west, f.east, 1, 1);
}

} // namespace

class TestLegacySumoExportWriters : public QObject
{
    Q_OBJECT

private slots:
    void zones_data()
    {
        // The node type travels as an int, which a test column can hold without a declared meta
        // type; zones() turns it back into the enum.
        QTest::addColumn<int>("eastType");
        QTest::addColumn<QString>("expected");
        // Each dead end has one zone. T1 at the west end sends its vehicles over 2-3 and receives
        // those of 3-2; T2 at the east end has the same two edges the other way round.
        QTest::newRow("two dead ends")
            << int(Node::DeadEnd)
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<tazs>\n"
                              "    <taz id=\"T1\">\n"
                              "        <tazSource id=\"2-3\" weight=\"1\"/>\n"
                              "        <tazSink id=\"3-2\" weight=\"1\"/>\n"
                              "    </taz>\n"
                              "    <taz id=\"T2\">\n"
                              "        <tazSource id=\"3-2\" weight=\"1\"/>\n"
                              "        <tazSink id=\"2-3\" weight=\"1\"/>\n"
                              "    </taz>\n"
                              "</tazs>\n");
        // No zone: no file.
        QTest::newRow("one dead end") << int(Node::Junction) << QString();
    }

    void zones()
    {
        QFETCH(int, eastType);
        QFETCH(QString, expected);
        SumoFixture f;
        road(f, Node::Type(eastType));
        SUMONetPrivate m(&f.net);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("net.taz.xml"));
        // The message set here must be gone afterwards, also in the row where no file is written:
        // a writer that succeeds clears what an earlier one left.
        m.errorString = QStringLiteral("left by an earlier writer");
        m.saveTazs(path);
        QCOMPARE(m.errorString, QString());
        QCOMPARE(QFile::exists(path), !expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(readText(path), expected);
    }

    // A zone that only receives or only sends has only that child.
    void zoneWithOneEnd()
    {
        SumoFixture f;
        road(f, Node::DeadEnd);
        SUMONetPrivate m(&f.net);
        QCOMPARE(m.tazRecords.size(), 2);
        // After this T1 can only receive and T2 can only send. Both are left with the edge 3-2,
        // which runs from the east end to the west end.
        m.tazRecords.at(0)->source = nullptr;
        m.tazRecords.at(1)->sink = nullptr;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("net.taz.xml"));
        m.saveTazs(path);
        const QString text = readText(path);
        QVERIFY(text.contains(QStringLiteral("<taz id=\"T1\">\n        <tazSink id=\"3-2\"")));
        QVERIFY(text.contains(QStringLiteral("<taz id=\"T2\">\n        <tazSource id=\"3-2\"")));
        // The text "<tazS" begins both the source and the sink element but not the root, which has
        // a small s. Two zones with one child each give two.
        QCOMPARE(text.count(QStringLiteral("<tazS")), 2);
    }

    // One induction loop per detector on a lane; no file without detectors.
    void detectors_data()
    {
        QTest::addColumn<bool>("withDetector");
        QTest::newRow("loop") << true;
        QTest::newRow("none") << false;
    }

    void detectors()
    {
        QFETCH(bool, withDetector);
        SumoFixture f;
        road(f, Node::DeadEnd);
        Detector *detector = nullptr;
        if (withDetector) {
            detector = new Detector(f.westEdge->lane(0));
            // The distance of 50 appears in the file as the position "50.0", with one decimal.
            detector->setDistance(50);
            f.net.addItem(detector, 0);
        }
        SUMONetPrivate m(&f.net);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("net.dt.xml"));
        m.saveDetectors(path);
        QCOMPARE(m.errorString, QString());
        QCOMPARE(QFile::exists(path), withDetector);
        if (withDetector) {
            QCOMPARE(readText(path),
                     QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<additional>\n"
                                    "    <inductionLoop id=\"%1\" lane=\"2-3_0\" pos=\"50.0\" "
                                    "freq=\"30\" file=\"NUL\"/>\n"
                                    "</additional>\n")
                         .arg(detector->id()));
        }
    }

    void unwritableDirectory_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("zones") << "net.taz.xml" << "Error save taz file %1: ";
        QTest::newRow("detectors") << "net.dt.xml" << "Error save detector file %1: ";
    }

    void unwritableDirectory()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        SumoFixture f;
        road(f, Node::DeadEnd);
        // With two dead ends and a detector both writers have something to hold. Without that they
        // would write no file, and the directory would never be tried.
        auto *detector = new Detector(f.westEdge->lane(0));
        detector->setDistance(50);
        f.net.addItem(detector, 0);
        SUMONetPrivate m(&f.net);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Declared after the directory, so it is destroyed first, while the directory still
        // exists.
        KavTest::ReadOnlyDirectory guard(dir.path());
        if (guard.writable())
            QSKIP("the directory cannot be made read-only here");
        const QString path = dir.filePath(file);
        // The ending of the file name picks the writer, so a row for another kind of file needs
        // its own branch here.
        if (file.endsWith(QLatin1String(".taz.xml")))
            m.saveTazs(path);
        else
            m.saveDetectors(path);
        const QString expected = message.arg(path);
        // The path takes the place of %1, and the message must go on after it: the size check asks
        // for a reason behind the colon.
        QVERIFY2(m.errorString.startsWith(expected), qPrintable(m.errorString));
        QVERIFY(m.errorString.size() > expected.size());
        QVERIFY(!QFile::exists(path));
    }
};

// The generated code included below has to follow the class with its Q_OBJECT macro.
KAV_TEST(TestLegacySumoExportWriters)

#include "tst_sumoexportwriters.moc"
