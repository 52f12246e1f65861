// Edge groups: the courses of their edges, intermediate nodes, the element
// and the cascades.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace Kavrela;
using namespace RoadTest;

namespace {

GeoPolyline line(const QVector<QPointF> &points)
{
    return GeoPolyline(points);
}

// Counts the changes the network hears of, per object.
class CountingNetwork : public Network
{
public:
    // operator[] starts an unseen object at 0 and value() gives 0 for it, so a test may ask about
    // objects that never reported.
    QHash<NetObject *, int> reports;

protected:
    // The flags are left out of the count: two reports for different flags of one object count as
    // 2, which is what the once-only checks must catch.
    void objectChanged(NetObject *obj, int) override { ++reports[obj]; }
};

// Compares point by point from the first, so a line run backwards does not match its reverse. That
// makes the travel direction of a course part of each comparison. Two empty lines count as equal.
bool nearlyEqual(const GeoPolyline &a, const GeoPolyline &b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i) {
        if (QLineF(a.at(i), b.at(i)).length() > 1e-9)
            return false;
    }
    return true;
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in and must
// leave the test itself. Both arguments appear twice in the expansion, so pass expressions that
// can be evaluated again without changing anything.
#define KAV_COMPARE_LINES(actual, expected)                                                        \
    QVERIFY2(nearlyEqual(actual, expected),                                                        \
             qPrintable((actual).toString(false) + " / " + (expected).toString(false)))

// Two nodes 100 apart on the x axis with a group between them.
struct Carriageway
{
    Network net;
    // Plain pointers: once a test deletes a node, that pointer and the one to a group destroyed
    // with it dangle. Tests that look at the group afterwards hold it in a QPointer.
    Node *a = nullptr;
    Node *b = nullptr;
    EdgeGroup *group = nullptr;

    // Both ends get the same type. The group starts without edges and runs from a to b, so an edge
    // from a to b is a forward edge and one from b to a a reverse edge.
    explicit Carriageway(Node::Type type = Node::DeadEnd)
    {
        a = addNode(&net, QPointF(0, 0), type);
        b = addNode(&net, QPointF(100, 0), type);
        group = addGroup(&net, a, b);
    }
};

} // namespace

// Each test builds its own network, so no state passes from one to the next. Expected lines are
// worked out by hand with y growing upward: right of a line along +x is negative y, and an edge's
// points are listed in its own direction of travel. Courses are checked by asking for skeleton()
// after a change, so a test fails if the change leaves an outdated line behind.
class TestEdgeGroup : public QObject
{
    Q_OBJECT
private slots:
    void coursesBesideTheSkeleton()
    {
        Carriageway c;
        Edge *forward = addEdge(&c.net, c.a, c.b, 2, 3.75);
        Edge *reverse = addEdge(&c.net, c.b, c.a, 2, 3.75);
        c.group->addEdge(forward);
        c.group->addEdge(reverse);
        // Set after both edges have joined, so a change of the median has to move edges that are
        // already placed: 2 / 2 + 7.5 / 2 = 4.75 from the skeleton.
        c.group->setSplitLaneWidth(2);
        // Half the median and half the 7.5 of the edge to either side.
        KAV_COMPARE_LINES(forward->skeleton(), line({{0, -4.75}, {100, -4.75}}));
        // The right-hand side of an edge running from b to a is positive y, so the same offset of
        // 4.75 appears with the other sign and the points start at x = 100.
        KAV_COMPARE_LINES(reverse->skeleton(), line({{100, 4.75}, {0, 4.75}}));
        // Both edges and the median: 7.5 + 2 + 7.5.
        QCOMPARE(c.group->width(), 17.0);
        QCOMPARE(c.group->forwardEdges(), QList<Edge *>{forward});
        QCOMPARE(c.group->reverseEdges(), QList<Edge *>{reverse});
        // The opposite edges can be asked of the group or of the edge itself; the two routes have
        // to agree.
        QCOMPARE(c.group->opposite(forward), QList<Edge *>{reverse});
        QCOMPARE(reverse->opposite(), QList<Edge *>{forward});
        QCOMPARE(forward->group(), c.group);
        QCOMPARE(c.group->length(), 100.0);
    }

    void edgesFromOneNodeStackOutward()
    {
        Carriageway c;
        // Without a median the first edge covers 0 to 7.5 beside the skeleton, centred at 3.75.
        // The second, one lane of 3.75, starts where the first stops, so its centre lies at 7.5 +
        // 3.75 / 2 = 9.375.
        Edge *inner = addEdge(&c.net, c.a, c.b, 2, 3.75);
        Edge *outer = addEdge(&c.net, c.a, c.b, 1, 3.75);
        c.group->addEdge(inner);
        c.group->addEdge(outer);
        KAV_COMPARE_LINES(inner->skeleton(), line({{0, -3.75}, {100, -3.75}}));
        KAV_COMPARE_LINES(outer->skeleton(), line({{0, -9.375}, {100, -9.375}}));
    }

    void widthOfAnEmptyGroupIsZero()
    {
        Carriageway c;
        // A median of 3 without edges adds nothing: the width is 0 and not 3.
        c.group->setSplitLaneWidth(3);
        QCOMPARE(c.group->width(), 0.0);
    }

    void addingTwiceOrRemovingAStrangerChangesNothing()
    {
        Carriageway c;
        Edge *edge = addEdge(&c.net, c.a, c.b);
        // Joins the group's own two nodes, so only the missing membership tells it from an edge of
        // the group.
        Edge *stranger = addEdge(&c.net, c.b, c.a);
        QSignalSpy counts(c.group, &EdgeGroup::edgeCountChanged);
        c.group->addEdge(edge);
        // The second add must be silent as well as without effect: the spy still holds one signal.
        c.group->addEdge(edge);
        QCOMPARE(counts.size(), 1);
        c.group->removeEdge(stranger);
        QCOMPARE(c.group->edgeCount(), 1);
        QCOMPARE(stranger->group(), nullptr);
    }

    void edgeThatFitsNowhereIsRefused()
    {
        Carriageway c;
        // Neither node is an end of the group and no edge of the group touches them, so the edge
        // has nothing to connect to.
        Node *x = addNode(&c.net, QPointF(30, 0));
        Node *y = addNode(&c.net, QPointF(60, 0));
        Edge *edge = addEdge(&c.net, x, y);
        // Has to be set up before the call that logs the warning. It also makes the warning
        // compulsory: the test fails if the message does not come.
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(
                QStringLiteral("Invalid edge %1 for group %2").arg(edge->id()).arg(c.group->id())));
        c.group->addEdge(edge);
        QCOMPARE(c.group->edgeCount(), 0);
        // The refusal comes without side effects: x and y have not become intermediate nodes on
        // the way.
        QVERIFY(c.group->nodes().isEmpty());
        QCOMPARE(x->attachedEdgeGroup(), nullptr);
    }

    void intermediateNodeMovesAlongItsTrajectory()
    {
        Carriageway c(Node::Junction);
        // Placed off the line on purpose, so that joining the group has to move it.
        Node *x = addNode(&c.net, QPointF(50, 10));
        Edge *first = addEdge(&c.net, c.a, x, 1, 3.5);
        Edge *second = addEdge(&c.net, x, c.b, 1, 3.5);
        // Added against the order of travel. The edge fits because it ends at the group's end
        // node, and the next one then fits at both a and x. The group still lists them from start
        // to end.
        c.group->addEdge(second);
        c.group->addEdge(first);
        QCOMPARE(c.group->forwardEdges(), (QList<Edge *>{first, second}));
        QCOMPARE(c.group->nodes(), QList<Node *>{x});
        QCOMPARE(x->attachedEdgeGroup(), c.group);
        // A node has two separate links to groups: edgeGroups() lists those it is an end of,
        // attachedEdgeGroup() names the one it is an intermediate node of. x has only the second,
        // c.a the first.
        QVERIFY(x->edgeGroups().isEmpty());
        QCOMPARE(c.a->edgeGroups(), QList<EdgeGroup *>{c.group});

        // The node went onto the forward offset line, 1.75 right of the
        // skeleton.
        KAV_COMPARE_LINES(c.group->nodeTrajectory(x), line({{0, -1.75}, {100, -1.75}}));
        // Dropped straight onto the trajectory: from (50, 10) x stays 50 and y becomes -1.75.
        QCOMPARE(x->pos(), QPointF(50, -1.75));
        // moveNode() answers with the point on the trajectory for a wanted position, and setPos()
        // with the same wanted position ends at that same point.
        QCOMPARE(c.group->moveNode(x, QPointF(30, 5)), QPointF(30, -1.75));
        x->setPos(QPointF(30, 5));
        QCOMPARE(x->pos(), QPointF(30, -1.75));
        // The edges on either side are cut at the node.
        KAV_COMPARE_LINES(first->skeleton(), line({{0, -1.75}, {30, -1.75}}));
        // Both edges share the cut point (30, -1.75), so the course has no gap at the node.
        KAV_COMPARE_LINES(second->skeleton(), line({{30, -1.75}, {100, -1.75}}));

        // The node keeps its trajectory while an edge of its direction
        // meets there.
        c.group->removeEdge(first);
        // One forward edge still meets x, which is enough to hold it in the group.
        QCOMPARE(x->attachedEdgeGroup(), c.group);
        KAV_COMPARE_LINES(c.group->nodeTrajectory(x), line({{0, -1.75}, {100, -1.75}}));
        // An edge out of the group takes its own course again.
        KAV_COMPARE_LINES(first->skeleton(), line({{0, 0}, {30, -1.75}}));
        // With the last edge at x gone the node is released, and the group answers a question
        // about its trajectory with an empty line.
        c.group->removeEdge(second);
        QCOMPARE(x->attachedEdgeGroup(), nullptr);
        QVERIFY(c.group->nodes().isEmpty());
        QVERIFY(c.group->nodeTrajectory(x).isEmpty());
    }

    void movedEndNodeMovesTheCourses()
    {
        Carriageway c(Node::Junction);
        Edge *forward = addEdge(&c.net, c.a, c.b, 1, 4);
        c.group->addEdge(forward);
        // Reading the course before the move matters: the line has been worked out once, and the
        // move has to make it outdated.
        KAV_COMPARE_LINES(forward->skeleton(), line({{0, -2}, {100, -2}}));
        c.b->setPos(QPointF(100, 100));
        KAV_COMPARE_LINES(c.group->skeleton(), line({{0, 0}, {100, 100}}));
        // The skeleton now rises at 45 degrees. An offset of 2 to its right splits into equal
        // parts along x and y, 2 / sqrt(2) or about 1.414 each, positive in x and negative in y.
        const double s = 2 / std::sqrt(2.0);
        KAV_COMPARE_LINES(forward->skeleton(), line({{s, -s}, {100 + s, 100 - s}}));
    }

    void movedEndNodeReportsTheGroupOnce()
    {
        CountingNetwork net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Node *x = addNode(&net, QPointF(50, 0));
        // Two edges each way, all meeting at x. Moving b therefore reaches the group by its end
        // and also by its edges, which gives several chances to report it twice.
        QList<Edge *> edges = {addEdge(&net, a, x), addEdge(&net, x, b), addEdge(&net, b, x),
                               addEdge(&net, x, a)};
        EdgeGroup *group = addGroup(&net, a, b, edges);
        // Everything pending is worked out before the counts are cleared. Otherwise changes left
        // over from building the network would be counted with those of the move.
        refreshAll(&net);
        group->skeleton();
        net.reports.clear();

        b->setPos(QPointF(100, 10));
        QCOMPARE(net.reports.value(group), 1);
        QCOMPARE(net.reports.value(b), 1);
        for (Edge *edge : edges)
            QCOMPARE(net.reports.value(edge), 1);
        // The middle node goes onto its moved trajectory when asked: 1.875
        // right of the skeleton from (0, 0) to (100, 10).
        QVERIFY(x->changesFlags() & Node::dfPos);
        // Reading the position is what carries out the pending move of x, so the loop further down
        // also covers reports made by this late step.
        const QPointF p = x->pos();
        // The cross product of the skeleton's direction (100, 10) and p, divided by the
        // direction's length, is the distance of p from the line. In this order of terms it is
        // positive on the right.
        QCOMPARE((p.x() * 10 - p.y() * 100) / std::hypot(100.0, 10.0), 1.875);
        for (auto it = net.reports.cbegin(); it != net.reports.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()->jsonTag()));
    }

    void customSkeleton()
    {
        Carriageway c;
        // Works out the automatic line before the spies are attached, so that the first
        // setSkeleton() below meets a group with nothing pending.
        c.group->skeleton();
        QSignalSpy autoChanges(c.group, &EdgeGroup::autoSkeletonChanged);
        QSignalSpy changes(c.group, &NetObject::changed);
        // The current line: the skeleton turns custom, nothing to recompute.
        c.group->setSkeleton(c.group->skeleton());
        QCOMPARE(c.group->autoSkeleton(), false);
        QCOMPARE(autoChanges.size(), 1);
        // The signal carries the new value of the flag.
        QCOMPARE(autoChanges.first().first().toBool(), false);
        QCOMPARE(c.group->changesFlags(), 0);
        // Only the flag has changed and the line is the same, so no general change is announced.
        // The different line set next does announce one.
        QCOMPARE(changes.size(), 0);

        // A custom line's ends follow a moved end node at their offsets.
        c.group->setSkeleton(line({{0, 5}, {50, 20}, {100, 5}}));
        QCOMPARE(changes.size(), 1);
        // The last point stood 5 above b, an offset of (0, 5), and keeps it: b at (110, 0) gives
        // (110, 5). The start and the inner point stay where they were.
        c.b->setPos(QPointF(110, 0));
        KAV_COMPARE_LINES(c.group->skeleton(), line({{0, 5}, {50, 20}, {110, 5}}));
        // Going back to automatic gives up the custom line: the skeleton is straight between the
        // nodes again, with b at its new place.
        c.group->setAutoSkeleton(true);
        KAV_COMPARE_LINES(c.group->skeleton(), line({{0, 0}, {110, 0}}));
    }

    void translateMovesSkeletonAndTrajectories()
    {
        Carriageway c(Node::Junction);
        Node *x = addNode(&c.net, QPointF(50, 0));
        c.group->addEdge(addEdge(&c.net, c.a, x, 1, 4));
        // Three points, so that there is an inner one to move; a line of two points has only the
        // ends that are held at the nodes.
        c.group->setSkeleton(line({{0, 0}, {50, 0}, {100, 0}}));
        c.group->nodeTrajectory(x);
        c.group->translate(QPointF(0, 10));
        // The inner points move; the ends stay at their nodes' offsets.
        KAV_COMPARE_LINES(c.group->skeleton(), line({{0, 0}, {50, 10}, {100, 0}}));
        c.group->setAutoSkeleton(true);
        // Moving an automatic skeleton turns it custom, since a line worked out from the nodes
        // alone could not hold the shift.
        c.group->translate(QPointF(0, 10));
        QVERIFY(!c.group->autoSkeleton());
    }

    void deletionCascades()
    {
        Carriageway c;
        Edge *forward = addEdge(&c.net, c.a, c.b);
        Edge *reverse = addEdge(&c.net, c.b, c.a);
        c.group->addEdge(forward);
        c.group->addEdge(reverse);
        // Becomes null when the group is destroyed, while c.group would keep the old address.
        QPointer<EdgeGroup> group = c.group;
        // An edge leaves its group when it is deleted, and the group lives on with the others.
        delete forward;
        QVERIFY(group);
        QCOMPARE(group->edges(), QList<Edge *>{reverse});
        // An end node takes the group with it. The reverse edge also ends at this node and goes
        // too, which is why b has no edges left.
        delete c.a;
        QVERIFY(!group);
        QCOMPARE(c.b->edges(), QList<Edge *>{});
    }

    void deletedIntermediateNodeLeavesNoTrace()
    {
        Carriageway c(Node::Junction);
        Node *x = addNode(&c.net, QPointF(50, 0));
        c.group->addEdge(addEdge(&c.net, c.a, x));
        c.group->addEdge(addEdge(&c.net, x, c.b));
        // Takes both edges with it, as each has an end at x. The group survives, because x is not
        // one of its own ends.
        delete x;
        QVERIFY(c.group->nodes().isEmpty());
        QCOMPARE(c.group->edgeCount(), 0);
        // The call is the check: the group must be able to work out its line with the node and the
        // edges gone.
        c.group->skeleton();
    }

    void intermediateNodeBecomingAnEnd()
    {
        Carriageway c(Node::Junction);
        Node *x = addNode(&c.net, QPointF(50, 0));
        c.group->addEdge(addEdge(&c.net, c.a, x));
        c.group->addEdge(addEdge(&c.net, x, c.b));
        // The starting point for the change: x is linked as an intermediate node, and setEnd() has
        // to swap that link for the one of an end.
        QCOMPARE(x->attachedEdgeGroup(), c.group);
        // Now an end, the node moves with the group's end and no longer
        // along a trajectory; its destruction takes the group with it.
        c.group->setEnd(x);
        QCOMPARE(x->attachedEdgeGroup(), nullptr);
        QVERIFY(c.group->nodes().isEmpty());
        QCOMPARE(x->edgeGroups(), QList<EdgeGroup *>{c.group});
        QPointer<EdgeGroup> group = c.group;
        delete x;
        QVERIFY(!group);
    }

    void swappedEndsKeepTheirLinks()
    {
        Carriageway c;
        // Between these two calls both ends are b. Setting the end to a must then not drop the
        // link of b, which is still the start.
        c.group->setStart(c.b);
        c.group->setEnd(c.a);
        // One entry each: the passage through a shared end leaves neither a missing nor a doubled
        // link.
        QCOMPARE(c.a->edgeGroups(), QList<EdgeGroup *>{c.group});
        QCOMPARE(c.b->edgeGroups(), QList<EdgeGroup *>{c.group});
        QPointer<EdgeGroup> group = c.group;
        delete c.a;
        QVERIFY(!group);
    }

    void defaultStoplineOffsetCountsTheGroupOnce()
    {
        Carriageway c(Node::Junction);
        Edge *forward = addEdge(&c.net, c.a, c.b, 2, 3.75);
        Edge *reverse = addEdge(&c.net, c.b, c.a, 2, 3.75);
        Node *side = addNode(&c.net, QPointF(0, 50), Node::DeadEnd);
        // The widest road at the node so far: 3 * 3.5 = 10.5, against 7.5 for each of the other
        // two edges.
        addEdge(&c.net, side, c.a, 3, 3.5);
        QCOMPARE(c.a->defaultStoplinesOffset(), 10.5);
        c.group->addEdge(forward);
        c.group->addEdge(reverse);
        c.group->setSplitLaneWidth(2);
        // Once grouped, the two edges and their median count as one road of 7.5 + 2 + 7.5 = 17,
        // which now exceeds the 10.5 of the side road.
        QCOMPARE(c.a->defaultStoplinesOffset(), 17.0);
    }

    void element_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("automatic, empty") << QByteArray(R"(<EdgeGroup id="20" from="1" to="2"/>)")
                                          << QByteArray(R"(<EdgeGroup id="20" from="1" to="2"/>)");
        // The text is normalised when written: coordinates get two decimals, the median three. The
        // edge list comes back with the forward edge 10 before the reverse edge 11, whatever order
        // it was read in.
        QTest::newRow("custom skeleton, median and edges")
            << QByteArray(R"(<EdgeGroup id="20" from="1" to="2" skeleton="0,0 50,10 100,0" )"
                          R"(auto_skeleton="false" split_lane_width="2.5" edges="11,10"/>)")
            << QByteArray(R"(<EdgeGroup id="20" from="1" to="2" )"
                          R"(skeleton="0.00,0.00 50.00,10.00 100.00,0.00" auto_skeleton="false" )"
                          R"(split_lane_width="2.500" edges="10,11"/>)");
        // Attributes beyond the group's geometry and edges keep their places, such as name before
        // id, and child elements and text keep their order.
        QTest::newRow("custom, median, edges and children")
            << QByteArray(R"(<EdgeGroup name="Main" id="20" lanes="4" from="1" to="2" )"
                          R"(skeleton="0,0 50,10 100,0" auto_skeleton="false" )"
                          R"(split_lane_width="2.500" edges="10,11"><Note id="-1" k="v"/>)"
                          R"(<![CDATA[text]]></EdgeGroup>)")
            << QByteArray(R"(<EdgeGroup name="Main" id="20" lanes="4" from="1" to="2" )"
                          R"(skeleton="0.00,0.00 50.00,10.00 100.00,0.00" auto_skeleton="false" )"
                          R"(split_lane_width="2.500" edges="10,11"><Note id="-1" k="v"/>)"
                          R"(<![CDATA[text]]></EdgeGroup>)");
        // Empty entries between or after commas are skipped and are no error.
        QTest::newRow("empty parts of the edge list")
            << QByteArray(R"(<EdgeGroup id="20" from="1" to="2" edges="10,,11,"/>)")
            << QByteArray(R"(<EdgeGroup id="20" from="1" to="2" edges="10,11"/>)");
    }
    void element()
    {
        QFETCH(QByteArray, element);
        QFETCH(QByteArray, written);
        const QByteArray nodes =
            R"(<Node id="1" pos="0.00,0.00" type="Junction"/>)"
            R"(<Node id="2" pos="100.00,0.00" type="Junction"/>)"
            R"(<Edge id="10" from="1" to="2"/><Edge id="11" from="2" to="1"/>)";
        Network net;
        // An empty string means the document was read without an error.
        QCOMPARE(loadNetwork(&net, "<Network>" + nodes + element + "</Network>"), QString());
        // The Note inside the element has to belong to the group and not to the network's top
        // level.
        QCOMPARE(topLevel<CustomObject>(&net).size(), 0);
        auto *group = qobject_cast<EdgeGroup *>(net.findObject(20));
        QVERIFY(group);
        QCOMPARE(QString(elementText(group)), QString(written));

        // The whole document reads back to the same text, plain and full
        // (custom children get new ids on every fresh read).
        if (element.contains("<Note"))
            return;
        // Text, network and text again: the second document must equal the first, which shows that
        // nothing is lost or altered by writing and reading, with and without full data.
        for (bool fullData : {false, true}) {
            const QByteArray document = saveNetwork(&net, fullData);
            Network copy;
            QCOMPARE(loadNetwork(&copy, document), QString());
            QCOMPARE(QString(saveNetwork(&copy, fullData)), QString(document));
        }
    }

    // A full-data document is not worked out again after its read: a group
    // it gives without a length has its skeleton's length, and the full-data
    // document written from it reads back.
    void fullDataWithoutLength_data()
    {
        QTest::addColumn<QByteArray>("skeleton");
        QTest::addColumn<double>("length");
        QTest::newRow("straight") << QByteArray("0,0 100,0") << 100.0;
        // The first piece runs from (0, 0) to (30, 40), 50 long; the second covers 70 by 40, about
        // 80.62. Together about 130.62, clearly different from the 100 between the nodes.
        QTest::newRow("bent") << QByteArray("0,0 30,40 100,0") << 50.0 + std::hypot(70.0, 40.0);
    }
    void fullDataWithoutLength()
    {
        QFETCH(QByteArray, skeleton);
        QFETCH(double, length);
        // The group has a skeleton but no length attribute, so the length has to come from the
        // line.
        const QByteArray body = "<Node id=\"1\" pos=\"0.00,0.00\" type=\"Junction\"/>"
                                "<Node id=\"2\" pos=\"100.00,0.00\" type=\"Junction\"/>"
                                "<Edge id=\"10\" from=\"1\" to=\"2\"/>"
                                "<EdgeGroup id=\"20\" from=\"1\" to=\"2\" skeleton=\"" +
                                skeleton + "\" auto_skeleton=\"false\" edges=\"10\"/>";
        Network net;
        QCOMPARE(loadNetwork(&net, "<Network version=\"0.11\" full_data=\"true\">" + body +
                                       "</Network>"),
                 QString());
        auto *group = qobject_cast<EdgeGroup *>(net.findObject(20));
        QVERIFY(group);
        QCOMPARE(group->length(), length);
        const QByteArray document = saveNetwork(&net, true);
        // A failed save shows itself in the returned text, which then starts with "error"; the
        // text becomes the failure message.
        QVERIFY2(!document.startsWith("error"), document.constData());
        QVERIFY(!document.contains("nan"));
        Network copy;
        QCOMPARE(loadNetwork(&copy, document), QString());
        // The copy gets its numbers from text, so a difference below 0.005 is accepted here, while
        // the first read is compared by QCOMPARE.
        QVERIFY(qAbs(qobject_cast<EdgeGroup *>(copy.findObject(20))->length() - length) < 0.005);
        QCOMPARE(QString(saveNetwork(&copy, true)), QString(document));
    }

    void inPlaceReloadEqualsFreshRead()
    {
        // Edge 12 runs from 1 to 3, which makes node 3 an intermediate node whenever the group
        // holds that edge.
        const QByteArray nodes = R"(<Node id="1" pos="0.00,0.00" type="Junction"/>)"
                                 R"(<Node id="2" pos="100.00,0.00" type="Junction"/>)"
                                 R"(<Node id="3" pos="50.00,0.00" type="Junction"/>)"
                                 R"(<Edge id="10" from="1" to="2"/><Edge id="11" from="2" to="1"/>)"
                                 R"(<Edge id="12" from="1" to="3"/>)";
        // Already in the form the writer gives, so it can be compared as it is. The list has 12
        // before 11 because the forward edge comes first, not the smaller id.
        const QByteArray rich =
            R"(<EdgeGroup id="20" colour="red" from="1" to="2" )"
            R"(skeleton="0.00,0.00 50.00,10.00 100.00,0.00" auto_skeleton="false" )"
            R"(split_lane_width="2.500" edges="12,11"><Note id="30" k="v"/><![CDATA[text]]>)"
            R"(</EdgeGroup>)";
        // Differs in every respect that could linger: ends swapped, no skeleton, median, extra
        // attribute or children, and edge 12 left out.
        const QByteArray plain = R"(<EdgeGroup id="20" from="2" to="1" edges="11"/>)";
        Network net;
        QCOMPARE(loadNetwork(&net, "<Network>" + nodes + rich + "</Network>"), QString());
        auto *group = qobject_cast<EdgeGroup *>(net.findObject(20));
        auto *x = qobject_cast<Node *>(net.findObject(3));
        QCOMPARE(x->attachedEdgeGroup(), group);
        QCOMPARE(group->findChildren<CustomObject *>().size(), 1);

        // The same object is read again, so whatever the new element does not mention has to
        // return to its default and not keep its former value.
        QCOMPARE(reloadElement(group, &net, plain), QString());
        QCOMPARE(QString(elementText(group)), QString(plain));
        QCOMPARE(group->splitLaneWidth(), 0.0);
        QVERIFY(group->autoSkeleton());
        QVERIFY(group->findChildren<CustomObject *>().isEmpty());
        // Edge 12 has left the group and was its only edge at this node.
        QCOMPARE(x->attachedEdgeGroup(), nullptr);
        QVERIFY(group->nodes().isEmpty());
        // Edge 11 runs from 2 to 1. It was a reverse edge before, but with the group's ends
        // swapped it goes the group's way.
        QCOMPARE(group->forwardEdges(), QList<Edge *>{qobject_cast<Edge *>(net.findObject(11))});
        QCOMPARE(group->start()->id(), 2);

        // Children read again in place stay the group's own.
        QCOMPARE(reloadElement(group, &net, rich), QString());
        // The custom child is new, and takes the id of its element.
        QCOMPARE(QString(elementText(group)), QString(rich));
        // One child, not two: the reload adds the Note once.
        QCOMPARE(group->findChildren<CustomObject *>().size(), 1);
        QCOMPARE(topLevel<CustomObject>(&net).size(), 0);
        QCOMPARE(x->attachedEdgeGroup(), group);
    }

    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("message");
        QTest::newRow("no from") << QByteArray(R"(<EdgeGroup id="20" to="2"/>)")
                                 << "'from' attribute not defined";
        // An id of 0 counts as no id at all and gives the same message as a missing attribute.
        QTest::newRow("from 0") << QByteArray(R"(<EdgeGroup id="20" from="0" to="2"/>)")
                                << "'from' attribute not defined";
        // The id 10 is in use, but by an edge; it takes a node to satisfy the attribute.
        QTest::newRow("to no node")
            << QByteArray(R"(<EdgeGroup id="20" from="1" to="10"/>)") << "node 'to' not exist";
        QTest::newRow("bad number") << QByteArray(R"(<EdgeGroup id="20" from="x" to="2"/>)")
                                    << "'from' attribute is invalid";
        // Edge 10 is valid, so the message has to name the entry that is not.
        QTest::newRow("no such edge")
            << QByteArray(R"(<EdgeGroup id="20" from="1" to="2" edges="10,99"/>)")
            << "Invalid edge 99 in edge group";
    }
    void readErrors()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, message);
        const QByteArray document = R"(<Network><Node id="1" pos="0,0"/><Node id="2" pos="1,0"/>)"
                                    R"(<Edge id="10" from="1" to="2"/>)" +
                                    element + "</Network>";
        Network net;
        // The expected text starts with the position of the EdgeGroup element, so the error must
        // be tied to the right element as well as worded correctly.
        QCOMPARE(loadNetwork(&net, document),
                 positionPrefix(QString(document), "EdgeGroup") + message);
    }

    void edgesReportTheirGroup()
    {
        Carriageway c;
        Edge *forward = addEdge(&c.net, c.a, c.b);
        Edge *reverse = addEdge(&c.net, c.b, c.a);
        c.group->addEdge(forward);
        c.group->addEdge(reverse);
        const QVariantMap map = reverse->toVariantMap(false, false);
        QCOMPARE(map.value(x_group).toInt(), c.group->id());
        QCOMPARE(map.value(x_num).toInt(), 1);
        // An edge in a group needs the group and its other edges besides its own two nodes, since
        // they help decide its course. The edge itself is not in the set.
        QCOMPARE(reverse->neededToplevelObjects(), (QSet<NetObject *>{c.a, c.b, c.group, forward}));

        const QVariantMap groupMap = c.group->toVariantMap(false, false);
        // Nodes appear in the map by id.
        QCOMPARE(groupMap.value(x_start_node).toInt(), c.a->id());
        QCOMPARE(groupMap.value(x_end_node).toInt(), c.b->id());
        QCOMPARE(groupMap.value(x_length).toDouble(), 100.0);
        QCOMPARE(c.group->jsonTag(), QString("edge_group"));
        QCOMPARE(c.group->property("className").toString(), QString("Group of edges"));
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it; without that the meta-object code would be missing.
KAV_TEST(TestEdgeGroup)
#include "tst_edgegroup.moc"
