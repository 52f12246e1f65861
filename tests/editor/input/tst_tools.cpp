// The detector, crosswalk, stop and zone tools: their messages and rules,
// and the detector groups of the Ctrl-click.
#include "inputfixture.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/emergencydetector.h"
#include "control/ptstop.h"
#include "road/connection.h"
#include "road/crosswalk.h"

#include "testregistry.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace Kavrela;
using InputTest::Fixture;
using InputTest::all;

namespace {

// X -> J with two lanes, J -> Y with two lanes; the dead ends at x = -60
// and 60.
struct Road
{
    Node *x, *j, *y;
    Edge *in, *out;
};

// Returns a settled road, so the tests can click on its lanes at once. Both edges get the same
// number of lanes.
Road road(Fixture &f, int lanes = 2)
{
    Road r;
    r.x = f.node(QPointF(-60, 0), Node::DeadEnd);
    r.j = f.node(QPointF(0, 0));
    r.y = f.node(QPointF(60, 0), Node::DeadEnd);
    r.in = f.edge(r.x, r.j, lanes);
    r.out = f.edge(r.j, r.y, lanes);
    f.settle();
    return r;
}

// A detector group of the composite tool: a click on the lane.
DetectorGroup *groupAt(Fixture &f, Lane *lane, double fraction)
{
    // The tool does not hand out the group it makes, so the new one is found by comparing the
    // lists before and after the click. Null means that the click made no group.
    const QList<DetectorGroup *> before = all<DetectorGroup>(f.net);
    f.moveClick(Fixture::onLane(lane, fraction));
    for (DetectorGroup *g : all<DetectorGroup>(f.net)) {
        if (!before.contains(g))
            return g;
    }
    return nullptr;
}

using Provoke = std::function<void(Fixture &, Road &)>;

} // namespace

// QTest::addColumn needs a type known to Qt's meta-type system, and a std::function is not known
// to it by itself.
Q_DECLARE_METATYPE(Provoke)

class ToolsTest : public QObject
{
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void compositeRunStopsAtFewerClasses();
    void emergencyDirectionAlongLane();
    void overlappingLanesGetTwoStops();
    void ctrlDetectorOnOtherEdgeStaysFree();
    void detectorGroupsUndoneWithTheirMode();
};

// Each row carries the clicks that provoke one message, along with its text and level. The
// function also checks what its own case leaves in the network, while messages() checks what the
// cases share.
void ToolsTest::messages_data()
{
    QTest::addColumn<Provoke>("provoke");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("firstGroupKept"); // -1: not a composite case

    QTest::newRow("no junction") << Provoke([](Fixture &f, Road &) {
        Node *a = f.node(QPointF(-50, 30), Node::DeadEnd);
        Node *b = f.node(QPointF(-10, 30), Node::DeadEnd);
        Node *c = f.node(QPointF(10, 30), Node::DeadEnd);
        Node *d = f.node(QPointF(50, 30), Node::DeadEnd);
        // The first edge ends at x = -10 and the second starts at x = 10, both at dead ends, so no
        // junction links them. The clicks fall near this gap.
        Edge *e1 = f.edge(a, b);
        Edge *e2 = f.edge(c, d);
        f.settle();
        f.d->addCrosswalkAction->trigger();
        f.click(Fixture::onLane(e1->lane(0), 0.9));
        f.click(Fixture::onLane(e2->lane(0), 0.1));
        QVERIFY(all<CrossWalk>(f.net).isEmpty());
        QVERIFY(!f.d->firstLane);
        QVERIFY(!f.d->connectionLine);
    }) << "Can't find junction for given lanes" << int(QtWarningMsg) << -1;

    QTest::newRow("group detector not on a lane") << Provoke([](Fixture &f, Road &r) {
        auto *conn = new Connection(f.net);
        conn->setFrom(r.in->lane(1)->stopline());
        conn->setTo(r.out->lane(1)->startline());
        f.net->addItem(conn, 0);
        f.settle();
        f.d->addDetectorAction->trigger();
        f.click(Fixture::onLane(r.in->lane(0), 0.5));
        // An anchor has to exist first, or the Ctrl-click would have nothing to group with.
        QVERIFY(f.d->currentDetector);
        const GeoPolyline sk = conn->skeleton();
        QPointF mid;
        // The middle of the connection lies between the lanes, so the Ctrl-click meets the
        // connection and not a lane.
        sk.lineAtDistance(sk.length() / 2, true, &mid);
        f.click(mid, Qt::ControlModifier);
        QVERIFY(all<DetectorGroup>(f.net).isEmpty());
    }) << "Detector for the group must be owned by Lane" << int(QtWarningMsg) << -1;

    QTest::newRow("group of another edge") << Provoke([](Fixture &f, Road &r) {
        f.d->addDetectorAction->trigger();
        f.click(Fixture::onLane(r.in->lane(0), 0.5));
        f.click(Fixture::onLane(r.in->lane(1), 0.5), Qt::ControlModifier);
        // The first Ctrl-click has to build a valid group on the incoming edge; only the next one,
        // on the outgoing edge, may cause the message.
        QCOMPARE(all<DetectorGroup>(f.net).size(), 1);
        f.click(Fixture::onLane(r.out->lane(0), 0.5), Qt::ControlModifier);
    }) << "You can not add detector from different edge to group" << int(QtWarningMsg) << -1;

    QTest::newRow("impossible movement") << Provoke([](Fixture &f, Road &r) {
        r.out->lane(0)->setAllowed(Lane::vcTram);
        f.settle();
        f.d->addCompositeDetectorAction->trigger();
        QVERIFY(groupAt(f, r.in->lane(0), 0.5));
        // Counted after the first group exists, so the comparison shows that the refused click
        // leaves no second group behind.
        const int groups = all<DetectorGroup>(f.net).size();
        f.moveClick(Fixture::onLane(r.out->lane(0), 0.5));
        QCOMPARE(all<DetectorGroup>(f.net).size(), groups);
    }) << "Impossible movement from first getector group to this lane" << int(QtCriticalMsg) << 1;

    QTest::newRow("already connected") << Provoke([](Fixture &f, Road &r) {
        f.d->addCompositeDetectorAction->trigger();
        DetectorGroup *g1 = groupAt(f, r.in->lane(0), 0.3);
        DetectorGroup *g2 = groupAt(f, r.out->lane(0), 0.5);
        QVERIFY(g1 && g2);
        QCOMPARE(all<CompositeDetector>(f.net).size(), 1);
        // The composite detector exists by now. Clicking the first group again makes it the start,
        // and the second click then asks for the same pair once more.
        f.moveClick(g1->pos());
        QCOMPARE(f.d->startDetectorGroup.data(), g1);
        f.moveClick(g2->pos());
        QCOMPARE(all<CompositeDetector>(f.net).size(), 1);
    }) << "Detector groups %1 and %2 already connected" << int(QtCriticalMsg) << 1;

    QTest::newRow("group not owned by an edge") << Provoke([](Fixture &f, Road &r) {
        // The group gets no parent, and its detector is put on the lane by hand, because a group
        // made by the tool would not provoke this message.
        auto *loose = new DetectorGroup(nullptr);
        auto *det = new Detector(r.in->lane(0));
        det->setDistance(20);
        f.net->addItem(det, 0);
        loose->addDetector(det);
        f.net->addItem(loose, 0);
        f.settle();
        // Makes sure that adding the group to the network did not give it an edge as its parent.
        QVERIFY(!qobject_cast<Edge *>(loose->parent()));
        f.d->addCompositeDetectorAction->trigger();
        f.moveClick(loose->pos());
        QCOMPARE(f.d->startDetectorGroup.data(), loose);
        // The click still makes its own group; only the link between the two is refused.
        QVERIFY(groupAt(f, r.out->lane(0), 0.5));
    }) << "Detector groups %1 or %2 has no owned by edge" << int(QtCriticalMsg) << 0;

    QTest::newRow("invalid direction") << Provoke([](Fixture &f, Road &r) {
        f.d->addCompositeDetectorAction->trigger();
        QVERIFY(groupAt(f, r.in->lane(0), 0.8));
        // The second group lies at 0.2 of the lane, upstream of the first at 0.8, so the detector
        // would run against the traffic. Both groups are made, the composite detector is not.
        QVERIFY(groupAt(f, r.in->lane(0), 0.2));
        QVERIFY(all<CompositeDetector>(f.net).isEmpty());
    }) << "Invalid direction for composite detector" << int(QtCriticalMsg) << 0;
}

void ToolsTest::messages()
{
    QFETCH(Provoke, provoke);
    QFETCH(QString, text);
    QFETCH(int, level);
    QFETCH(int, firstGroupKept);
    Fixture f;
    Road r = road(f);
    // Attached after the road is built, so that only messages of the provoking clicks are counted.
    InputTest::Log log(f.edit);
    provoke(f, r);
    // A failed check inside the function leaves only that function, so the test has to stop here
    // by itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(log.count(), 1);
    const QString got = log.texts.at(0);
    // A text with placeholders is compared in pieces. "Detector groups %1 and %2 already
    // connected" splits into "Detector groups ", " and " and " already connected", and each piece
    // has to occur in the message.
    if (text.contains(QLatin1String("%1"))) {
        const QStringList parts = text.split(QRegularExpression(QStringLiteral("%[12]")));
        for (const QString &part : parts)
            QVERIFY2(got.contains(part), qPrintable(got));
        // No percent sign may remain, which shows that both placeholders were filled in.
        QVERIFY2(!got.contains(QLatin1Char('%')), qPrintable(got));
    } else {
        QCOMPARE(got, text);
    }
    QCOMPARE(int(log.levels.at(0)), level);
    // With 1 the start group and the rubber line stay for another try, with 0 both are dropped,
    // and -1 skips the check.
    if (firstGroupKept == 1) {
        QVERIFY(f.d->startDetectorGroup);
        QVERIFY(f.d->connectionLine);
    } else if (firstGroupKept == 0) {
        QVERIFY(!f.d->startDetectorGroup);
        QVERIFY(!f.d->connectionLine);
    }
}

// A click on the middle of three lanes also puts a detector on lane 0, but not on lane 2, which
// admits buses only. The group then allows what either of its two lanes allows.
void ToolsTest::compositeRunStopsAtFewerClasses()
{
    Fixture f;
    Road r = road(f, 3);
    r.in->lane(2)->setAllowed(Lane::vcBus);
    f.settle();
    f.d->addCompositeDetectorAction->trigger();
    DetectorGroup *g = groupAt(f, r.in->lane(1), 0.5);
    QVERIFY(g);
    QSet<QObject *> lanes;
    for (Detector *det : g->detectors())
        lanes << det->parent();
    QCOMPARE(g->detectors().size(), 2);
    QVERIFY(lanes.contains(r.in->lane(1)));
    QVERIFY(lanes.contains(r.in->lane(0)));
    QCOMPARE(g->allowed(), r.in->lane(1)->allowed() | r.in->lane(0)->allowed());
    // Both detectors and their group make one undo step.
    QCOMPARE(f.stack->count(), 1);
}

void ToolsTest::emergencyDirectionAlongLane()
{
    Fixture f;
    Road r = road(f, 1);
    f.d->addEmergencyDetectorAction->trigger();
    // The tool takes two clicks: the junction first, then the lane that gets the detector.
    f.moveClick(r.j->pos());
    const QPointF at = Fixture::onLane(r.in->lane(0), 0.5);
    f.click(at);
    const QList<EmergencyDetector *> dets = all<EmergencyDetector>(f.net);
    QCOMPARE(dets.size(), 1);
    // The lane runs east (angle 0): the detector looks back along it.
    QVERIFY2(qAbs(dets.first()->directionAngle() - 180.0) < 1e-6,
             qPrintable(QString::number(dets.first()->directionAngle())));
    QCOMPARE(f.stack->count(), 1);
}

void ToolsTest::overlappingLanesGetTwoStops()
{
    Fixture f;
    Road r = road(f, 1);
    // A second dead end at the same place as the first gives the twin edge the same course, so one
    // click hits the lanes of both edges.
    Node *x2 = f.node(QPointF(-60, 0), Node::DeadEnd);
    Edge *twin = f.edge(x2, r.j, 1);
    f.settle();
    f.d->addPtStopAction->trigger();
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] { f.click(Fixture::onLane(r.in->lane(0), 0.5)); });
    // One click, yet two undo steps, one for each stop.
    QCOMPARE(f.stack->count(), 2);
    QList<QObject *> lanes;
    for (PtStop *stop : all<PtStop>(f.net))
        lanes << stop->lane();
    QCOMPARE(lanes.size(), 2);
    QVERIFY(lanes.contains(r.in->lane(0)));
    QVERIFY(lanes.contains(twin->lane(0)));
}

void ToolsTest::ctrlDetectorOnOtherEdgeStaysFree()
{
    Fixture f;
    Road r = road(f);
    f.d->addDetectorAction->trigger();
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] { f.click(Fixture::onLane(r.in->lane(0), 0.5)); });
    // This detector is the anchor: Ctrl-clicks add to its group until a plain click on a lane
    // picks a new one.
    Detector *anchor = f.d->currentDetector.data();
    check.step([&] { f.click(Fixture::onLane(r.in->lane(1), 0.5), Qt::ControlModifier); });
    DetectorGroup *group = anchor->group();
    QVERIFY(group);
    QCOMPARE(group->detectors().size(), 2);
    InputTest::Log log(f.edit);
    check.step([&] { f.click(Fixture::onLane(r.out->lane(0), 0.5), Qt::ControlModifier); });
    QCOMPARE(log.count(), 1);
    // The refused Ctrl-click still makes a detector on the other edge, but one without a group.
    Detector *loose = r.out->lane(0)->findChild<Detector *>();
    QVERIFY(loose);
    QVERIFY(!loose->group());
    QCOMPARE(group->detectors().size(), 2);
    QCOMPARE(f.d->currentDetector.data(), anchor); // the anchor stays
    // A click beside everything keeps the anchor and makes nothing.
    f.click(QPointF(-30, 40));
    QCOMPARE(f.d->currentDetector.data(), anchor);
    check.verify();
}

// Makes two groups in one run of the mode, then steps back and forth through the undo stack. Each
// undo has to restore the document exactly as it was before the matching click.
void ToolsTest::detectorGroupsUndoneWithTheirMode()
{
    Fixture f;
    Road r = road(f);
    const QByteArray before = UndoExactness::document(f.net);
    // The document before each step, to check every single undo.
    QList<QByteArray> documents{before};
    f.d->addDetectorAction->trigger();
    f.click(Fixture::onLane(r.in->lane(0), 0.5));
    documents << UndoExactness::document(f.net);
    f.click(Fixture::onLane(r.in->lane(1), 0.5), Qt::ControlModifier);
    documents << UndoExactness::document(f.net);
    // A plain click starts a new anchor, so the Ctrl-click that follows makes a second group and
    // does not extend the first.
    f.click(Fixture::onLane(r.out->lane(0), 0.5));
    documents << UndoExactness::document(f.net);
    f.click(Fixture::onLane(r.out->lane(1), 0.5), Qt::ControlModifier);
    f.key(Qt::Key_Escape);
    QCOMPARE(all<DetectorGroup>(f.net).size(), 2);
    const QByteArray after = UndoExactness::document(f.net);
    // Each group is recorded once, in the step of the click that made it.
    const int steps = f.stack->count();
    QCOMPARE(steps, 4);
    for (int i = 0; i < steps; ++i) {
        f.stack->undo();
        UndoExactness::flushDeferred();
        // With four steps the first undo is compared with entry 3, the state after the third
        // click, and the last with entry 0, the state before the first.
        UndoExactness::compareDocument(f.net, documents.at(steps - 1 - i),
                                       QStringLiteral("undo of step %1").arg(steps - i));
        if (QTest::currentTestFailed())
            return;
    }
    UndoExactness::compareDocument(f.net, before, QStringLiteral("every step undone"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(all<DetectorGroup>(f.net).isEmpty());
    // Redoing all the steps has to rebuild the groups from the recorded data alone, as the undo
    // has taken them out of the network.
    for (int i = 0; i < steps; ++i) {
        f.stack->redo();
        UndoExactness::flushDeferred();
    }
    UndoExactness::compareDocument(f.net, after, QStringLiteral("every step redone"));
}

KAV_TEST(ToolsTest)
#include "tst_tools.moc"
