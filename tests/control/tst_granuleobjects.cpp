// The objects a set of granules needs, and granule files that read back on
// their own.
#include "testregistry.h"

#include "signalfixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "control/compositedetector.h"

using namespace Kavrela;
using namespace ControlTest;

namespace {

// The list under construction of an expected result.
struct Expected
{
    QList<NetObject *> list;
    void add(NetObject *obj)
    {
        if (obj && !list.contains(obj))
            list.append(obj);
    }
};

QList<NetObject *> reversedConnections(Network *net, const std::function<bool(Connection *)> &keep)
{
    QList<NetObject *> list;
    const QList<Connection *> all = net->findChildren<Connection *>();
    for (int i = all.size() - 1; i >= 0; --i) {
        if (keep(all.at(i)))
            list.append(all.at(i));
    }
    return list;
}

QStringList names(const QList<NetObject *> &objects)
{
    QStringList list;
    for (NetObject *obj : objects)
        list.append(QStringLiteral("%1 %2").arg(obj->metaObject()->className()).arg(obj->id()));
    return list;
}

// The top-level elements of a document as "tag id".
QStringList topElements(const QByteArray &document)
{
    QStringList list;
    QXmlStreamReader reader(document);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (++depth == 2)
                list.append(reader.name().toString() + QLatin1Char(' ') +
                            reader.attributes().value(QStringLiteral("id")).toString());
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    return list;
}

// The elements a partial document of the objects holds, in writing order.
QStringList elementsOf(const QList<NetObject *> &objects)
{
    const QList<QPair<QString, const char *>> classes = {
        {"Node", "Kavrela::Node"},           {"Edge", "Kavrela::Edge"},
        {"EdgeGroup", "Kavrela::EdgeGroup"}, {"Connection", "Kavrela::Connection"},
        {"CrossWalk", "Kavrela::CrossWalk"}, {"Granule", "Kavrela::Granule"}};
    QStringList list;
    for (const auto &cls : classes) {
        for (NetObject *obj : objects) {
            if (obj->inherits(cls.second))
                list.append(cls.first + QLatin1Char(' ') + QString::number(obj->id()));
        }
    }
    return list;
}

// A controlled junction C (100, 0) with a granule, the road C-A-B of an edge
// group in both directions to the dead end B (300, 0) with a junction A
// (200, 0) between, a detector group on A-B, a side road A-D to the dead
// end D that no granule or group covers, and lane connections at A from
// C-A onto A-B and onto A-D.
struct GroupRoad
{
    Node *c = nullptr;
    Node *a = nullptr;
    Node *b = nullptr;
    Node *d = nullptr;
    Edge *ca = nullptr;
    Edge *ac = nullptr;
    Edge *ab = nullptr;
    Edge *ba = nullptr;
    Edge *ad = nullptr;
    EdgeGroup *group = nullptr;
    DetectorGroup *detectors = nullptr;
    Granule *granule = nullptr;
    Connection *intoGroup = nullptr;
    Connection *outside = nullptr;
};

GroupRoad buildGroupRoad(Network *net)
{
    GroupRoad g;
    g.c = addNode(net, QPointF(100, 0), Node::Controlled);
    g.a = addNode(net, QPointF(200, 0));
    g.b = addNode(net, QPointF(300, 0), Node::DeadEnd);
    g.d = addNode(net, QPointF(200, 100), Node::DeadEnd);
    g.ca = addEdge(net, g.c, g.a);
    g.ac = addEdge(net, g.a, g.c);
    g.ab = addEdge(net, g.a, g.b);
    g.ba = addEdge(net, g.b, g.a);
    g.ad = addEdge(net, g.a, g.d);
    g.group = RoadTest::addGroup(net, g.c, g.b, {g.ca, g.ab, g.ba, g.ac});
    g.detectors = new DetectorGroup(g.ab);
    g.detectors->addDetector(addDetector(net, g.ab->lane(0), 30));
    net->addItem(g.detectors, 0);
    g.intoGroup = addConnection(net, g.ca->lane(0), g.ab->lane(0));
    g.outside = addConnection(net, g.ca->lane(0), g.ad->lane(0));
    g.granule = new Granule(QList<Node *>{g.c}, net);
    g.granule->setTlId(4);
    net->addItem(g.granule, 0);
    return g;
}

} // namespace

class TestGranuleObjects : public QObject
{
    Q_OBJECT
private slots:
    void noGranules()
    {
        Network net;
        buildSignalledJunction(&net);
        QVERIFY(net.objectsForGranules({}).isEmpty());
    }

    void signalledJunction()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        Edge *fromWest = j.in.value(QStringLiteral("west"));
        Edge *toWest = j.out.value(QStringLiteral("west"));
        CrossWalk *crosswalk =
            addCrossWalk(&net, j.centre, fromWest->lane(0), 3, toWest->lane(0), 3);
        j.westEast->addCrossWalk(crosswalk);

        // The junction, its crosswalk, each edge after its nodes (the
        // detector group after its edge), the granule, then every connection
        // between the collected edges, the last made first.
        Expected e;
        e.list.append(j.centre);
        e.add(crosswalk);
        for (Edge *edge : j.granule->edges()) {
            e.add(edge->start());
            e.add(edge->end());
            e.add(edge);
            if (edge == fromWest)
                e.add(j.westGroup);
        }
        e.add(j.granule);
        e.list += reversedConnections(&net, [](Connection *) { return true; });
        QCOMPARE(e.list.size(), 1 + 1 + 4 + 8 + 1 + 1 + 12);

        QCOMPARE(names(net.objectsForGranules({j.granule})), names(e.list));
    }

    void edgeGroupPullsInItsEdges()
    {
        Network net;
        GroupRoad g = buildGroupRoad(&net);
        const QList<Edge *> granuleEdges = g.granule->edges();
        QCOMPARE(granuleEdges.size(), 2);
        Edge *first = granuleEdges.at(0);
        Edge *second = granuleEdges.at(1);

        // The first granule edge pulls in the group's other edges with their
        // nodes and detector groups, then the group; the second is already
        // there. The side road A-D stays out, and so does the connection onto
        // it.
        QList<NetObject *> expected{g.c, first->start() == g.c ? first->end() : first->start(),
                                    first};
        for (Edge *edge : g.group->edges()) {
            if (edge == first)
                continue;
            expected.append(edge);
            if (edge == g.ab) {
                expected.append(g.b);
                expected.append(g.detectors);
            }
        }
        expected.append(g.group);
        expected.append(g.granule);
        expected += reversedConnections(&net, [&](Connection *c) { return c != g.outside; });
        QVERIFY(expected.contains(second));
        QVERIFY(expected.contains(g.intoGroup));

        QCOMPARE(names(net.objectsForGranules({g.granule})), names(expected));
    }

    void nodeOfTwoGranules()
    {
        Network net;
        GroupRoad g = buildGroupRoad(&net);
        auto *other = new Granule(QList<Node *>{g.c}, &net);
        net.addItem(other, 0);
        const QList<NetObject *> objects = net.objectsForGranules({g.granule, other});
        QCOMPARE(objects.count(g.c), 2);
        QCOMPARE(objects.count(g.granule), 1);
        QCOMPARE(objects.count(other), 1);
        QCOMPARE(objects.count(g.ca), 1);
        QCOMPARE(objects.constLast()->inherits("Kavrela::Connection"), true);
    }

    void compositeDetectorsOfTheController()
    {
        // A section from the west group to a group on a road beyond the
        // west dead end; only the one of the granule's controller comes.
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        Node *west = j.arms.value(QStringLiteral("west"));
        Node *q = addNode(&net, QPointF(-200, 0), Node::DeadEnd);
        Edge *qw = addEdge(&net, q, west, 1);
        auto *endGroup = new DetectorGroup(qw);
        endGroup->addDetector(addDetector(&net, qw->lane(0), 50));
        net.addItem(endGroup, 0);
        auto *own = new CompositeDetector(&net);
        own->setStart(j.westGroup);
        own->setEnd(endGroup);
        own->setTl(j.granule->tlId());
        net.addItem(own, 0);
        auto *other = new CompositeDetector(&net);
        other->setStart(j.westGroup);
        other->setEnd(endGroup);
        other->setTl(j.granule->tlId() + 1);
        net.addItem(other, 0);

        const QList<NetObject *> objects = net.objectsForGranules({j.granule});
        QVERIFY(!objects.contains(other));
        QCOMPARE(objects.count(own), 1);
        const int at = objects.indexOf(own);
        QVERIFY(objects.indexOf(j.westGroup) < objects.indexOf(endGroup));
        QVERIFY(objects.indexOf(endGroup) < objects.indexOf(q));
        QCOMPARE(objects.indexOf(qw), objects.indexOf(q) + 1);
        QCOMPARE(at, objects.indexOf(qw) + 1);
        QCOMPARE(objects.indexOf(j.granule), at + 1);
    }

    void granuleFileReadsAlone_data()
    {
        QTest::addColumn<bool>("fullData");
        QTest::newRow("plain") << false;
        QTest::newRow("full data") << true;
    }

    void granuleFileReadsAlone()
    {
        QFETCH(bool, fullData);
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        CrossWalk *crosswalk = addCrossWalk(&net, j.centre, j.in.value("west")->lane(0), 3,
                                            j.out.value("west")->lane(0), 3);
        j.westEast->addCrossWalk(crosswalk);
        // Objects a granule does not need stay out of its file.
        buildGroupRoad(&net);
        const QList<NetObject *> objects = net.objectsForGranules({j.granule});

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fileName = dir.filePath(QStringLiteral("granule.xml"));
        QVERIFY2(net.saveGranules(fileName, {j.granule}, fullData), qPrintable(net.errorString()));
        QVERIFY(net.errorString().isEmpty());
        const QByteArray document = fileBytes(fileName);
        QCOMPARE(topElements(document), elementsOf(objects));

        // The writer variant writes the same document.
        QByteArray written;
        QBuffer buffer(&written);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        writer.setCodec("UTF-8");
        writer.setAutoFormatting(true);
        QVERIFY(net.saveGranules(writer, {j.granule}, fullData));
        QCOMPARE(written, document);

        Network alone;
        QVERIFY2(alone.load(fileName), qPrintable(alone.errorString()));
        QStringList loaded;
        for (NetObject *obj :
             alone.findChildren<NetObject *>(QString(), Qt::FindDirectChildrenOnly))
            loaded.append(
                QStringLiteral("%1 %2").arg(obj->metaObject()->className()).arg(obj->id()));
        QStringList expected;
        for (NetObject *obj : objects) {
            if (obj->parent() == &net)
                expected.append(
                    QStringLiteral("%1 %2").arg(obj->metaObject()->className()).arg(obj->id()));
        }
        loaded.sort();
        expected.sort();
        QCOMPARE(loaded, expected);

        // The granule comes back with its signal groups, detectors and stop.
        auto *granule = qobject_cast<Granule *>(alone.findObject(j.granule->id()));
        QVERIFY(granule);
        QCOMPARE(granule->findChildren<SignalGroup *>().size(), 2);
        auto *westEast = qobject_cast<SignalGroup *>(alone.findObject(j.westEast->id()));
        QVERIFY(westEast);
        QCOMPARE(westEast->connectionCount(), 1);
        QCOMPARE(westEast->crossWalkCount(), 1);
        QVERIFY(alone.findObject(j.westGroup->id()));
        QVERIFY(alone.findObject(j.connectionDetector->id()));
        QVERIFY(alone.findObject(j.stop->id()));
        QVERIFY(!alone.isChanged());
    }

    void granuleFileErrors()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        const QString fileName =
            QDir::temp().filePath(QStringLiteral("kavrela-missing-dir-%1/granule.xml")
                                      .arg(QCoreApplication::applicationPid()));
        const bool changed = net.isChanged();
        QVERIFY(!net.saveGranules(fileName, {j.granule}, false));
        QVERIFY(
            net.errorString().startsWith(QStringLiteral("Error saving file %1: ").arg(fileName)));
        QVERIFY(!QFile::exists(fileName));
        // The next save starts with an empty error text; the partial writer
        // leaves the changed flag alone.
        QTemporaryDir dir;
        QVERIFY(net.saveGranules(dir.filePath(QStringLiteral("g.xml")), {j.granule}, false));
        QVERIFY(net.errorString().isEmpty());
        QCOMPARE(net.isChanged(), changed);
    }
};

KAV_TEST(TestGranuleObjects)
#include "tst_granuleobjects.moc"
