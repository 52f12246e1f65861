// Traffic assignment zones: links to edges, the spreading of flow parts,
// clamped link distances, cascades and the element.
#include "testregistry.h"

#include "demandfixtures.h"

#include <QSignalSpy>
#include <QtNumeric>

using namespace Kavrela;
using namespace DemandTest;

// Checks how a traffic assignment zone keeps its links to edges, through networks built afresh in
// each test. Most tests link edges as sources or sinks, then read back flow parts, link distances,
// back links on the edges or the written element. Flow parts are spread separately over sources
// and sinks until one is set explicitly, and distances are clamped lazily, on a look-up after an
// edge has changed. Losing the last edge deletes the zone only when deferred deletes run, so those
// tests run them by hand. The metatype declaration lets lists of flow parts travel through the
// QTest data columns.
Q_DECLARE_METATYPE(QList<int>)

namespace {

Taz *addZone(Network *net, const QPointF &pos = QPointF(0, 0))
{
    auto *zone = new Taz(net);
    zone->setPos(pos);
    net->addItem(zone, 0);
    return zone;
}

// Reads the parts in the order of zone->edges(), so a comparison with a list checks the link order
// as well as the values.
QList<int> flowParts(Taz *zone)
{
    QList<int> parts;
    for (Edge *edge : zone->edges())
        parts.append(zone->flowPart(edge));
    return parts;
}

} // namespace

class TestTaz : public QObject
{
    Q_OBJECT
private slots:
    // Each direction shares out 100 in whole numbers, and its first link takes the remainder. With
    // seven sources 100 / 7 gives 14 each, 98 in all, so the first gets 14 + 2 = 16.
    void spreading_data()
    {
        // Links made in order: S source, K sink, -n removes the n-th link
        // made; the flow parts of the remaining links in link order.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("parts");
        QTest::newRow("one source") << QStringList{"S"} << QList<int>{100};
        QTest::newRow("two sources") << QStringList{"S", "S"} << QList<int>{50, 50};
        QTest::newRow("three sources") << QStringList{"S", "S", "S"} << QList<int>{34, 33, 33};
        // Sinks and sources are counted apart even when mixed: the three sinks at places 0, 2 and
        // 3 get 34, 33, 33, while the two sources at places 1 and 4 get 50 each.
        QTest::newRow("sinks apart from sources")
            << QStringList{"K", "S", "K", "K", "S"} << QList<int>{34, 50, 33, 33, 50};
        QTest::newRow("seven sources") << QStringList{"S", "S", "S", "S", "S", "S", "S"}
                                       << QList<int>{16, 14, 14, 14, 14, 14, 14};
        QTest::newRow("spread again after a removal")
            << QStringList{"S", "S", "S", "-0"} << QList<int>{50, 50};
        // Step -1 removes the first source, which held 34. The two sources left are spread anew to
        // 50 each, and the lone sink keeps 100.
        QTest::newRow("remainder follows the first source")
            << QStringList{"K", "S", "S", "S", "-1"} << QList<int>{100, 50, 50};
    }

    void spreading()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, parts);
        Network net;
        const Grid grid = buildGrid(&net, 3);
        Taz *zone = addZone(&net);
        QList<Edge *> made;
        for (const QString &step : steps) {
            if (step.startsWith('-')) {
                // The number indexes the edges ever made, not the links still present. Since made
                // never shrinks, earlier removals don't shift the numbering.
                zone->removeEdge(made.at(step.mid(1).toInt()));
                continue;
            }
            // The count of edges made so far picks the next grid edge, so no step links an edge
            // used before, not even a removed one.
            Edge *edge = grid.edges.at(made.size());
            made.append(edge);
            zone->addEdge(edge, 10, step == "S");
        }
        QCOMPARE(flowParts(zone), parts);
        int sources = 0;
        int sinks = 0;
        for (Edge *edge : zone->sourceEdges())
            sources += zone->flowPart(edge);
        for (Edge *edge : zone->sinkEdges())
            sinks += zone->flowPart(edge);
        // A direction that has links must add up to exactly 100, which fails if the rounding
        // remainder is lost. A direction without links sums to 0.
        QCOMPARE(sources, zone->hasSourceEdges() ? 100 : 0);
        QCOMPARE(sinks, zone->hasSinkEdges() ? 100 : 0);
        // A link is either source or sink, so the two lists together must account for the whole
        // link list without overlap.
        QCOMPARE(zone->sourceEdges().size() + zone->sinkEdges().size(), zone->edges().size());
    }

    void explicitFlowPartsStopTheSpreading()
    {
        Network net;
        const Grid grid = buildGrid(&net, 3);
        Taz *zone = addZone(&net);
        zone->addEdge(grid.edges.at(0), 10, true);
        zone->addEdge(grid.edges.at(1), 10, true);
        // Setting a part for an edge without a link must neither create one nor switch the zone to
        // explicit parts. The two sources therefore still read 50 and 50 afterwards.
        zone->setFlowPart(grid.edges.at(5), 40); // not linked: nothing
        QCOMPARE(flowParts(zone), (QList<int>{50, 50}));
        zone->setFlowPart(grid.edges.at(0), 70);
        // After the explicit 70 the zone no longer spreads: the other source keeps its 50 and the
        // newly linked edge starts at 0.
        zone->addEdge(grid.edges.at(2), 10, true);
        QCOMPARE(flowParts(zone), (QList<int>{70, 50, 0}));
        // The 50 of the removed link is not handed to the others, so the parts of the sources may
        // then sum to less than 100, here 70.
        zone->removeEdge(grid.edges.at(1));
        QCOMPARE(flowParts(zone), (QList<int>{70, 0}));
        // The flow_part attribute appears once parts are explicit; a zone that still spreads
        // writes its links without it.
        QVERIFY(QString(elementText(zone)).contains("flow_part=\"70\""));
    }

    void addingALinkedEdgeAgain()
    {
        Network net;
        const Grid grid = buildGrid(&net, 3);
        Taz *zone = addZone(&net);
        zone->addEdge(grid.edges.at(0), 10, true);
        zone->addEdge(grid.edges.at(1), 10, true);
        // Linking the same edge again overwrites its record in place with the new distance and
        // direction. Its part drops to 0, the other source stays at 50, and no second entry or
        // second back link arises.
        zone->addEdge(grid.edges.at(0), 60, false);
        QCOMPARE(flowParts(zone), (QList<int>{0, 50}));
        QCOMPARE(zone->edges(), (QList<Edge *>{grid.edges.at(0), grid.edges.at(1)}));
        Taz::EdgeData *data = zone->edgeData(grid.edges.at(0));
        QVERIFY(data && !data->source);
        QCOMPARE(data->linkDist, 60.0);
        // An edge that is not linked yields a null record, so callers have to check the result
        // before using it.
        QCOMPARE(zone->edgeData(grid.edges.at(7)), nullptr);
        QCOMPARE(grid.edges.at(0)->linkedObjects().count(zone), 1);
    }

    // The edge is 100 long. A source distance is held between 1 and 49, one short of the middle,
    // and a sink distance between 51 and 99. So a source at 70 becomes 49 and a sink at 30 becomes
    // 51.
    void clamping_data()
    {
        QTest::addColumn<bool>("source");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("clamped");
        QTest::newRow("source beyond the middle") << true << 70.0 << 49.0;
        QTest::newRow("source at the middle less one") << true << 49.0 << 49.0;
        QTest::newRow("source at the start") << true << 0.5 << 1.0;
        QTest::newRow("source inside") << true << 20.0 << 20.0;
        QTest::newRow("sink before the middle") << false << 30.0 << 51.0;
        QTest::newRow("sink at the end") << false << 99.5 << 99.0;
        QTest::newRow("sink beyond the end") << false << 250.0 << 99.0;
        QTest::newRow("sink inside") << false << 80.0 << 80.0;
        // A distance that is not a number means none was given, and clamping must pass it through
        // instead of turning it into a bound.
        QTest::newRow("not a number") << true << qQNaN() << qQNaN();
    }

    void clamping()
    {
        QFETCH(bool, source);
        QFETCH(double, distance);
        QFETCH(double, clamped);
        Network net;
        Chain chain = buildChain(&net, 1);
        Edge *edge = chain.edges.at(0);
        QCOMPARE(edge->length(), 100.0);
        Taz *zone = addZone(&net);
        // Adding a link stores the distance as given, even out of range. With no change pending,
        // the look-ups that follow return the raw value.
        zone->addEdge(edge, distance, source);
        // Nothing is due yet.
        QCOMPARE(zone->changesFlags(), 0);
        // NaN is unequal even to itself, so the test compares whether both values are NaN and
        // compares the numbers only when there is one.
        QCOMPARE(qIsNaN(zone->edgeData(edge)->linkDist), qIsNaN(distance));
        if (!qIsNaN(distance))
            QCOMPARE(zone->edgeData(edge)->linkDist, distance);

        // The edge moves: the distances are clamped on the next look-up.
        chain.nodes.at(0)->setPos(QPointF(0, 0.0001));
        // The flag has to be read before edgeData(), because that look-up does the pending
        // clamping and clears it. The move is tiny, which keeps the length, and with it the
        // bounds, near enough to 100 for the tolerance of 1e-6.
        QCOMPARE(zone->changesFlags(), int(Taz::dfEdgeLinks));
        const double result = zone->edgeData(edge)->linkDist;
        QCOMPARE(zone->changesFlags(), 0);
        if (qIsNaN(clamped))
            QVERIFY(qIsNaN(result));
        else
            QVERIFY2(qAbs(result - clamped) < 1e-6, qPrintable(QString::number(result)));
    }

    void positionAndChanges()
    {
        Network net;
        Taz *zone = addZone(&net, QPointF(1, 2));
        // The spies are attached after the zone got its first position, so the signals of the
        // set-up are not counted.
        QSignalSpy moved(zone, SIGNAL(posChanged(QVariant)));
        QSignalSpy changes(zone, SIGNAL(changed(NetObject *, int)));
        zone->setPos(QPointF(1, 2));
        // Setting the position the zone already has must emit nothing.
        QCOMPARE(moved.size(), 0);
        zone->setPos(QPointF(5, 6));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.at(0).at(0).toPointF(), QPointF(5, 6));
        QCOMPARE(zone->pos(), QPointF(5, 6));
        QCOMPARE(zone->property("pos").toPointF(), QPointF(5, 6));
        QCOMPARE(changes.size(), 1);
        // A move announces dfEdges in its single changed() signal, yet leaves no flag pending on
        // the zone itself.
        QCOMPARE(changes.at(0).at(1).toInt(), int(Taz::dfEdges));
        QCOMPARE(zone->changesFlags(), 0);
        Chain chain = buildChain(&net, 1);
        zone->addEdge(chain.edges.at(0), 5, true);
        // Linking an edge adds exactly one more changed() signal to the one from the move.
        QCOMPARE(changes.size(), 2);
    }

    void lastEdgeGoneDeletesTheZoneLater()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Taz *zone = addZone(&net);
        zone->addEdge(chain.edges.at(0), 10, true);
        zone->addEdge(chain.edges.at(1), 10, false);
        QPointer<Taz> guard(zone);
        // Destroying an edge makes the zone drop its link as removeEdge() would. One link is left,
        // so the zone must outlive the deferred deletes that follow.
        delete chain.edges.at(0);
        QCOMPARE(zone->edges(), QList<Edge *>{chain.edges.at(1)});
        QCOMPARE(zone->flowPart(chain.edges.at(1)), 100);
        runDeferredDeletes();
        QVERIFY(guard);
        zone->removeEdge(chain.edges.at(1));
        QVERIFY(!chain.edges.at(1)->linkedObjects().contains(zone));
        // Removing the last link only schedules the deletion. The zone stays usable until deferred
        // deletes run, and then the QPointer turns null.
        QVERIFY(guard);
        runDeferredDeletes();
        QVERIFY(!guard);

        // Also an empty zone asked to remove an edge it does not link.
        Taz *empty = addZone(&net);
        guard = empty;
        // The deletion depends on the zone having no links after the call, not on whether the call
        // removed one.
        empty->removeEdge(chain.edges.at(2));
        runDeferredDeletes();
        QVERIFY(!guard);
    }

    void destroyedZoneLeavesItsEdges()
    {
        Network net;
        Chain chain = buildChain(&net, 2);
        Taz *zone = addZone(&net);
        zone->addEdge(chain.edges.at(0), 10, true);
        zone->addEdge(chain.edges.at(1), 10, false);
        // A zone needs its linked edges and also their end nodes. Two chained edges share the
        // middle node, hence three nodes and five objects in all.
        QCOMPARE(zone->neededToplevelObjects(),
                 (QSet<NetObject *>{chain.edges.at(0), chain.edges.at(1), chain.nodes.at(0),
                                    chain.nodes.at(1), chain.nodes.at(2)}));
        // The address is kept only to be searched for in the edges' lists; nothing is read through
        // it once the zone is deleted.
        const NetObject *gone = zone;
        delete zone;
        for (Edge *edge : chain.edges)
            QVERIFY(!edge->linkedObjects().contains(const_cast<NetObject *>(gone)));
    }

    void element()
    {
        Network net;
        Chain chain = buildChain(&net, 2);
        Taz *zone = addZone(&net, QPointF(12.345, -3));
        zone->setObjectName("north");
        zone->addEdge(chain.edges.at(1), 80.5, false);
        zone->addEdge(chain.edges.at(0), 20, true);
        // Links are written in link order, so the second chain edge comes first. Positions and
        // distances get two decimals, which turns 12.345 into 12.35. There is no flow_part, as the
        // parts are still spread.
        const QString expected =
            QStringLiteral("<Taz name=\"north\" id=\"%1\" pos=\"12.35,-3.00\">"
                           "<Edge id=\"%2\" link_dist=\"80.50\" source=\"false\"/>"
                           "<Edge id=\"%3\" link_dist=\"20.00\" source=\"true\"/></Taz>")
                .arg(zone->id())
                .arg(chain.edges.at(1)->id())
                .arg(chain.edges.at(0)->id());
        QCOMPARE(QString(elementText(zone)), expected);
        QCOMPARE(QString(elementText(zone, true)), expected);

        // Declared after the network, the copy is destroyed before it, while the edges it links to
        // still exist.
        Taz copy;
        QCOMPARE(reloadElement(&copy, &net, expected.toUtf8()), QString());
        QCOMPARE(copy.edges(), zone->edges());
        // Reading leaves the link distances due for clamping. Both lie within their bounds, so the
        // text written next is the same whether or not clamping has run.
        QCOMPARE(copy.changesFlags(), int(Taz::dfEdgeLinks));
        QCOMPARE(QString(elementText(&copy)), expected);
        QVERIFY(copy.isNew());

        // One explicit part makes the whole zone explicit: the sink, never set by hand, is now
        // written with the 100 it had from spreading.
        zone->setFlowPart(chain.edges.at(0), 60);
        QVERIFY(
            QString(elementText(zone))
                .contains(
                    QStringLiteral(
                        "<Edge id=\"%1\" link_dist=\"80.50\" source=\"false\" flow_part=\"100\"/>")
                        .arg(chain.edges.at(1)->id())));
        Taz explicitCopy;
        QCOMPARE(reloadElement(&explicitCopy, &net, elementText(zone)), QString());
        QCOMPARE(flowParts(&explicitCopy), (QList<int>{100, 60}));
        QCOMPARE(elementText(&explicitCopy), elementText(zone));
    }

    // A flow_part of 0 does not count as explicit. The first link is still spread, 100 alone and
    // 50 once the second joins; only then does the 100 of the second link take effect, which
    // leaves 50 and 100.
    void flowPartsReadBeforeTheFirstExplicitOne()
    {
        Network net;
        Chain chain = buildChain(&net, 2);
        Taz zone;
        const QByteArray text = QStringLiteral("<Taz id=\"5\" pos=\"0,0\">"
                                               "<Edge id=\"%1\" source=\"true\" flow_part=\"0\"/>"
                                               "<Edge id=\"%2\" source=\"true\" flow_part=\"100\"/>"
                                               "</Taz>")
                                    .arg(chain.edges.at(0)->id())
                                    .arg(chain.edges.at(1)->id())
                                    .toUtf8();
        QCOMPARE(reloadElement(&zone, &net, text), QString());
        QCOMPARE(flowParts(&zone), (QList<int>{50, 100}));
        // A link without link_dist reads as NaN, not as 0, so a missing distance stays distinct
        // from a real one.
        QVERIFY(qIsNaN(zone.edgeData(chain.edges.at(0))->linkDist));
    }

    // A link read without a distance keeps none through a save and a read,
    // in whole documents and in full-data ones; the other link keeps its own.
    void linkWithoutDistanceSavesAsRead_data()
    {
        QTest::addColumn<bool>("fullData");
        QTest::newRow("plain") << false;
        QTest::newRow("full data") << true;
    }
    void linkWithoutDistanceSavesAsRead()
    {
        QFETCH(bool, fullData);
        QByteArray text;
        QList<int> edgeIds;
        {
            // This network lives only in the inner block. Its text and edge ids outlast it, and
            // the zone is put in by replacing the closing tag.
            Network built;
            Chain chain = buildChain(&built, 2);
            edgeIds = ids(chain.edges);
            text = saveNetwork(built);
        }
        text.replace("</Network>", QStringLiteral("<Taz id=\"5\" pos=\"0,0\">"
                                                  "<Edge id=\"%1\" source=\"true\"/>"
                                                  "<Edge id=\"%2\" link_dist=\"60.00\" "
                                                  "source=\"false\"/></Taz></Network>")
                                       .arg(edgeIds.at(0))
                                       .arg(edgeIds.at(1))
                                       .toUtf8());
        Network net;
        QVERIFY2(loadNetwork(net, text), qPrintable(net.errorString()));
        const QByteArray saved = saveNetwork(net, fullData);
        QVERIFY2(!saved.isEmpty(), qPrintable(net.errorString()));
        // A NaN put through number formatting would show up as nan in the text. Its absence shows
        // that the attribute is left out instead.
        QVERIFY(!saved.contains("nan"));

        Network again;
        QVERIFY2(loadNetwork(again, saved), qPrintable(again.errorString()));
        auto *read = first<Taz>(again);
        QVERIFY(read);
        auto *withoutDistance = qobject_cast<Edge *>(again.findObject(edgeIds.at(0)));
        auto *withDistance = qobject_cast<Edge *>(again.findObject(edgeIds.at(1)));
        QVERIFY(qIsNaN(read->edgeData(withoutDistance)->linkDist));
        QCOMPARE(read->edgeData(withDistance)->linkDist, 60.0);
        // Saving what was read must give the same bytes, so repeated saves and reads cannot drift.
        QCOMPARE(saveNetwork(again, fullData), saved);
    }

    void readingErrors_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("error");
        // A missing position, a wrong number of coordinates and a coordinate that is no number all
        // give the same message, placed at the Taz element.
        QTest::newRow("no position") << "<Taz id=\"5\"/>"
                                     << "Taz"
                                     << "'pos' attribute not defined";
        QTest::newRow("three coordinates") << "<Taz id=\"5\" pos=\"1,2,3\"/>"
                                           << "Taz"
                                           << "'pos' attribute not defined";
        QTest::newRow("coordinate not a number") << "<Taz id=\"5\" pos=\"1,y\"/>"
                                                 << "Taz"
                                                 << "'pos' attribute not defined";
        // An id that is no number is refused as an attribute. A well formed id is refused only
        // when it is looked up, both when nothing has it and when it belongs to a node.
        QTest::newRow("edge id not a number") << "<Taz id=\"5\" pos=\"1,2\"><Edge id=\"e\"/></Taz>"
                                              << "Edge"
                                              << "'id' attribute is invalid";
        QTest::newRow("edge id of no edge") << "<Taz id=\"5\" pos=\"1,2\"><Edge id=\"77\"/></Taz>"
                                            << "Edge"
                                            << "Invalid edge '77' in TAZ";
        QTest::newRow("node id") << "<Taz id=\"5\" pos=\"1,2\"><Edge id=\"N0\"/></Taz>"
                                 << "Edge"
                                 << "Invalid edge 'N0' in TAZ";
    }

    void readingErrors()
    {
        QFETCH(QString, element);
        QFETCH(QString, position);
        QFETCH(QString, error);
        Network net;
        Chain chain = buildChain(&net, 1);
        const QString node = QString::number(chain.nodes.at(0)->id());
        // N0 stands for the id of a real node, known only once the chain is built. Element and
        // expected message must be filled in alike.
        element.replace("N0", node);
        error.replace("N0", node);
        Taz zone;
        QCOMPARE(reloadElement(&zone, &net, element.toUtf8()),
                 positionPrefix("<Network>" + element, position) + error);
    }

    void reloadInPlaceGivesAFreshZone()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        const QByteArray bare =
            QStringLiteral("<Taz id=\"5\" pos=\"7,8\">"
                           "<Edge id=\"%1\" link_dist=\"30.00\" source=\"true\"/>"
                           "<Edge id=\"%2\" link_dist=\"30.00\" source=\"true\"/>"
                           "</Taz>")
                .arg(chain.edges.at(2)->id())
                .arg(chain.edges.at(1)->id())
                .toUtf8();
        // A new zone read from the same text is the yardstick for the zone reloaded in place
        // further down.
        Taz fresh;
        QCOMPARE(reloadElement(&fresh, &net, bare), QString());

        Taz *zone = addZone(&net, QPointF(1, 1));
        zone->setObjectName("busy");
        zone->addEdge(chain.edges.at(0), 20, false);
        zone->addEdge(chain.edges.at(1), 20, false);
        // The explicit part matters for the check of 50 and 50 later: if the reload kept the
        // explicit state, the links read from the text would not be spread.
        zone->setFlowPart(chain.edges.at(1), 25);
        zone->setProperty("colour", "red");
        zone->setExtended("note");
        (new CustomObject(zone))->setObjectName("Extra");
        QCOMPARE(reloadElement(zone, &net, bare), QString());
        QCOMPARE(zone->objectName(), QString());
        QCOMPARE(zone->pos(), QPointF(7, 8));
        QCOMPARE(zone->edges(), (QList<Edge *>{chain.edges.at(2), chain.edges.at(1)}));
        QCOMPARE(flowParts(zone), (QList<int>{50, 50}));
        QVERIFY(!chain.edges.at(0)->linkedObjects().contains(zone));
        QVERIFY(zone->children().isEmpty());
        QCOMPARE(zone->dynamicPropertyNames(), fresh.dynamicPropertyNames());
        QCOMPARE(elementText(zone), elementText(&fresh));
        // Nothing was deleted later by the reload.
        QPointer<Taz> guard(zone);
        runDeferredDeletes();
        QVERIFY(guard);
    }

    void identity()
    {
        Taz zone;
        QCOMPARE(Taz::tag(), QString("Taz"));
        QCOMPARE(zone.jsonTag(), QString("taz"));
        QCOMPARE(zone.property("className").toString(), QString("Traffic assignment zone"));
        // The position in the type table is pinned here, so inserting a type before this one
        // breaks the test.
        QVERIFY(netObjectTypes[11].fromStream == &Taz::fromStream);
        QXmlStreamReader reader(
            QByteArrayLiteral("<Network><Taz id=\"3\" pos=\"1,2\"/></Network>"));
        startAtFirstChild(reader);
        // Read without a parent, the zone belongs to the caller, and the scoped pointer deletes
        // it.
        QScopedPointer<NetObject> read(Taz::fromStream(reader, nullptr, false));
        QVERIFY(read);
        QCOMPARE(read->parent(), nullptr);
        QCOMPARE(read->pos(), QPointF(1, 2));
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in a source file, and
// it has to come after the class.
KAV_TEST(TestTaz)
#include "tst_taz.moc"
