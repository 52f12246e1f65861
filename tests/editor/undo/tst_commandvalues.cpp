// What the commands compute: stop-line offsets, zone links, walking-area
// items, detector groups on another road, joins through removed junctions,
// and the repairs of steps that would otherwise lose or misplace objects.
#include "undofixture.h"

#include <algorithm>

#include "adjuststoplinesoffset.h"
#include "membershipcommands.h"
#include "topologycommands.h"
#include "undocommands.h"

#include "geometry/geotext.h"
#include "model/customobject.h"

#include "testregistry.h"

#include <QPointer>
#include <QSet>
#include <QtTest>

using namespace Kavrela;
using namespace Kavrelga;
using UndoTest::addConnection;
using UndoTest::addEdge;
using UndoTest::addGroup;
using UndoTest::addNode;
using UndoTest::connectLanes;
using UndoTest::EditorFixture;
using UndoExactness::flushDeferred;

namespace {

// A custom element whose writing fails, as a full disk would make it.
class UnwritableObject : public CustomObject
{
public:
    explicit UnwritableObject(QObject *parent) : CustomObject(parent) {}
    void save(QXmlStreamWriter &, bool) override { throw QStringLiteral("device full"); }
};

// X -> N -> Y -> Z, lanes each, connections at N and Y lane by lane.
struct Chain
{
    Node *x, *n, *y, *z;
    Edge *in, *out, *next;
};

Chain buildChain(Network *net, int lanes = 2)
{
    Chain c;
    c.x = addNode(net, QPointF(0, 0), Node::DeadEnd);
    c.n = addNode(net, QPointF(100, 0));
    c.y = addNode(net, QPointF(200, 0));
    c.z = addNode(net, QPointF(300, 0), Node::DeadEnd);
    c.in = addEdge(net, c.x, c.n, lanes);
    c.out = addEdge(net, c.n, c.y, lanes);
    c.next = addEdge(net, c.y, c.z, lanes);
    connectLanes(net, c.in, c.out);
    connectLanes(net, c.out, c.next);
    return c;
}

} // namespace

class UndoCommandValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void rightAngleJunction();
    void innerLanesShareTheDifference();
    void singleEdgeJunction();
    void stoplineUndoRestoresFlags();
    void zoneLinkSourceBySide_data();
    void zoneLinkSourceBySide();
    void zoneWithOneLinkKeepsLiving();
    void walkingAreaDropHalfway();
    void walkingAreaSurvivesRemovalOfItsArea();
    void detectorGroupMove_data();
    void detectorGroupMove();
    void joinRepointsConnectionsByLaneIndex();
    void adjacentJunctionsCheckedAgain();
    void insertedJunctionKeepsItsIds();
    void removeRedoKeepsStoplines();
    void removalTogetherKeepsTheOrder_data();
    void removalTogetherKeepsTheOrder();
    void failedSnapshotWriteDropsCommand();
    void failedRestoreDropsCommand();
    void failedStepIsReported_data();
    void failedStepIsReported();
};

// Two roads meeting at a right angle: the borders of the facing lanes cross
// 1.75 m from the node along each lane, and each line stands 5 m behind.
void UndoCommandValuesTest::rightAngleJunction()
{
    EditorFixture f;
    Node *w = addNode(f.net, QPointF(-100, 0), Node::DeadEnd);
    Node *n = addNode(f.net, QPointF(0, 0));
    Node *s = addNode(f.net, QPointF(0, -100), Node::DeadEnd);
    Edge *in = addEdge(f.net, w, n, 1, 3.5);
    Edge *out = addEdge(f.net, n, s, 1, 3.5);
    auto *cmd = new AdjustStoplinesOffset(f.net, {n});
    f.stack.push(cmd);
    Stopline *stop = in->lane(0)->stopline();
    Stopline *start = out->lane(0)->startline();
    QCOMPARE(cmd->newDistances().size(), 2);
    QCOMPARE(stop->autoDistance(), false);
    QVERIFY2(qAbs(stop->distance() - 6.75) < 1e-6, qPrintable(QString::number(stop->distance())));
    QVERIFY2(qAbs(start->distance() - 6.75) < 1e-6, qPrintable(QString::number(start->distance())));
}

// A road of four lanes whose outer lines stand at 12 and 6 (and whose
// borders meet no other road's: it runs straight into the road on the far
// side): the inner ones get 10 and 8. The road coming in from the far side
// and the one leaving at a right angle to it place the junction.
void UndoCommandValuesTest::innerLanesShareTheDifference()
{
    EditorFixture f;
    Node *w = addNode(f.net, QPointF(-100, 0), Node::DeadEnd);
    Node *n = addNode(f.net, QPointF(0, 0));
    Node *north = addNode(f.net, QPointF(0, 100), Node::DeadEnd);
    Node *e = addNode(f.net, QPointF(100, 0), Node::DeadEnd);
    Edge *wide = addEdge(f.net, w, n, 4, 3.5);
    addEdge(f.net, n, north, 1, 3.5);
    addEdge(f.net, e, n, 1, 3.5);
    wide->lane(0)->stopline()->setDistance(12);
    wide->lane(3)->stopline()->setDistance(6);
    auto *cmd = new AdjustStoplinesOffset(f.net, {n});
    f.stack.push(cmd);
    QCOMPARE(wide->lane(0)->stopline()->distance(), 12.0);
    QCOMPARE(wide->lane(3)->stopline()->distance(), 6.0);
    QCOMPARE(wide->lane(1)->stopline()->distance(), 10.0);
    QCOMPARE(wide->lane(2)->stopline()->distance(), 8.0);
    f.stack.undo();
    QCOMPARE(wide->lane(1)->stopline()->autoDistance(), true);
    QCOMPARE(wide->lane(0)->stopline()->distance(), 12.0);
}

void UndoCommandValuesTest::singleEdgeJunction()
{
    EditorFixture f;
    Node *w = addNode(f.net, QPointF(-100, 0), Node::DeadEnd);
    Node *n = addNode(f.net, QPointF(0, 0));
    Edge *in = addEdge(f.net, w, n, 2, 3.5);
    f.stack.push(new AdjustStoplinesOffset(f.net, {n}));
    QCOMPARE(in->lane(0)->stopline()->distance(), 5.0);
    QCOMPARE(in->lane(1)->stopline()->distance(), 5.0);
}

// Undo gives fixed distances back and automatic distance to the lines that
// had it; redo sets the distances of the first redo again.
void UndoCommandValuesTest::stoplineUndoRestoresFlags()
{
    EditorFixture f;
    QVERIFY(f.loadSample());
    Stopline *fixed = f.find<Lane>(8)->stopline();
    Stopline *automatic = f.find<Lane>(11)->stopline();
    fixed->setDistance(7.5);
    QVERIFY(automatic->autoDistance());
    auto *cmd = new AdjustStoplinesOffset(f.net, {f.find<Node>(1)});
    f.stack.push(cmd);
    const QMap<int, double> first = cmd->newDistances();
    QVERIFY(!first.isEmpty());
    f.stack.undo();
    QCOMPARE(fixed->autoDistance(), false);
    QCOMPARE(fixed->distance(), 7.5);
    QCOMPARE(automatic->autoDistance(), true);
    f.stack.redo();
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        auto *line = f.find<Stopline>(it.key());
        QCOMPARE(line->autoDistance(), false);
        QCOMPARE(line->distance(), it.value());
    }
}

void UndoCommandValuesTest::zoneLinkSourceBySide_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("source");
    QTest::newRow("first half: source") << 130.0 << true;
    QTest::newRow("second half: sink") << 170.0 << false;
}

// A link moved from A to B is a source or a sink by the half of B where the
// point lies; undo gives A back with its distance and flag.
void UndoCommandValuesTest::zoneLinkSourceBySide()
{
    QFETCH(double, x);
    QFETCH(bool, source);
    EditorFixture f;
    Chain c = buildChain(f.net);
    auto *taz = new Taz(f.net);
    f.net->addItem(taz, 0);
    taz->addEdge(c.in, 75, false);
    taz->addEdge(c.next, 30, true);
    f.stack.push(new ChangeTazItemCommand(f.net, taz, c.in, c.out, QPointF(x, 3)));
    flushDeferred();
    QVERIFY(!taz->edgeData(c.in));
    QVERIFY(taz->edgeData(c.out));
    QCOMPARE(taz->edgeData(c.out)->source, source);
    QVERIFY(qAbs(taz->edgeData(c.out)->linkDist - (x - 100)) < 0.5);
    f.stack.undo();
    flushDeferred();
    taz = f.find<Taz>(taz->id());
    QVERIFY(taz);
    QVERIFY(!taz->edgeData(c.out));
    QCOMPARE(taz->edgeData(c.in)->linkDist, 75.0);
    QCOMPARE(taz->edgeData(c.in)->source, false);
    QCOMPARE(taz->edges(), (QList<Edge *>{c.in, c.next}));
}

// A zone with one link whose link moves to another edge is not deleted on
// the way; taking its last link deletes it, and undo brings it back.
void UndoCommandValuesTest::zoneWithOneLinkKeepsLiving()
{
    EditorFixture f;
    Chain c = buildChain(f.net);
    auto *taz = new Taz(f.net);
    f.net->addItem(taz, 0);
    taz->addEdge(c.in, 25, true);
    const int id = taz->id();
    f.stack.push(new ChangeTazItemCommand(f.net, taz, c.in, c.out, QPointF(120, 0)));
    flushDeferred();
    QVERIFY(f.find<Taz>(id));
    QCOMPARE(f.find<Taz>(id)->edges(), QList<Edge *>{c.out});
    f.stack.undo();
    flushDeferred();
    QVERIFY(f.find<Taz>(id));
    QCOMPARE(f.find<Taz>(id)->edges(), QList<Edge *>{c.in});

    f.stack.push(new ChangeTazItemCommand(f.net, f.find<Taz>(id), c.in, nullptr, QPointF()));
    flushDeferred();
    QVERIFY(!f.find<Taz>(id));
    f.stack.undo();
    flushDeferred();
    QVERIFY(f.find<Taz>(id));
    QCOMPARE(f.find<Taz>(id)->edgeData(c.in)->linkDist, 25.0);
}

// A drop halfway between a lane's start and stop line names no line: the
// old item goes and none comes.
void UndoCommandValuesTest::walkingAreaDropHalfway()
{
    EditorFixture f;
    Node *a = addNode(f.net, QPointF(0, 0));
    Node *b = addNode(f.net, QPointF(100, 0));
    Edge *edge = addEdge(f.net, a, b, 1, 4);
    Edge *other = addEdge(f.net, b, a, 1, 4);
    auto *area = new WalkingArea(f.net);
    f.net->addItem(area, 0);
    area->addStopline(other->lane(0)->stopline());
    Lane *lane = edge->lane(0);
    const QPointF start = lane->startline()->line().center();
    const QPointF stop = lane->stopline()->line().center();
    QCOMPARE(start.y(), stop.y());
    const QPointF halfway((start.x() + stop.x()) / 2, start.y());
    auto *cmd = new ChangeWaItemCommand(f.net, area, area->items().at(0), lane, halfway);
    QCOMPARE(cmd->text(), QStringLiteral("Change walking area items"));
    f.stack.push(cmd);
    QCOMPARE(area->items().size(), 0);
    f.stack.undo();
    QCOMPARE(area->items().size(), 1);
    QCOMPARE(area->items().at(0)->stopline(), other->lane(0)->stopline());
    f.stack.redo();
    QCOMPARE(area->items().size(), 0);
}

// Another step removes the walking area and brings it back as a new object;
// the item change still undoes and redoes on it.
void UndoCommandValuesTest::walkingAreaSurvivesRemovalOfItsArea()
{
    EditorFixture f;
    QVERIFY(f.loadSample());
    UndoExactness::Check check(f.net, &f.stack);
    check.step([&] {
        auto *area = f.find<WalkingArea>(118);
        auto *crosswalk = f.find<CrossWalk>(116);
        f.stack.push(new ChangeWaItemCommand(f.net, area, area->items().at(1), crosswalk,
                                             crosswalk->skeleton().constFirst()));
    });
    check.step([&] {
        auto *area = f.find<WalkingArea>(118);
        f.stack.push(new RemoveCommand(f.net, {area}));
        delete area;
    });
    check.verify();
}

void UndoCommandValuesTest::detectorGroupMove_data()
{
    QTest::addColumn<bool>("ownEdge");
    QTest::addColumn<int>("detectors");
    QTest::newRow("onto a road of three lanes") << false << 3;
    QTest::newRow("onto its own road") << true << 2;
}

void UndoCommandValuesTest::detectorGroupMove()
{
    QFETCH(bool, ownEdge);
    QFETCH(int, detectors);
    EditorFixture f;
    Chain c = buildChain(f.net);
    c.out->setLanesCount(3);
    auto *group = new DetectorGroup(c.in);
    f.net->addItem(group, 0);
    for (Lane *lane : c.in->lanes()) {
        auto *detector = new Detector(lane);
        detector->setDistance(40);
        f.net->addItem(detector, 0);
        group->addDetector(detector);
    }
    const QList<Detector *> old = group->detectors();
    const QByteArray before = UndoExactness::document(f.net);
    Lane *target = ownEdge ? c.in->lane(1) : c.out->lane(1);
    f.stack.push(new MoveDtGroupCommand(f.net, group, target, QPointF(150, 1)));
    QCOMPARE(group->detectors().size(), detectors);
    if (ownEdge) {
        QCOMPARE(group->detectors(), old);
        f.stack.undo();
        f.stack.redo();
        QCOMPARE(group->detectors(), old);
        UndoExactness::compareDocument(f.net, before, QStringLiteral("inert move"));
        return;
    }
    QCOMPARE(group->parent(), c.out);
    QList<int> ids;
    QSet<Lane *> lanes;
    const double distance = group->detectors().at(0)->distance();
    QVERIFY2(distance > 30 && distance <= 50, qPrintable(QString::number(distance)));
    for (Detector *detector : group->detectors()) {
        QCOMPARE(detector->distance(), distance);
        auto *lane = qobject_cast<Lane *>(detector->parent());
        QVERIFY(lane);
        QCOMPARE(lane->edge(), c.out);
        lanes.insert(lane);
        ids.append(detector->id());
    }
    QCOMPARE(lanes.size(), 3);
    f.stack.undo();
    QCOMPARE(group->detectors(), old);
    QCOMPARE(group->parent(), c.in);
    f.stack.redo();
    QList<int> again;
    for (Detector *detector : group->detectors())
        again.append(detector->id());
    QCOMPARE(again, ids);
}

// Removing the junction between a road in and a road out: the road in
// reaches the far node, and the connections there that started from the
// road out start from the lane of the road in with the same index.
void UndoCommandValuesTest::joinRepointsConnectionsByLaneIndex()
{
    EditorFixture f;
    Chain c = buildChain(f.net);
    const int outId = c.out->id();
    const int nId = c.n->id();
    f.stack.push(new RemoveJuncWithJoinCommand(f.net, {c.n}));
    flushDeferred();
    QVERIFY(!f.net->findObject(outId));
    QVERIFY(!f.net->findObject(nId));
    QCOMPARE(c.in->end(), c.y);
    const QList<Connection *> atY = c.y->connections();
    QCOMPARE(atY.size(), 2);
    for (Connection *connection : atY) {
        QCOMPARE(connection->startLane()->edge(), c.in);
        QCOMPARE(c.in->laneIndex(connection->startLane()),
                 c.next->laneIndex(connection->endLane()));
    }
    f.stack.undo();
    QVERIFY(f.net->findObject(outId));
    QCOMPARE(f.find<Node>(nId)->pos(), QPointF(100, 0));
}

// Two adjacent junctions: the second one, whose roads the first join has
// changed, stays as it is.
void UndoCommandValuesTest::adjacentJunctionsCheckedAgain()
{
    EditorFixture f;
    Node *x = addNode(f.net, QPointF(0, 0), Node::DeadEnd);
    Node *n1 = addNode(f.net, QPointF(100, 0));
    Node *n2 = addNode(f.net, QPointF(200, 0));
    Node *y = addNode(f.net, QPointF(300, 0), Node::DeadEnd);
    Edge *a = addEdge(f.net, x, n1);
    Edge *b = addEdge(f.net, n1, n2);
    Edge *d = addEdge(f.net, n2, y);
    const int n1Id = n1->id();
    const int bId = b->id();
    f.stack.push(new RemoveJuncWithJoinCommand(f.net, {n1, n2}));
    flushDeferred();
    QVERIFY(!f.net->findObject(n1Id));
    QVERIFY(!f.net->findObject(bId));
    QCOMPARE(a->end(), n2);
    QCOMPARE(d->start(), n2);
    QCOMPARE(n2->edgesCount(), 2);
}

// A redo after an undo brings back the junction of the first redo with its
// id; a later step that names it changes it and makes no second one.
void UndoCommandValuesTest::insertedJunctionKeepsItsIds()
{
    EditorFixture f;
    QVERIFY(f.loadSample());
    auto *insert = new InsertJunctionCommand(f.net, f.find<Edge>(4), 60.0);
    f.stack.push(insert);
    const int nodeId = insert->nodeId();
    QVERIFY(nodeId != 0);
    const int nodes = f.net->findChildren<Node *>().size();
    auto *move = new ChangePropertyCommand(f.edit);
    move->addObject(f.find<Node>(nodeId), "pos");
    move->saveBefore();
    f.find<Node>(nodeId)->setPos(QPointF(60, 4));
    const QPointF moved = f.find<Node>(nodeId)->pos();
    move->finish();
    f.stack.push(move);
    f.stack.undo();
    f.stack.undo();
    QVERIFY(!f.find<Node>(nodeId));
    f.stack.redo();
    QCOMPARE(insert->nodeId(), nodeId);
    f.stack.redo();
    QCOMPARE(f.net->findChildren<Node *>().size(), nodes);
    QCOMPARE(f.find<Node>(nodeId)->pos(), moved);
}

// The stop line listed with a removed node stays with its lane on redo.
void UndoCommandValuesTest::removalTogetherKeepsTheOrder_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("every junction") << 1;
    QTest::newRow("every other junction") << 2;
    QTest::newRow("every third junction") << 3;
}

// Objects deleted together leave the document that their deletion one at a
// time leaves: the other objects keep their order.
void UndoCommandValuesTest::removalTogetherKeepsTheOrder()
{
    QFETCH(int, step);
    QByteArray expected;
    for (bool together : {false, true}) {
        EditorFixture f;
        QVERIFY(f.loadSample());
        QList<NetObject *> nodes;
        const QList<Node *> all = f.net->findChildren<Node *>();
        for (int i = 0; i < all.size(); i += step)
            nodes.append(all.at(i));
        // Listed from the last, so that the deletions do not follow the
        // order of the network's children.
        std::reverse(nodes.begin(), nodes.end());
        if (together) {
            deleteObjectsTogether(f.net, nodes);
        } else {
            for (const QPointer<NetObject> &obj : QList<QPointer<NetObject>>(nodes.cbegin(), nodes.cend()))
                delete obj.data();
        }
        UndoExactness::flushDeferred();
        const QByteArray doc = UndoExactness::document(f.net);
        if (!together)
            expected = doc;
        else
            QVERIFY2(doc == expected,
                     qPrintable(UndoExactness::firstDifference(doc, expected)));
    }
}

void UndoCommandValuesTest::removeRedoKeepsStoplines()
{
    EditorFixture f;
    QVERIFY(f.loadSample());
    Lane *lane = f.find<Lane>(62);
    Stopline *line = lane->stopline();
    const int lineId = line->id();
    auto *node = f.find<Node>(2);
    f.stack.push(new RemoveCommand(f.net, {node, line}));
    delete node;
    f.stack.undo();
    f.stack.redo();
    QVERIFY(!f.find<Node>(2));
    QCOMPARE(f.find<Lane>(62)->stopline(), f.find<Stopline>(lineId));
    QVERIFY(f.find<Stopline>(lineId));
}

// A snapshot that cannot be written makes the command obsolete: the stack
// drops it instead of keeping half a document.
void UndoCommandValuesTest::failedSnapshotWriteDropsCommand()
{
    EditorFixture f;
    QVERIFY(f.loadSample());
    auto *odd = new UnwritableObject(f.net);
    f.net->addItem(odd, 0);
    QTest::ignoreMessage(QtWarningMsg, "device full");
    auto *cmd = new RemoveCommand(f.net, {odd});
    QVERIFY(cmd->isObsolete());
    QCOMPARE(cmd->snapshotSize(), 0);
    f.stack.push(cmd);
    QCOMPARE(f.stack.count(), 0);
}

// A restore whose document cannot be read leaves a warning, the network as
// the reader left it, and no command on the stack. (Here a lane that the
// removed walking area names went outside the stack.)
void UndoCommandValuesTest::failedRestoreDropsCommand()
{
    EditorFixture f;
    QVERIFY(f.loadSample());
    auto *area = f.find<WalkingArea>(118);
    f.stack.push(new RemoveCommand(f.net, {area}));
    delete area;
    QCOMPARE(f.stack.count(), 1);
    delete f.find<Lane>(15);
    flushDeferred();
    const QByteArray after = UndoExactness::document(f.net);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not found")));
    f.stack.undo();
    flushDeferred();
    QCOMPARE(f.stack.count(), 0);
    QVERIFY(!f.find<WalkingArea>(118));
    UndoExactness::compareDocument(f.net, after, QStringLiteral("failed restore"));
}

// A step that cannot be undone or redone is not dropped in silence: the
// editor reports it as an error that names the step. (A lane that the
// walking area names went outside the stack.)
void UndoCommandValuesTest::failedStepIsReported_data()
{
    QTest::addColumn<bool>("redo");
    QTest::newRow("undo") << false;
    QTest::newRow("redo") << true;
}

void UndoCommandValuesTest::failedStepIsReported()
{
    QFETCH(bool, redo);
    EditorFixture f;
    QVERIFY(f.loadSample());
    QList<QPair<QString, QtMsgType>> messages;
    QObject::connect(f.edit, &NetEdit::logMessage,
                     [&messages](const QString &text, QtMsgType type) { messages.append({text, type}); });
    auto *area = f.find<WalkingArea>(118);
    QString name;
    if (redo) {
        auto *cmd = new ChangePropertyCommand(f.edit);
        cmd->addObject(area, "name");
        cmd->saveBefore();
        area->setObjectName(QStringLiteral("corner"));
        cmd->finish();
        f.stack.push(cmd);
        f.stack.undo();
        name = cmd->text();
    } else {
        f.stack.push(new RemoveCommand(f.net, {area}));
        name = f.stack.command(0)->text();
        delete area;
    }
    delete f.find<Lane>(15);
    flushDeferred();
    QCOMPARE(messages.size(), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not found")));
    if (redo)
        f.stack.redo();
    else
        f.stack.undo();
    flushDeferred();
    QCOMPARE(f.stack.count(), 0);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().second, QtCriticalMsg);
    const QString &text = messages.first().first;
    QVERIFY2(text.startsWith(QStringLiteral("The step \"%1\" could not be %2")
                                 .arg(name, redo ? QStringLiteral("redone") : QStringLiteral("undone"))),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("not found")), qPrintable(text));
}

KAV_TEST(UndoCommandValuesTest)
#include "tst_commandvalues.moc"
