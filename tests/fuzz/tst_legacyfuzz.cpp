// Mutated copies of the legacy test fixtures (version 0.9 documents): each is
// read into an empty legacy network and joined into one that holds a
// document; what loads is written and read again, its dead ends joined,
// nodes inserted into its edges, an object removed and the network exported.
// A joining load that fails must leave the network's document as it was, and
// one that succeeds must leave a document that reads back. The cases follow
// from a fixed seed, so that a failure repeats; KAV_FUZZ_CASES sets how many
// run per fixture.
#include "fuzzsupport.h"
#include "mutator.h"
#include "testregistry.h"

#include "legacy/control/granule.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/netobject.h"
#include "legacy/road/edge.h"
#include "legacy/road/node.h"
#include "legacy/sumo/sumonet.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

#include <algorithm>

using namespace FuzzDocuments;

namespace {

// Recomputes what is stale and lets go what the pass gave up.
void settle(Kavrel &net)
{
    QMetaObject::invokeMethod(&net, "updateGeometry");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class T> QList<T *> byId(Kavrel &net)
{
    QList<T *> objects = net.findChildren<T *>();
    std::sort(objects.begin(), objects.end(), [](T *a, T *b) { return a->id() < b->id(); });
    return objects;
}

} // namespace

class TestLegacyFuzz : public QObject
{
    Q_OBJECT

    struct Counts
    {
        int cases = 0;
        int loaded = 0;
        int joined = 0;
        int failedJoins = 0;
        int notReadBack = 0;
        int nodesJoined = 0;
        int nodesInserted = 0;
        int exported = 0;
    };

    // Whether the document reads into an empty network; counted when not.
    bool readsBack(const QByteArray &document, Counts *counts)
    {
        Kavrel again;
        if (loadText(again, document)) {
            saveWhole(again);
            return true;
        }
        if (++counts->notReadBack <= 3)
            qInfo("saved document does not read back: %s", qPrintable(again.errorString()));
        return false;
    }

    // What a loaded network is put through.
    void exercise(Kavrel &net, Counts *counts)
    {
        settle(net);
        readsBack(saveWhole(net, true), counts);

        // Dead ends joined pairwise, in id order, a few at most.
        QList<Node *> deadEnds;
        for (Node *node : byId<Node>(net)) {
            if (node->type() == Node::DeadEnd && node->edgesCount() == 1)
                deadEnds.append(node);
        }
        for (int i = 0; i + 1 < deadEnds.size() && i < 4; i += 2) {
            if (net.joinNodes(deadEnds.at(i), deadEnds.at(i + 1)))
                ++counts->nodesJoined;
            settle(net);
        }
        // Nodes inserted at the middle and at the start of a few edges.
        const QList<Edge *> edges = byId<Edge>(net);
        for (int i = 0; i < edges.size() && i < 3; ++i) {
            Edge *edge = edges.at(i);
            if (net.insertNode(edge, i == 1 ? 0.0 : edge->length() / 2))
                ++counts->nodesInserted;
            settle(net);
        }
        readsBack(saveWhole(net), counts);

        // One object goes, with what it holds; the objects that referred to
        // it follow.
        const QList<NetObject *> objects = byId<NetObject>(net);
        if (!objects.isEmpty())
            delete objects.at(objects.size() / 2);
        settle(net);
        readsBack(saveWhole(net), counts);

        QVERIFY(net.exportToDOT(m_dir.filePath(QStringLiteral("net.dot"))));
        if (QSharedPointer<SUMONet> sumo = net.toSUMO()) {
            QDir sumoDir(m_dir.filePath(QStringLiteral("sumo")));
            sumoDir.removeRecursively();
            sumoDir.mkpath(QStringLiteral("."));
            if (sumo->saveAsSource(sumoDir.path()))
                ++counts->exported;
        }
        QByteArray granules;
        QBuffer buffer(&granules);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        net.saveGranules(writer, net.findChildren<Granule *>(), false, true);
    }

    QTemporaryDir m_dir;

private slots:
    void mutatedFixtures()
    {
        const int perFixture = FuzzDocuments::casesPerFixture();
        const QDir fixtures(QStringLiteral(KAV_FIXTURES_DIR "/legacy"));
        QStringList names = fixtures.entryList({"*.kvl"}, QDir::Files, QDir::Name);
        names = names.filter(QRegularExpression(QStringLiteral("^[^.]+\\.kvl$")));
        QVERIFY(!names.isEmpty());
        const QByteArray base = fileBytes(fixtures.filePath(QStringLiteral("four-arms.kvl")));
        QVERIFY(!base.isEmpty());
        QVERIFY(m_dir.isValid());

        const FuzzDocuments::QuietWarnings quiet;

        Counts counts;
        Mutator mutator(20261215,
                        {"Node", "Edge", "Lane", "Split", "Stopline", "Startline", "Connection",
                         "CrossWalk", "Granule", "SignalGroup", "Route", "Detector", "DetectorGroup",
                         "CompositeDetector", "PriorityDetector", "EmergencyDetector", "PtStop",
                         "PolygonObject", "WalkingArea", "Item", "Foo"});
        for (const QString &name : qAsConst(names)) {
            const QByteArray original = fileBytes(fixtures.filePath(name));
            for (int i = 0; i < perFixture; ++i) {
                const QByteArray document = mutator.mutate(original);
                ++counts.cases;
                const auto keepCase = [&] {
                    QFile out(m_dir.filePath(QStringLiteral("case.kvl")));
                    if (out.open(QIODevice::WriteOnly))
                        out.write(document);
                    qInfo("%s case %d kept in %s", qPrintable(name), i, qPrintable(out.fileName()));
                };
                {
                    Kavrel net;
                    if (loadText(net, document)) {
                        ++counts.loaded;
                        exercise(net, &counts);
                    }
                }
                {
                    Kavrel net;
                    QVERIFY(loadText(net, base));
                    settle(net);
                    const QByteArray before = saveWhole(net);
                    if (loadText(net, document, true)) {
                        ++counts.joined;
                        // A successful join leaves a document that reads back.
                        Kavrel again;
                        const bool readBack = loadText(again, saveWhole(net));
                        if (!readBack)
                            keepCase();
                        QVERIFY2(readBack,
                                 qPrintable(QStringLiteral("%1 case %2: the joined network does not "
                                                           "read back (%3)")
                                                .arg(name)
                                                .arg(i)
                                                .arg(again.errorString())));
                        exercise(net, &counts);
                    } else {
                        ++counts.failedJoins;
                        const QByteArray after = saveWhole(net);
                        if (after != before)
                            keepCase();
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
        qInfo("legacy fuzz: %d cases: %d loaded, %d joined, %d joins failed, %d saved documents "
              "did not read back; %d dead ends joined, %d nodes inserted, %d networks exported",
              counts.cases, counts.loaded, counts.joined, counts.failedJoins, counts.notReadBack,
              counts.nodesJoined, counts.nodesInserted, counts.exported);
    }
};

KAV_TEST(TestLegacyFuzz)
#include "tst_legacyfuzz.moc"
