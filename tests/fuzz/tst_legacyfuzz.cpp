// Mutated copies of the legacy test fixtures (version 0.9 documents): each is
// read into an empty legacy network, joined into one that holds a document
// and joined into it as a file, with fresh ids; what loads is written and
// read again, with and without full data, its dead ends joined, nodes
// inserted into its edges, an object removed, the network exported and its
// granules written as a granule file that reads into an empty network. A
// join that fails must leave the network's document as it was, and one that
// succeeds must leave a document that reads back. After a plain and after a
// joining load the first save is what the save of the document read back
// writes, byte for byte, and an export writes finite shapes. The cases are
// mutations of seed documents (the fixtures, the legacy editor's sample and
// documents the network writes of the fixtures: with full data, as granule
// files with their routes, cut by Insert node, with joined dead ends and
// merged into another fixture), taking turns; they follow from a fixed seed,
// so that a failure repeats: KAV_FUZZ_SEED chooses another, KAV_FUZZ_CASES
// sets how many run per fixture. A table of edited fixtures holds one
// document of each class of fault found so far.
#include "legacyfuzzcases.h"
#include "testregistry.h"

#include "legacy/control/granule.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/netobject.h"
#include "legacy/road/edge.h"
#include "legacy/road/node.h"
#include "legacy/road/stopline.h"
#include "legacy/sumo/sumonet.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

#include <algorithm>

using namespace FuzzDocuments;
using LegacyFuzz::roundTripChange;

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
        int brokenExports = 0;
        int granuleFiles = 0;
        int granuleFilesNotRead = 0;
        int filesJoined = 0;
        int failedFileJoins = 0;
    };

    // The first shape, length or position of the files in dir that is not a
    // finite number, or a shape without points; empty when there is none.
    static QString brokenValue(const QString &dir)
    {
        static const QRegularExpression broken(QStringLiteral(
            "\\b(shape|length|x|y|pos|startPos|endPos|lanePos)=\"([^\"]*\\b(nan|inf)\\b[^\"]*)?\""));
        const QDir files(dir);
        for (const QString &name : files.entryList(QDir::Files, QDir::Name)) {
            const QString text = QString::fromUtf8(fileBytes(files.filePath(name)));
            const QRegularExpressionMatch match = broken.match(text);
            if (match.hasMatch())
                return name + QStringLiteral(": ") + match.captured(0).left(120);
        }
        return QString();
    }

    // Whether an export writes finite shapes; counted when it does not.
    void checkExport(const QString &dir, Counts *counts)
    {
        const QString broken = brokenValue(dir);
        if (!broken.isEmpty() && ++counts->brokenExports <= 3)
            qInfo("export writes %s", qPrintable(broken));
    }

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

    // What a loaded network is put through; with project, the export also
    // as a SUMO project, whose network file holds the internal lanes.
    void exercise(Kavrel &net, Counts *counts, bool project = true)
    {
        settle(net);
        readsBack(saveWhole(net, true), counts);

        // Dead ends joined pairwise, in id order, a few at most.
        QList<Node *> deadEnds;
        for (Node *node : byId<Node>(net)) {
            if (node->type() == Node::DeadEnd && node->edgesCount() == 1)
                deadEnds.append(node);
        }
        // Two arms of one junction are not joined (the edge would run from
        // the junction back to itself): a junction in the middle of the
        // first arm makes them arms of two junctions.
        const auto far = [](Node *deadEnd) {
            Edge *arm = deadEnd->edge(0);
            return arm->start() == deadEnd ? arm->end() : arm->start();
        };
        for (int i = 0; i + 1 < deadEnds.size() && i < 4; i += 2) {
            Node *first = deadEnds.at(i);
            Node *second = deadEnds.at(i + 1);
            if (first->edgesCount() == 1 && second->edgesCount() == 1 && far(first)
                && far(first) == far(second)) {
                QVERIFY(!net.joinNodes(first, second));
                Edge *arm = first->edge(0);
                if (arm->length() > 0)
                    net.insertNode(arm, arm->length() / 2);
                settle(net);
            }
            if (net.joinNodes(first, second))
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
            if (sumo->saveAsSource(sumoDir.path())) {
                ++counts->exported;
                checkExport(sumoDir.path(), counts);
            }
            QDir projectDir(m_dir.filePath(QStringLiteral("project")));
            projectDir.removeRecursively();
            projectDir.mkpath(QStringLiteral("."));
            if (project && sumo->saveAsProject(projectDir.path()))
                checkExport(projectDir.path(), counts);
        }
        // The granule file of all granules, with the clipped routes, reads
        // into an empty network, or its save is refused with a message.
        QByteArray granules;
        QBuffer buffer(&granules);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        if (net.saveGranules(writer, net.findChildren<Granule *>(), false, true)) {
            ++counts->granuleFiles;
            Kavrel alone;
            if (!loadText(alone, granules) && ++counts->granuleFilesNotRead <= 3)
                qInfo("granule file does not read on its own: %s", qPrintable(alone.errorString()));
        } else {
            QVERIFY2(!net.errorString().isEmpty(), "the granule file is refused without a message");
        }
    }

    // The document joined as a file into the four-arm network, with fresh
    // ids: a join that fails leaves the network's document as it was, one
    // that succeeds leaves a document that reads back.
    void joinAsFile(const QByteArray &document, Counts *counts)
    {
        const QString path = m_dir.filePath(QStringLiteral("joined.kvl"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(document);
        }
        Kavrel net;
        QVERIFY(loadText(net, LegacyFuzz::fixture(QStringLiteral("four-arms.kvl"))));
        settle(net);
        const QByteArray before = saveWhole(net);
        if (net.join(path)) {
            ++counts->filesJoined;
            settle(net);
            readsBack(saveWhole(net), counts);
            return;
        }
        ++counts->failedFileJoins;
        const QString error = net.errorString();
        const QByteArray after = saveWhole(net);
        QVERIFY2(after == before,
                 qPrintable(QStringLiteral("a failed join of the file changed the network (%1), %2")
                                .arg(error, LegacyFuzz::firstDifference(before, after))));
    }

    // A loaded network is written as the document read back writes it; so
    // is it after a node is inserted into every edge, and it takes the rest
    // of the exercise.
    void keeps(Kavrel &net)
    {
        QCOMPARE(roundTripChange(net), QString());
        settle(net);
        for (Edge *edge : byId<Edge>(net)) {
            if (edge->length() > 0)
                QVERIFY2(net.insertNode(edge, edge->length() / 2), qPrintable(net.errorString()));
            settle(net);
        }
        QCOMPARE(roundTripChange(net), QString());
        Counts counts;
        exercise(net, &counts);
        QCOMPARE(counts.notReadBack, 0);
        QCOMPARE(counts.brokenExports, 0);
        QCOMPARE(counts.granuleFilesNotRead, 0);
    }

    // Whether the case so far left every saved document and granule file
    // readable and every export finite; a failure names the case.
    bool passed(const Counts &counts, const QString &name, int i, const QString &how)
    {
        if (QTest::currentTestFailed())
            return false;
        const QString where = QStringLiteral("%1 case %2%3: ").arg(name).arg(i).arg(how);
        if (counts.notReadBack > 0) {
            QTest::qFail(qPrintable(where + QStringLiteral("a saved document does not read back")),
                         __FILE__, __LINE__);
            return false;
        }
        // Granule files written after the editing steps that do not read
        // are counted (the first few named) and fail the run, unless
        // KAV_FUZZ_GRANULE_FILES=0 asks to count them only.
        if (counts.granuleFilesNotRead > m_granuleFilesNotRead) {
            m_granuleFilesNotRead = counts.granuleFilesNotRead;
            if (m_granuleFilesNotRead <= 3)
                qInfo("%sa granule file does not read on its own", qPrintable(where));
            if (!qEnvironmentVariableIsSet("KAV_FUZZ_GRANULE_FILES")
                || qEnvironmentVariableIntValue("KAV_FUZZ_GRANULE_FILES") != 0) {
                QTest::qFail(qPrintable(where + QStringLiteral("a granule file does not read on its own")),
                             __FILE__, __LINE__);
                return false;
            }
        }
        if (counts.brokenExports > 0) {
            QTest::qFail(qPrintable(where + QStringLiteral("an export writes a broken shape")), __FILE__,
                         __LINE__);
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    int m_granuleFilesNotRead = 0;

private slots:
    // Each seed document loads, is written as the document read back
    // writes it and takes the exercise; together they hold an object of
    // every class a document holds.
    void seeds_data()
    {
        QTest::addColumn<QByteArray>("document");
        for (const LegacyFuzz::SeedDocument &seed : LegacyFuzz::seedDocuments())
            QTest::newRow(qPrintable(seed.name)) << seed.text;
    }
    void seeds()
    {
        QFETCH(QByteArray, document);
        const FuzzDocuments::QuietWarnings quiet;
        QVERIFY(m_dir.isValid());
        Kavrel net;
        QVERIFY2(loadText(net, document), qPrintable(net.errorString()));
        QCOMPARE(roundTripChange(net), QString());
        Counts counts;
        exercise(net, &counts);
        QCOMPARE(counts.notReadBack, 0);
        QCOMPARE(counts.brokenExports, 0);
        QCOMPARE(counts.granuleFilesNotRead, 0);
        joinAsFile(document, &counts);
        QCOMPARE(counts.notReadBack, 0);
    }
    void seedsHoldEveryKind()
    {
        const QStringList classes = {"Node", "Edge", "Connection", "CrossWalk", "Granule", "Route",
                                     "CompositeDetector", "PolygonObject", "WalkingArea", "Lane",
                                     "Split", "Stopline", "SignalGroup", "Detector", "DetectorGroup",
                                     "EmergencyDetector", "PriorityDetector", "PtStop", "CustomObject"};
        const FuzzDocuments::QuietWarnings quiet;
        QSet<QString> held;
        bool startline = false;
        bool partialRoute = false;
        for (const LegacyFuzz::SeedDocument &seed : LegacyFuzz::seedDocuments()) {
            Kavrel net;
            QVERIFY2(loadText(net, seed.text), qPrintable(seed.name));
            for (NetObject *object : net.findChildren<NetObject *>()) {
                held.insert(QString::fromLatin1(object->metaObject()->className()));
                if (auto *line = qobject_cast<Stopline *>(object))
                    startline = startline || !line->isStopline();
            }
            // The forms of a route only the full-data save and the granule
            // file write.
            partialRoute = partialRoute || (seed.text.contains("<Route ") && seed.text.contains("partial=\"true\""));
        }
        for (const QString &name : classes)
            QVERIFY2(held.contains(name), qPrintable(name));
        QVERIFY(startline);
        QVERIFY(partialRoute);
    }

    // One document of each class of fault found: the edited fixture, the
    // reader's message that refuses it (empty: it loads) and the fixture it
    // is joined into.
    void documentClasses_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("base");

        const QString fourArms = QStringLiteral("four-arms.kvl");
        const QString straight = QStringLiteral("straight-road.kvl");
        const QString tJunction = QStringLiteral("t-junction.kvl");
        const QString deadEnd = QStringLiteral("dead-end.kvl");
        const auto row = [&](const char *tag, const QString &fixture, const QStringList &edits,
                             const QString &refusal = QString(), const QString &base = QString()) {
            QTest::newRow(tag) << fixture << edits << refusal
                               << (base.isEmpty() ? fourArms : base);
        };
        const QString tSkeleton =
            QStringLiteral("skeleton=\"30.51001000,50.39946061 30.51001000,50.39996000\"");
        const QString tShape = QStringLiteral("30.50994000,50.40004000 30.51006000,50.40004000");

        // Splits: one that another lane of the document names (in a joining
        // load: a lane of the network), ids repeated, 0 or beyond the range
        // of integers.
        row("split of another lane", fourArms, {"<Split id=\"203\"", "<Split id=\"201\""});
        row("split of another lane, joined into its network", deadEnd,
            {"<Split id=\"6112\"", "<Split id=\"6111\""}, QString(), deadEnd);
        row("split id repeated in its edge", fourArms, {"<Split id=\"202\"", "<Split id=\"201\""});
        row("split id repeated in its lane", straight, {"<Split id=\"4112\"", "<Split id=\"4111\""});
        row("split line repeated", fourArms,
            {"<Split id=\"203\" dist=\"0.000\"/>",
             "<Split id=\"203\" dist=\"0.000\"/><Split id=\"203\" dist=\"0.000\"/>"});
        row("split id 0", deadEnd, {"<Split id=\"6113\"", "<Split id=\"0\""}, QString(), deadEnd);
        row("split id beyond int", deadEnd, {"<Split id=\"6113\"", "<Split id=\"4294967296\""},
            QString(), deadEnd);
        // The kerb of the sidewalk and the survey of the centre (custom
        // objects) with an id of 0 or beyond the range of integers.
        row("kerb id 0", deadEnd, {"<Kerb id=\"6191\"", "<Kerb id=\"0\""}, QString(), deadEnd);
        row("kerb id beyond int", deadEnd, {"<Kerb id=\"6191\"", "<Kerb id=\"4294967296\""},
            QString(), deadEnd);
        row("custom object id 0", fourArms, {"<Survey id=\"995\"", "<Survey id=\"0\""});
        row("custom object id beyond int", fourArms,
            {"<Survey id=\"995\"", "<Survey id=\"4294967296\""});
        // Stop lines that take the id of a detector, grouped or not.
        row("stop line with a grouped detector's id", fourArms,
            {"<Stopline id=\"301\"/>", "<Stopline id=\"801\"/>"},
            QStringLiteral("contains not existing detector 801"));
        row("stop line with a detector's id", fourArms,
            {"<Stopline id=\"303\"/>", "<Stopline id=\"803\"/>"});
        // Walking-area items: one off its crosswalk's lanes, and those of a
        // crosswalk whose lane gets a node inserted (every row).
        row("walking-area item off the crosswalk's lanes", fourArms,
            {"<Item cw=\"601\" lane=\"101\"/>", "<Item cw=\"601\" lane=\"103\"/>"});
        // A crosswalk whose lanes a joining load swaps, with a walking area
        // of the network that the document does not hold: the area's item
        // stands at the other end of the crosswalk, as a reload has it.
        row("walking-area crosswalk with its lanes swapped by a join", fourArms,
            {"lane1=\"101\" dist1=\"3.000\" lane2=\"102\"",
             "lane1=\"102\" dist1=\"3.000\" lane2=\"101\"",
             "<WalkingArea name=\"North-west corner\" id=\"951\">",
             "<WalkingArea name=\"North-west corner\" id=\"952\">"});
        row("lane connected to itself at a loop", fourArms, LegacyFuzz::selfConnection());
        row("lane connected to itself between two junctions", fourArms,
            {"type=\"DeadEnd\"", "type=\"Controlled\"", "<Connection id=\"506\"",
             "<Connection id=\"507\" from=\"101\" to=\"101\"/>\n    <Connection id=\"506\""},
            QStringLiteral("): lane '101' does not end where lane '101' starts"));
        // Geometry that does not read.
        row("lane skeleton inf", tJunction, {tSkeleton, "skeleton=\"inf\""},
            QStringLiteral("Lane (row 33, column 68): 'skeleton' attribute is invalid"));
        row("lane skeleton unreadable", tJunction,
            {tSkeleton, "skeleton=\"30.51001000,50.39946061 abc\""},
            QStringLiteral("'skeleton' attribute is invalid"));
        row("edge skeleton unreadable", tJunction,
            {"skeleton=\"30.50915442,50.40000000 ", "skeleton=\"30.50915442,x "},
            QStringLiteral("'skeleton' attribute is invalid"));
        row("node shape with a stray comma", tJunction,
            {tShape, "30.50994000,50.40004000 , 30.51006000,50.40004000"},
            QStringLiteral("Node (row 3, column 186): 'shape' attribute is invalid"));
        // Numbers no lane or map has.
        row("lane width nan", fourArms,
            {"<Lane id=\"101\" width=\"3.500\"", "<Lane id=\"101\" width=\"nan\""},
            QStringLiteral("Lane (row 12, column 50): 'width' attribute is invalid"));
        row("lane width inf", fourArms,
            {"<Lane id=\"101\" width=\"3.500\"", "<Lane id=\"101\" width=\"inf\""},
            QStringLiteral("Lane (row 12, column 50): 'width' attribute is invalid"));
        row("lane width 1e308", fourArms,
            {"<Lane id=\"101\" width=\"3.500\"", "<Lane id=\"101\" width=\"1e308\""},
            QStringLiteral("Lane (row 12, column 52): 'width' attribute is invalid"));
        row("node outside the projection", straight,
            {"pos=\"30.52000000,50.41000000\"", "pos=\"2000,2000\""},
            QStringLiteral("Node (row 3, column 64): 'pos' attribute is invalid"));
        // A crosswalk whose two sides lie on one lane, on an arm whose dead
        // end is joined to another.
        row("crosswalk with both sides on one lane", fourArms,
            {"lane2=\"102\" dist2=\"3.000\"", "lane2=\"101\" dist2=\"3.000\""});
        // A manual lane skeleton of one point.
        row("lane skeleton of one point", tJunction,
            {tSkeleton, "skeleton=\"30.51001000,50.39946061\""},
            QStringLiteral("Lane (row 33, column 88): 'skeleton' attribute is invalid"));
        // Splits beyond the start of their lane, which Insert node puts at
        // one distance.
        row("two splits beyond the lane's start", straight,
            {"<Split id=\"4112\" dist=\"120.000\"", "<Split id=\"4112\" dist=\"514.900\"",
             "<Split id=\"4113\" dist=\"200.000\"", "<Split id=\"4113\" dist=\"614.900\""});
        // Offsets that take a path or a lane beyond the map: the export ends,
        // and refuses what it cannot write (it wrote NaN lengths, "inf"
        // points and crossings without a shape).
        row("connection end offset -1e8", fourArms,
            {"<Connection id=\"504\" from=\"108\" to=\"103\"/>",
             "<Connection id=\"504\" from=\"108\" to=\"103\" end_offset=\"-1e8\"/>"});
        row("lane offset 1e8", fourArms,
            {"<Lane id=\"101\" width=\"3.500\"", "<Lane id=\"101\" width=\"3.500\" offset=\"1e8\""});
        row("lane offset 1e8 at a dead end", deadEnd,
            {"<Lane id=\"6101\"", "<Lane id=\"6101\" offset=\"1e8\""}, QString(), deadEnd);
        // The next new id at the lowest id there is, and one above it: the
        // objects that Insert node makes take free ids above the lowest.
        row("next new id below the lowest id", fourArms,
            {"new_item_id=\"-20\"", "new_item_id=\"-1073741825\""});
        row("next new id at the lowest id", fourArms,
            {"new_item_id=\"-20\"", "new_item_id=\"-1073741824\""});
        // A new edge whose lanes repeat the ids of another edge's lanes: what
        // the elements make in those lanes (lines, a split, a custom object,
        // ids of 0 among them) takes ids that the next load reads alike.
        const QStringList laneOfAnotherEdge = {
            "<Lane name=\"Sidewalk\" id=\"6103\"", "<Lane name=\"Sidewalk\" id=\"6102\"",
            "<Edge name=\"School lane\" id=\"61\"", "<Edge name=\"School lane\" id=\"0\""};
        row("lines read into a lane of another edge", deadEnd, laneOfAnotherEdge, QString(),
            deadEnd);
        row("stop line id 0 read into a lane of another edge", deadEnd,
            laneOfAnotherEdge + QStringList{"<Stopline id=\"6122\"/>", "<Stopline id=\"0\"/>"},
            QString(), deadEnd);
        row("kerb id 0 read into a lane of another edge", deadEnd,
            laneOfAnotherEdge + QStringList{"<Kerb id=\"6191\"", "<Kerb id=\"0\""}, QString(),
            deadEnd);
        row("split id 0 read into a lane of another edge", deadEnd,
            laneOfAnotherEdge + QStringList{"<Split id=\"6111\"", "<Split id=\"0\""}, QString(),
            deadEnd);
        // Property names: one the writers cannot write is refused, one
        // beyond Latin-1 is kept.
        row("property name beginning with xmlns", fourArms,
            {"by=\"field team\"", "xmlnsBy=\"field team\""},
            QStringLiteral("Survey (row 5, column 46): 'xmlnsBy' attribute is invalid"));
        row("property name beyond Latin-1", fourArms,
            {"by=\"field team\"",
             "\u0431\u0440\u0438\u0433\u0430\u0434\u0430=\"field team\""});
    }

    void documentClasses()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, edits);
        QFETCH(QString, refusal);
        QFETCH(QString, base);
        const QByteArray document = LegacyFuzz::edited(fixture, edits);
        QVERIFY2(!document.isEmpty(), "an edit does not apply to the fixture");
        const FuzzDocuments::QuietWarnings quiet;
        QVERIFY(m_dir.isValid());
        {
            Kavrel net;
            const bool loaded = loadText(net, document);
            if (!refusal.isEmpty()) {
                QVERIFY(!loaded);
                QVERIFY2(net.errorString().contains(refusal), qPrintable(net.errorString()));
            } else {
                QVERIFY2(loaded, qPrintable(net.errorString()));
                keeps(net);
                if (QTest::currentTestFailed())
                    return;
                // The exercise also on the network as read, before nodes
                // are inserted into its edges.
                Kavrel read;
                QVERIFY(loadText(read, document));
                Counts counts;
                exercise(read, &counts);
                QCOMPARE(counts.notReadBack, 0);
                QCOMPARE(counts.brokenExports, 0);
                QCOMPARE(counts.granuleFilesNotRead, 0);
            }
        }
        Kavrel net;
        QVERIFY(loadText(net, LegacyFuzz::fixture(base)));
        settle(net);
        const QByteArray before = saveWhole(net);
        const bool joined = loadText(net, document, true);
        if (!refusal.isEmpty()) {
            QVERIFY(!joined);
            QVERIFY2(net.errorString().contains(refusal), qPrintable(net.errorString()));
            QCOMPARE(saveWhole(net), before);
        } else {
            QVERIFY2(joined, qPrintable(net.errorString()));
            keeps(net);
        }
    }

    void mutatedFixtures()
    {
        const QList<LegacyFuzz::SeedDocument> seeds = LegacyFuzz::seedDocuments();
        QVERIFY(seeds.size() > LegacyFuzz::fixtureNames().size());
        const int total = LegacyFuzz::mutatedCaseCount();
        const QByteArray base = LegacyFuzz::fixture(QStringLiteral("four-arms.kvl"));
        QVERIFY(!base.isEmpty());
        QVERIFY(m_dir.isValid());

        const FuzzDocuments::QuietWarnings quiet;

        Counts counts;
        Mutator mutator = LegacyFuzz::mutator();
        // The seed documents take turns, so that every one has its share at
        // any count; every fourth case is also exported as a project.
        for (int i = 0; i < total; ++i) {
            const QString &name = seeds.at(i % seeds.size()).name;
            {
                const QByteArray document = mutator.mutate(seeds.at(i % seeds.size()).text);
                ++counts.cases;
                const auto keepCase = [&] {
                    QFile out(m_dir.filePath(QStringLiteral("case.kvl")));
                    if (out.open(QIODevice::WriteOnly))
                        out.write(document);
                    qInfo("%s case %d kept in %s", qPrintable(name), i, qPrintable(out.fileName()));
                    m_dir.setAutoRemove(false);
                };
                {
                    Kavrel net;
                    if (loadText(net, document)) {
                        ++counts.loaded;
                        const QString change = roundTripChange(net);
                        if (!change.isEmpty())
                            keepCase();
                        QVERIFY2(change.isEmpty(),
                                 qPrintable(QStringLiteral("%1 case %2: %3").arg(name).arg(i).arg(change)));
                        exercise(net, &counts, i % 4 == 0);
                        if (!passed(counts, name, i, QString()))
                            keepCase();
                    }
                }
                if (QTest::currentTestFailed())
                    return;
                {
                    Kavrel net;
                    QVERIFY(loadText(net, base));
                    settle(net);
                    const QByteArray before = saveWhole(net);
                    if (loadText(net, document, true)) {
                        ++counts.joined;
                        // A successful join leaves a document that reads back
                        // and is written again as it was.
                        const QString change = roundTripChange(net);
                        if (!change.isEmpty())
                            keepCase();
                        QVERIFY2(change.isEmpty(),
                                 qPrintable(QStringLiteral("%1 case %2, joined: %3")
                                                .arg(name)
                                                .arg(i)
                                                .arg(change)));
                        exercise(net, &counts, i % 4 == 0);
                        if (!passed(counts, name, i, QStringLiteral(", joined")))
                            keepCase();
                    } else {
                        ++counts.failedJoins;
                        const QString error = net.errorString();
                        const QByteArray after = saveWhole(net);
                        if (after != before)
                            keepCase();
                        QVERIFY2(after == before,
                                 qPrintable(QStringLiteral("%1 case %2: a failed join changed the "
                                                           "network (%3)")
                                                .arg(name)
                                                .arg(i)
                                                .arg(error)));
                    }
                }
                if (QTest::currentTestFailed())
                    return;
                // Every second case is also joined as a file.
                if (i % 2 == 0) {
                    joinAsFile(document, &counts);
                    if (!passed(counts, name, i, QStringLiteral(", joined as a file")))
                        keepCase();
                }
                if (QTest::currentTestFailed())
                    return;
            }
        }
        qInfo("legacy fuzz: %d seed documents, %d cases: %d loaded, %d joined, %d joins failed, %d saved documents "
              "did not read back; %d dead ends joined, %d nodes inserted, %d networks exported, "
              "%d exports with a broken shape; %d granule files, %d did not read; %d joined as files, "
              "%d joins of files failed",
              int(seeds.size()), counts.cases, counts.loaded, counts.joined, counts.failedJoins, counts.notReadBack,
              counts.nodesJoined, counts.nodesInserted, counts.exported, counts.brokenExports,
              counts.granuleFiles, counts.granuleFilesNotRead, counts.filesJoined, counts.failedFileJoins);
        QCOMPARE(counts.brokenExports, 0);
    }
};

KAV_TEST(TestLegacyFuzz)
#include "tst_legacyfuzz.moc"
