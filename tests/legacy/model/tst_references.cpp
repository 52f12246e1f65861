// Objects that refer to others without owning them follow the removal of
// what they refer to: after each removal a geometry pass, a save and a
// reload succeed and give the same document.
#include "documenttest.h"
#include "testregistry.h"

#include "legacy/control/compositedetector.h"
#include "legacy/control/route.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"
#include "legacy/road/walkingarea.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtTest>

#include <functional>

using namespace LegacyDocs;

namespace {

// The fixture's text with each pair's first text replaced by its second.
QByteArray patched(const QString &fixture, const QList<QPair<QByteArray, QByteArray>> &changes)
{
    QByteArray text = fileBytes(fixturePath(fixture + QStringLiteral(".kvl")));
    for (const auto &change : changes) {
        if (!text.contains(change.first))
            qFatal("fixture %s has no %s", qPrintable(fixture), change.first.constData());
        text.replace(change.first, change.second);
    }
    return text;
}

// Recomputes what is stale and lets the objects go that the pass gave up.
void settle(Kavrel &net)
{
    QMetaObject::invokeMethod(&net, "updateGeometry");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QMetaObject::invokeMethod(&net, "updateGeometry");
}

using Changes = QList<QPair<QByteArray, QByteArray>>;
using Edit = std::function<void(Kavrel &)>;

// Saves net: the document holds every text of present and none of absent,
// and reads back into a network that saves the same bytes.
void savedReadsBack(Kavrel &net, const QStringList &present, const QStringList &absent)
{
    const QByteArray saved = saveWhole(net);
    QVERIFY2(!saved.isEmpty(), qPrintable(net.errorString()));
    for (const QString &text : present)
        QVERIFY2(saved.contains(text.toUtf8()), qPrintable(text + "\n" + saved));
    for (const QString &text : absent)
        QVERIFY2(!saved.contains(text.toUtf8()), qPrintable(text + "\n" + saved));

    Kavrel again;
    QVERIFY2(loadText(again, saved), qPrintable(again.errorString() + "\n" + saved));
    settle(again);
    QCOMPARE(saveWhole(again), saved);
}

template <class T> T *find(Kavrel &net, int id)
{
    T *obj = qobject_cast<T *>(net.findObject(id));
    if (!obj)
        qFatal("no object %d of the expected class", id);
    return obj;
}

// A section 20 m along the lane that lets no vehicle class through.
Split *addClosedSection(Kavrel &net, int laneId)
{
    Lane *lane = find<Lane>(net, laneId);
    auto *closed = new Split(lane);
    closed->setDistance(20);
    closed->setAllowed(Split::vcIgnoring);
    lane->addSplit(closed);
    net.addItem(closed, 0);
    return closed;
}

} // namespace

Q_DECLARE_METATYPE(Changes)
Q_DECLARE_METATYPE(Edit)

class TestLegacyReferences : public QObject
{
    Q_OBJECT

private slots:
    void removalFollowed_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        // Routes drop the steps of an edge that goes; one left with fewer
        // than two steps is not written.
        QTest::newRow("route, its last edge")
            << "four-arms" << Changes() << QList<int>{13} << QStringList{"<WalkingArea"}
            << QStringList{"Line 24", "<CompositeDetector"};
        QTest::newRow("route, the node of two of its edges")
            << "t-junction" << Changes() << QList<int>{3} << QStringList{"<Granule"}
            << QStringList{"Through traffic", "Station shuttle"};
        // A route whose steps no longer join up keeps them as a partial route.
        QTest::newRow("route, an inner edge")
            << "t-junction" << Changes() << QList<int>{22}
            << QStringList{"edges=\"21 24\" edges_dir=\"true true\" partial=\"true\""}
            << QStringList{"Station shuttle"};
        QTest::newRow("route, the lane it ran over")
            << "t-junction" << Changes() << QList<int>{2211}
            << QStringList{"edges=\"21 22 24\" edges_dir=\"true true true\" partial=\"true\""}
            << QStringList{"id=\"2501\"", "id=\"2503\"", "id=\"2505\""};
        QTest::newRow("route, the connection it ran over")
            << "four-arms" << Changes() << QList<int>{501}
            << QStringList{"edges=\"11 13\" edges_dir=\"true false\" allowed=\"256\" partial=\"true\"",
                           "connections=\"502 505\""}
            << QStringList{"id=\"501\""};
        // A composite detector's section drops an edge that goes.
        QTest::newRow("composite detector, a section edge")
            << "four-arms" << Changes{{"max_unconnected_time=\"10\" edges=\"11 13\"",
                                      "max_unconnected_time=\"10\" edges=\"11 12 13\""}}
            << QList<int>{12} << QStringList{"max_unconnected_time=\"10\" edges=\"11 13\"/>"}
            << QStringList{"id=\"12\"", "East arm"};
        QTest::newRow("composite detector, its group")
            << "four-arms" << Changes() << QList<int>{852} << QStringList{"<Route"}
            << QStringList{"<CompositeDetector", "id=\"852\""};
        QTest::newRow("detector group, its only detector")
            << "four-arms" << Changes() << QList<int>{801} << QStringList{"id=\"852\""}
            << QStringList{"id=\"851\"", "<CompositeDetector"};
        // Walking-area items drop a lane that goes.
        QTest::newRow("walking area, an item's lane")
            << "four-arms" << Changes{{"<Item cw=\"601\" lane=\"101\"/>", "<Item cw=\"601\" lane=\"103\"/>"}}
            << QList<int>{103} << QStringList{"<Item cw=\"603\" lane=\"108\" first_point=\"false\"/>"}
            << QStringList{"lane=\"103\"", "id=\"921\""};
        QTest::newRow("walking area, an item's crosswalk")
            << "four-arms" << Changes() << QList<int>{601}
            << QStringList{"<Item cw=\"603\"", "crosswalks=\"602\""} << QStringList{"cw=\"601\""};
        // A crosswalk goes with its junction.
        QTest::newRow("crosswalk, its junction")
            << "four-arms" << Changes{{"id=\"603\" junc=\"1\"", "id=\"603\" junc=\"4\""}}
            << QList<int>{4} << QStringList{"<Item cw=\"601\" lane=\"101\"/>"}
            << QStringList{"id=\"603\"", "cw=\"603\"", "id=\"713\" tl_id=\"3\" crosswalks"};
        QTest::newRow("signal group, a connection")
            << "four-arms" << Changes() << QList<int>{505} << QStringList{"connections=\"501 502\""}
            << QStringList{"id=\"505\""};
        QTest::newRow("granule, its node")
            << "four-arms" << Changes() << QList<int>{1} << QStringList{"<Granule"}
            << QStringList{"<Node>1</Node>", "<Edge", "<Route"};
        QTest::newRow("priority detector, its start")
            << "four-arms" << Changes() << QList<int>{811} << QStringList{"id=\"812\""}
            << QStringList{"<PriorityDetector"};
        QTest::newRow("connections, their lane")
            << "four-arms" << Changes() << QList<int>{105}
            << QStringList{"connections=\"501 505\"", "connections=\"503 504\""}
            << QStringList{"id=\"502\"", "id=\"506\""};
        QTest::newRow("everything, a dead end")
            << "four-arms" << Changes() << QList<int>{2}
            << QStringList{"<WalkingArea", "<Item cw=\"603\""}
            << QStringList{"North arm", "cw=\"601\"", "<CompositeDetector", "Line 24"};
    }

    void removalFollowed()
    {
        QFETCH(QString, fixture);
        QFETCH(Changes, changes);
        QFETCH(QList<int>, removed);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);

        Kavrel net;
        QVERIFY2(loadText(net, patched(fixture, changes)), qPrintable(net.errorString()));
        settle(net);
        for (int id : removed) {
            QVERIFY2(net.findObject(id), qPrintable(QString::number(id)));
            delete net.findObject(id);
        }
        settle(net);
        savedReadsBack(net, present, absent);
        if (QTest::currentTestFailed())
            return;

        const QByteArray full = saveWhole(net, true);
        QVERIFY(!full.isEmpty());
        Kavrel fromFull;
        QVERIFY2(loadText(fromFull, full), qPrintable(fromFull.errorString()));
    }

    // Edits that take a lane's stop or start line away take what names the
    // line with them: the saved document reads back to the same network (a
    // granule keeps its junction made a dead end, also when read back).
    void editsKeepTheDocumentReadable_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        QTest::newRow("the junction made a dead end")
            << Edit([](Kavrel &net) { find<Node>(net, 1)->setType(Node::DeadEnd); })
            << QStringList{"<CrossWalk", "<Item cw=\"601\"", "<Node>1</Node>"}
            << QStringList{"<Connection"};
        QTest::newRow("an incoming lane allows nothing")
            << Edit([](Kavrel &net) { find<Lane>(net, 101)->setAllowed(Split::vcIgnoring); })
            << QStringList{"id=\"502\"", "id=\"503\""}
            << QStringList{"id=\"501\"", "id=\"505\""};
        QTest::newRow("an outgoing lane allows nothing")
            << Edit([](Kavrel &net) { find<Lane>(net, 107)->setDisallowed(Split::vcAll); })
            << QStringList{"id=\"501\"", "id=\"504\""}
            << QStringList{"id=\"503\"", "id=\"505\""};
        // The geometry pass puts the sections in distance order: the closed
        // one comes to lie at the stop line.
        QTest::newRow("a closed section moves to the stop line")
            << Edit([](Kavrel &net) {
                   addClosedSection(net, 101);
                   find<Split>(net, 201)->setDistance(40);
               })
            << QStringList{"id=\"502\""} << QStringList{"id=\"501\"", "id=\"505\""};
        QTest::newRow("a closed section moves to the start line")
            << Edit([](Kavrel &net) {
                   addClosedSection(net, 106)->setDistance(0);
                   find<Split>(net, 206)->setDistance(10);
               })
            << QStringList{"id=\"505\""} << QStringList{"id=\"501\""};
        // Taking the outermost open sections away leaves closed ones at the
        // lines.
        QTest::newRow("the section before a closed one deleted, at the lane's end")
            << Edit([](Kavrel &net) {
                   addClosedSection(net, 101)->setDistance(10);
                   delete find<Split>(net, 201);
               })
            << QStringList{"id=\"502\""} << QStringList{"id=\"501\"", "id=\"505\""};
        QTest::newRow("the section after a closed one deleted, at the lane's start")
            << Edit([](Kavrel &net) {
                   find<Split>(net, 206)->setDistance(40);
                   addClosedSection(net, 106);
                   settle(net);
                   delete find<Split>(net, 206);
               })
            << QStringList{"id=\"505\""} << QStringList{"id=\"501\""};
        // A lane turned round: its lines now lie at the edge's other ends;
        // the walking-area item at its former stop line goes, as the
        // connections do.
        QTest::newRow("a lane under a walking area turned round")
            << Edit([](Kavrel &net) {
                   auto *area = find<WalkingArea>(net, 951);
                   area->addStopline(find<Lane>(net, 107)->stopline());
                   area->addStopline(find<Lane>(net, 101)->stopline());
                   find<Lane>(net, 101)->setFroward(false);
               })
            << QStringList{"<Item stopline=\"307\"/>", "<Item cw=\"601\""}
            << QStringList{"stopline=\"301\"", "id=\"501\"", "id=\"505\""};
        // A crosswalk whose lanes were exchanged and that is added again
        // keeps one item, at the end a new item would take.
        QTest::newRow("a crosswalk added again after its lanes changed")
            << Edit([](Kavrel &net) {
                   auto *crosswalk = find<CrossWalk>(net, 601);
                   crosswalk->setLane1(find<Lane>(net, 102));
                   crosswalk->setLane2(find<Lane>(net, 101));
                   find<WalkingArea>(net, 951)->addCrossWalk(crosswalk, find<Lane>(net, 101), true);
               })
            << QStringList{"<Item cw=\"601\" lane=\"101\" first_point=\"false\"/>"}
            << QStringList();
    }

    void editsKeepTheDocumentReadable()
    {
        QFETCH(Edit, edit);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);

        Kavrel net;
        QVERIFY(loadText(net, fileBytes(fixturePath(QStringLiteral("four-arms.kvl")))));
        settle(net);
        edit(net);
        settle(net);
        savedReadsBack(net, present, absent);
        if (QTest::currentTestFailed())
            return;
    }

    // A crosswalk item added again takes the end that a new item would:
    // for a crosswalk over one lane, the end asked for.
    void crosswalkAddedAgain()
    {
        Kavrel net;
        QVERIFY(loadText(net, fileBytes(fixturePath(QStringLiteral("four-arms.kvl")))));
        auto *crosswalk = find<CrossWalk>(net, 603);
        Lane *lane = find<Lane>(net, 108);
        crosswalk->setLane1(lane);
        auto *area = find<WalkingArea>(net, 951);
        area->addCrossWalk(crosswalk, lane, true);
        QCOMPARE(area->items().size(), 2);
        QVERIFY(area->items().at(1)->cwStart);
        area->addCrossWalk(crosswalk, lane, false);
        QCOMPARE(area->items().size(), 2);
        QVERIFY(!area->items().at(1)->cwStart);
        settle(net);
        QVERIFY(saveWhole(net).contains("<Item cw=\"603\" lane=\"108\" first_point=\"false\"/>"));
    }

    // The objects that refer to a removed one are told while it is whole,
    // and a route that loses its whole path stays, empty.
    void routeLosesWholePath()
    {
        Kavrel net;
        QVERIFY(loadText(net, fileBytes(fixturePath(QStringLiteral("four-arms.kvl")))));
        QPointer<Route> route = qobject_cast<Route *>(net.findObject(901));
        QVERIFY(route);
        delete net.findObject(11);
        delete net.findObject(13);
        QVERIFY(route);
        QCOMPARE(route->edgeCount(), 0);
        QVERIFY(route->skeleton().isEmpty());
        QVERIFY(!saveWhole(net).contains("<Route"));
    }
};

KAV_TEST(TestLegacyReferences)
#include "tst_references.moc"
