// Right of way in the SUMO model: the requests of priority junctions, which
// links are foes, where a split turn waits, the speeds through a junction
// and of the converter's edges, and section detectors of a loaded document.
#include "sumofixtures.h"
#include "sumotestitems.h"
#include "testregistry.h"

#include "sumo/sumonet.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using namespace SumoFixture;
using SumoTest::Element;

namespace {

// The request row of a link: whether it yields to (response) or conflicts
// with (foes) the link at index k; the last character stands for link 0.
bool bit(const QString &row, int k)
{
    return k >= 0 && k < row.size() && row.at(row.size() - 1 - k) == QLatin1Char('1');
}

struct Requests
{
    QList<SUMOConnection *> links; // in link order
    QStringList response;
    QStringList foes;

    int indexOf(const SUMONetPrivate &model, Edge *in, Edge *out) const
    {
        for (int i = 0; i < links.size(); ++i) {
            if (links.at(i)->fromEdge() == model.edgeMap.value(in)
                && links.at(i)->toEdge() == idOf(out))
                return i;
        }
        return -1;
    }
};

Requests requestsOf(const SUMONetPrivate &model, SUMOJunction *junction)
{
    Requests r;
    for (int i = 0; i < junction->connectionsCount(); ++i)
        r.links << junction->connection(i);
    const Element e = junctionElement(junction);
    for (const Element &request : e.children) {
        r.response << request.value("response");
        r.foes << request.value("foes");
    }
    Q_UNUSED(model)
    return r;
}

} // namespace

class TestSUMORightOfWay : public QObject
{
    Q_OBJECT
private slots:
    // At a priority junction the side road gives way to the main road, a
    // left turn to the oncoming traffic, and links into one lane are foes;
    // links from one lane never are. The rows agree with each other: foes
    // both ways, and of two foes exactly one yields.
    void priorityJunctionRequests_data()
    {
        QTest::addColumn<bool>("sideGivesWay");
        QTest::newRow("equal rank") << false;
        QTest::newRow("side road gives way") << true;
    }
    void priorityJunctionRequests()
    {
        QFETCH(bool, sideGivesWay);
        Network net;
        const TJunction t = buildTJunction(&net);
        Edge *west = t.in.value("west");
        Edge *east = t.in.value("east");
        Edge *south = t.in.value("south");
        if (sideGivesWay)
            south->lane(0)->setGiveWay(true);
        SUMONetPrivate model(&net);
        SUMOJunction *junction = model.findJunction(idOf(t.centre));
        const Requests r = requestsOf(model, junction);
        const int n = r.links.size();
        QCOMPARE(n, 6);
        QCOMPARE(r.response.size(), n);

        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < n; ++k) {
                QCOMPARE(bit(r.foes.at(i), k), bit(r.foes.at(k), i));
                if (bit(r.foes.at(i), k))
                    QVERIFY(bit(r.response.at(i), k) != bit(r.response.at(k), i));
                else
                    QVERIFY(!bit(r.response.at(i), k));
                if (i != k && r.links.at(i)->from() == r.links.at(k)->from())
                    QVERIFY2(!bit(r.foes.at(i), k), "links from one lane are foes");
                if (i != k && r.links.at(i)->to() == r.links.at(k)->to())
                    QVERIFY2(bit(r.foes.at(i), k), "links into one lane are no foes");
            }
            // A link that yields is a minor one.
            bool yields = false;
            for (int k = 0; k < n; ++k)
                yields = yields || bit(r.response.at(i), k);
            QCOMPARE(stateOf(r.links.at(i)), yields ? QStringLiteral("m") : QStringLiteral("M"));
        }

        Edge *westOut = t.out.value("west");
        Edge *eastOut = t.out.value("east");
        Edge *southOut = t.out.value("south");
        const int straightWest = r.indexOf(model, west, eastOut);
        const int leftEast = r.indexOf(model, east, southOut);
        QVERIFY(bit(r.foes.at(leftEast), straightWest));
        QVERIFY2(bit(r.response.at(leftEast), straightWest),
                 "the left turn does not yield to oncoming traffic");
        if (sideGivesWay) {
            for (Edge *out : {westOut, eastOut}) {
                const int i = r.indexOf(model, south, out);
                QCOMPARE(stateOf(r.links.at(i)), QStringLiteral("m"));
                for (int k = 0; k < n; ++k)
                    QVERIFY(!bit(r.foes.at(i), k) || bit(r.response.at(i), k));
            }
            QCOMPARE(stateOf(r.links.at(straightWest)), QStringLiteral("M"));
        }
    }

    // A split left turn waits at an internal junction whose first incoming
    // lane is its own first part, followed by the approaches it yields to;
    // it watches the internal lanes of every link it conflicts with.
    void splitTurnWatchesItsFoes()
    {
        Network net;
        const TJunction t = buildTJunction(&net);
        // Lanes wide enough that the left turn has room to wait inside.
        for (Edge *edge : net.findChildren<Edge *>()) {
            for (Lane *lane : edge->lanes())
                lane->setWidth(6.5);
        }
        Edge *west = t.in.value("west");
        Edge *east = t.in.value("east");
        Edge *southOut = t.out.value("south");
        SUMONetPrivate model(&net);
        SUMOJunction *junction = model.findJunction(idOf(t.centre));
        const Requests r = requestsOf(model, junction);
        const int left = r.indexOf(model, east, southOut);
        SUMOConnection *link = r.links.at(left);
        QVERIFY(link->via() && link->via()->linkedLane());
        SUMOJunction *waiting = model.findJunction(link->via()->id());
        QVERIFY(waiting);
        const Element e = junctionElement(waiting);
        const QStringList incoming = e.value("incLanes").split(' ');
        const QStringList internal = e.value("intLanes").split(' ');
        QCOMPARE(incoming.first(), link->via()->id());
        const QString westLane = model.edgeMap.value(west)->firstLane()->id();
        QVERIFY2(incoming.contains(westLane), qPrintable(e.value("incLanes")));
        for (int k = 0; k < r.links.size(); ++k) {
            if (!bit(r.foes.at(left), k))
                continue;
            QVERIFY(internal.contains(junction->internalLane(k)->id()));
            if (bit(r.response.at(left), k))
                QVERIFY(incoming.contains(r.links.at(k)->from()->id()));
        }
        // It waits clear of the oncoming straight path.
        const GeoPolyline straight = connectionBetween(west, t.out.value("east"))->skeleton();
        double d = 0;
        straight.pointOn(waiting->pos(), nullptr, true, &d);
        QVERIFY2(qAbs(d) >= 3.0 - 1e-9, qPrintable(QString::number(d)));
    }

    // Nobody drives through a junction faster than on the lanes it joins;
    // a turn back to the lane's own road is SUMO's "t".
    void speedsAndTurnBack_data()
    {
        QTest::addColumn<double>("connectionSpeed");
        QTest::addColumn<double>("fromSpeed");
        QTest::addColumn<double>("toSpeed");
        QTest::addColumn<double>("expected");
        QTest::newRow("connection slowest") << 20.0 << 50.0 << 60.0 << 20.0;
        QTest::newRow("from lane slowest") << 60.0 << 25.0 << 50.0 << 25.0;
        QTest::newRow("to lane slowest") << 60.0 << 50.0 << 30.0 << 30.0;
    }
    void speedsAndTurnBack()
    {
        QFETCH(double, connectionSpeed);
        QFETCH(double, fromSpeed);
        QFETCH(double, toSpeed);
        QFETCH(double, expected);
        Network net;
        Node *west = addNode(&net, QPointF(-100, 0), Node::DeadEnd);
        Node *centre = addNode(&net, QPointF(0, 0));
        Node *east = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        Edge *in = addRoad(&net, west, centre);
        Edge *out = addRoad(&net, centre, east);
        Edge *back = addRoad(&net, centre, west);
        addRoad(&net, east, centre);
        in->lane(0)->setMaxSpeed(fromSpeed);
        out->lane(0)->setMaxSpeed(toSpeed);
        back->lane(0)->setMaxSpeed(toSpeed);
        Connection *straight = addConnection(&net, in->lane(0), out->lane(0));
        Connection *turn = addConnection(&net, in->lane(0), back->lane(0));
        straight->setMaxSpeed(connectionSpeed);
        turn->setMaxSpeed(connectionSpeed);
        SUMONetPrivate model(&net);

        for (Connection *connection : {straight, turn}) {
            const QList<QSharedPointer<SUMOLane>> lanes = model.connectionLanes.values(connection);
            QVERIFY(!lanes.isEmpty());
            for (const QSharedPointer<SUMOLane> &lane : lanes)
                QCOMPARE(lane->maxSpeed(), expected);
        }
        const QList<SUMOConnection *> turns = linksBetween(model, idOf(in), idOf(back));
        QCOMPARE(turns.size(), 1);
        QCOMPARE(turns.first()->dir(), QStringLiteral("t"));
        QCOMPARE(linksBetween(model, idOf(in), idOf(out)).first()->dir(), QStringLiteral("s"));
    }

    // The converter's edge file names each edge's speed, and a lane's own
    // speed where it differs, in m/s.
    void edgeFileSpeeds()
    {
        Network net;
        const TJunction t = buildTJunction(&net);
        Edge *west = t.in.value("west");
        west->lane(0)->setMaxSpeed(36);
        Edge *twoLanes = addRoad(&net, t.arms.value("east"), t.arms.value("west"), 2);
        twoLanes->lane(0)->setMaxSpeed(72);
        twoLanes->lane(1)->setMaxSpeed(54);
        QTemporaryDir dir;
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY(exporter->saveAsSource(dir.path(), nullptr));
        const Element edges =
            SumoTest::readFile(QDir(dir.path()).filePath(exporter->edgeFileName()));
        QHash<QString, Element> byId;
        for (const Element &edge : edges.children)
            byId.insert(edge.value("id"), edge);
        QCOMPARE(byId.value(idOf(west)).value("speed").toDouble(), 10.0);
        QVERIFY(!byId.value(idOf(west)).children.first().has("speed"));
        const Element two = byId.value(idOf(twoLanes));
        QCOMPARE(two.value("speed").toDouble(), 20.0);
        QVERIFY(!two.children.at(0).has("speed"));
        QCOMPARE(two.children.at(1).value("speed").toDouble(), 15.0);
    }

    // A section detector over several edges covers the same lanes from and
    // to the same positions once its document was saved and loaded again.
    void sectionDetectorOfLoadedDocument()
    {
        QByteArray document;
        Element before;
        {
            Network net;
            QList<Node *> nodes;
            for (int i = 0; i <= 4; ++i)
                nodes << addNode(&net, QPointF(i * 100, 0), i == 0 || i == 4 ? Node::DeadEnd
                                                                             : Node::Junction);
            QList<Edge *> edges;
            for (int i = 0; i < 4; ++i) {
                edges << addRoad(&net, nodes.at(i), nodes.at(i + 1));
                if (i > 0)
                    addConnection(&net, edges.at(i - 1)->lane(0), edges.at(i)->lane(0));
            }
            auto *start = new DetectorGroup(edges.first());
            start->addDetector(addDetector(&net, edges.first()->lane(0), 40));
            net.addItem(start, 0);
            auto *end = new DetectorGroup(edges.last());
            end->addDetector(addDetector(&net, edges.last()->lane(0), 60));
            net.addItem(end, 0);
            auto *composite = new CompositeDetector(&net);
            composite->setStart(start);
            composite->setEnd(end);
            net.addItem(composite, 0);
            QBuffer buffer(&document);
            buffer.open(QIODevice::WriteOnly);
            QXmlStreamWriter writer(&buffer);
            QVERIFY(net.save(writer, false, false));
            SUMONetPrivate model(&net);
            QCOMPARE(model.detectors.size(), 3);
            before = SumoTest::writtenOne(
                [&](QXmlStreamWriter &w) { model.detectors.last()->save(w); });
            QCOMPARE(before.value("lanes").split(' ').size(), 4);
        }
        Network loaded;
        QXmlStreamReader reader(document);
        QVERIFY(loaded.load(reader, false));
        SUMONetPrivate model(&loaded);
        QCOMPARE(model.detectors.size(), 3);
        const Element after =
            SumoTest::writtenOne([&](QXmlStreamWriter &w) { model.detectors.last()->save(w); });
        for (const char *attribute : {"lanes", "pos", "endPos"})
            QCOMPARE(after.value(attribute), before.value(attribute));
    }
};

KAV_TEST(TestSUMORightOfWay)
#include "tst_sumorightofway.moc"
