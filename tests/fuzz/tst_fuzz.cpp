// Mutated copies of the test fixtures: each is read into an empty network
// and joined into a network that holds a document; what loads is written,
// read again, exported and searched. A joining load that fails must leave
// the network's document as it was. The cases follow from a fixed seed, so
// that a failure repeats; KAV_FUZZ_CASES sets how many run per fixture.
#include "fuzzsupport.h"
#include "mutator.h"
#include "testregistry.h"

#include "control/granule.h"
#include "geometry/geoindex.h"
#include "model/netobject.h"
#include "model/network.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

using namespace Kavrela;
using namespace FuzzDocuments;

class TestFuzz : public QObject
{
    Q_OBJECT

    struct Counts
    {
        int cases = 0;
        int loaded = 0;
        int joined = 0;
        int failedJoins = 0;
        int notReadBack = 0;
    };

    // What a loaded network is put through.
    void exercise(Network &net, Counts *counts)
    {
        const QByteArray plain = saveWhole(net);
        const QByteArray full = saveWhole(net, true);
        for (const QByteArray &document : {plain, full}) {
            if (document.isEmpty())
                continue;
            Network again;
            if (!loadText(again, document)) {
                ++counts->notReadBack;
                if (counts->notReadBack <= 3)
                    qInfo("saved document does not read back: %s", qPrintable(again.errorString()));
            } else {
                saveWhole(again);
            }
        }
        net.toDiff(false);
        net.buildIndex();
        QVERIFY(net.exportToDOT(m_dir.filePath("net.dot")) || !net.errorString().isEmpty());
        QList<Granule *> granules = net.findChildren<Granule *>();
        QByteArray partial;
        QBuffer buffer(&partial);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        net.saveGranules(writer, granules, false);
        const QList<NetObject *> objects = net.findChildren<NetObject *>();
        QByteArray some;
        QBuffer someBuffer(&some);
        someBuffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter someWriter(&someBuffer);
        net.save(someWriter, objects.mid(0, 5), false);
    }

    QTemporaryDir m_dir;

private slots:
    void mutatedFixtures()
    {
        const int perFixture = FuzzDocuments::casesPerFixture();
        const QDir fixtures(QStringLiteral(KAV_FIXTURES_DIR));
        const QStringList names = fixtures.entryList({"*.xml"}, QDir::Files, QDir::Name);
        QVERIFY(!names.isEmpty());
        const QByteArray base = fileBytes(fixtures.filePath("control-granule.xml"));
        QVERIFY(!base.isEmpty());

        const FuzzDocuments::QuietWarnings quiet;

        Counts counts;
        Mutator mutator(20261214, {"Node", "Edge", "Lane", "Stopline", "Startline", "Connection",
                                   "Granule", "SignalGroup", "PointObject", "PolygonObject",
                                   "Detector", "Route", "Taz", "TrafficState", "OdMatrix", "Foo"});
        for (const QString &name : names) {
            const QByteArray original = fileBytes(fixtures.filePath(name));
            for (int i = 0; i < perFixture; ++i) {
                const QByteArray document = mutator.mutate(original);
                ++counts.cases;
                {
                    Network net;
                    if (loadText(net, document)) {
                        ++counts.loaded;
                        exercise(net, &counts);
                    }
                }
                {
                    Network net;
                    QVERIFY(loadText(net, base));
                    const QByteArray before = saveWhole(net);
                    if (loadText(net, document, true)) {
                        ++counts.joined;
                        exercise(net, &counts);
                    } else {
                        ++counts.failedJoins;
                        const QByteArray after = saveWhole(net);
                        if (after != before) {
                            QFile out(m_dir.filePath("case.xml"));
                            out.open(QIODevice::WriteOnly);
                            out.write(document);
                        }
                        QVERIFY2(after == before,
                                 qPrintable(QStringLiteral("%1 case %2: a failed join changed the "
                                                           "network (%3)")
                                                .arg(name)
                                                .arg(i)
                                                .arg(net.errorString())));
                    }
                }
                if (QTest::currentTestFailed())
                    return;
            }
        }
        qInfo("fuzz: %d cases: %d loaded, %d joined, %d joins failed, %d saved documents did "
              "not read back",
              counts.cases, counts.loaded, counts.joined, counts.failedJoins, counts.notReadBack);
    }
};

KAV_TEST(TestFuzz)
#include "tst_fuzz.moc"
