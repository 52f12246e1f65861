// Traffic states: turn percentages, input flows, links and the element.
#include "testregistry.h"

#include "demandfixtures.h"

using namespace Kavrela;
using namespace DemandTest;

namespace {

// Checks a traffic state, which holds turn percentages for pairs of edges and input flows for
// zones, together with the element it is read from and written to. The helpers put zones and
// states into a network, and the zone helper links its edges as sources because the input flow of
// an edge comes from a zone's flow and that edge's part of it. Many tests watch the back links: an
// edge or zone should list the state while an entry uses it, with one exception for edges that
// turned into a removed one. Reading replaces the contents but keeps start time and duration,
// whereas clear() resets those too.
Taz *addZone(Network *net, const QList<Edge *> &sources)
{
    auto *zone = new Taz(net);
    net->addItem(zone, 0);
    for (Edge *edge : sources)
        zone->addEdge(edge, 10, true);
    return zone;
}

TrafficState *addState(Network *net)
{
    auto *state = new TrafficState(net);
    net->addItem(state, 0);
    return state;
}

// Looks from the object's side, so it shows whether the state has registered with an edge or zone,
// not merely whether it has an entry for it.
bool linked(NetObject *obj, TrafficState *state)
{
    return obj->linkedObjects().contains(state);
}

QString splitText(const TurnPercentage &split)
{
    return split.toString();
}

} // namespace

class TestTrafficState : public QObject
{
    Q_OBJECT
private slots:
    void turnPercentageValue()
    {
        const TurnPercentage split;
        QCOMPARE(splitText(split), QString("1,9,70,20"));
        // The four numbers share one 32-bit value, the first in the lowest byte: 0x01 is 1, 0x09
        // is 9, 0x46 is 70 and 0x14 is 20.
        QCOMPARE(split.value, 0x14460901u);
        // The third number is the one for going straight on.
        QCOMPARE(split.percent[Connection::straight], quint8(70));
        QVERIFY(TurnPercentage(1, 9, 70, 20) == split);
        // Both splits add up to 100 and agree in the last two numbers, so the comparison has to
        // look at the single shares and not at the sum.
        QVERIFY(TurnPercentage(2, 8, 70, 20) != split);
    }

    // The word error in the split column marks text that must be refused, and an empty last column
    // means that the attribute must not be written at all.
    void defaultSplitText_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("split");
        QTest::addColumn<QString>("written");
        QTest::newRow("absent") << ""
                                << "1,9,70,20"
                                << "";
        QTest::newRow("four numbers") << "5,10,60,25"
                                      << "5,10,60,25"
                                      << "5,10,60,25";
        // A split equal to the default is left out on writing, so a file that spells it out loses
        // the attribute when saved again.
        QTest::newRow("the default numbers") << "1,9,70,20"
                                             << "1,9,70,20"
                                             << "";
        // Empty parts are dropped before the numbers are counted, so this text still has the four
        // it needs.
        QTest::newRow("empty part dropped") << "5,,10,60,25"
                                            << "5,10,60,25"
                                            << "5,10,60,25";
        // Each number is cut to eight bits without an error: 300 - 256 = 44. Text that is no
        // number becomes 0, and the sum is not checked.
        QTest::newRow("low eight bits, not a number as 0") << "300,x,60,25"
                                                           << "44,0,60,25"
                                                           << "44,0,60,25";
        QTest::newRow("three numbers") << "5,10,60"
                                       << "error"
                                       << "";
        QTest::newRow("five numbers") << "1,2,3,4,5"
                                      << "error"
                                      << "";
    }

    void defaultSplitText()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, split);
        QFETCH(QString, written);
        Network net;
        const QString element =
            attribute.isEmpty()
                ? QStringLiteral("<TrafficState id=\"7\"/>")
                : QStringLiteral("<TrafficState id=\"7\" def_tlsr=\"%1\"/>").arg(attribute);
        TrafficState state;
        // A split other than the default is set first, so the row without the attribute proves
        // that reading resets it and does not just leave it alone.
        state.setDefaultTurnPercentage(TurnPercentage(0, 0, 50, 50));
        const QString error = reloadElement(&state, &net, element.toUtf8());
        if (split == "error") {
            // The refusal is reported at the TrafficState element itself, since the attribute
            // belongs to it.
            QCOMPARE(error, positionPrefix("<Network>" + element, "TrafficState") +
                                "'def_tlsr' attribute is invalid");
            return;
        }
        QCOMPARE(error, QString());
        QCOMPARE(splitText(state.defaultTurnPercentage()), split);
        const QString text = elementText(&state);
        if (written.isEmpty())
            QVERIFY(!text.contains("def_tlsr"));
        else
            QVERIFY(text.contains(QStringLiteral("def_tlsr=\"%1\"").arg(written)));
    }

    // Values from 0 to 100 are stored, and a missing value counts as 0. Values outside are skipped
    // without an error, while an unknown edge or zone stops the reading. The error column holds
    // the element name and the message, parted by a bar.
    void cells_data()
    {
        QTest::addColumn<QString>("child");
        QTest::addColumn<int>("percent"); // -1: no entry; -2: reading error
        QTest::addColumn<QString>("error");
        QTest::newRow("within range") << "<Cell from=\"A\" to=\"B\" value=\"30\"/>" << 30 << "";
        QTest::newRow("0") << "<Cell from=\"A\" to=\"B\" value=\"0\"/>" << 0 << "";
        QTest::newRow("no value") << "<Cell from=\"A\" to=\"B\"/>" << 0 << "";
        QTest::newRow("100") << "<Cell from=\"A\" to=\"B\" value=\"100\"/>" << 100 << "";
        QTest::newRow("101 skipped") << "<Cell from=\"A\" to=\"B\" value=\"101\"/>" << -1 << "";
        QTest::newRow("-1 skipped") << "<Cell from=\"A\" to=\"B\" value=\"-1\"/>" << -1 << "";
        // Cells are found inside other elements too, not just directly below the state.
        QTest::newRow("nested in another element")
            << "<Group><Cell from=\"A\" to=\"B\" value=\"40\"/></Group>" << 40 << "";
        QTest::newRow("missing from edge") << "<Cell from=\"77\" to=\"B\" value=\"30\"/>" << -2
                                           << "Cell|Invalid 'from' edge '77' in traffic state";
        // A missing 'to' attribute fails at the edge look-up, so its message differs from the one
        // for an id that is no number.
        QTest::newRow("missing to edge") << "<Cell from=\"A\" value=\"30\"/>" << -2
                                         << "Cell|Invalid 'to' edge '' in traffic state";
        QTest::newRow("from edge not a number")
            << "<Cell from=\"a\" to=\"B\"/>" << -2 << "Cell|'from' attribute is invalid";
        QTest::newRow("missing zone")
            << "<Flow taz=\"77\" value=\"30\"/>" << -2 << "Flow|Invalid taz '77' in traffic state";
    }

    void cells()
    {
        QFETCH(QString, child);
        QFETCH(int, percent);
        QFETCH(QString, error);
        Network net;
        Chain chain = buildChain(&net, 2);
        Edge *a = chain.edges.at(0);
        Edge *b = chain.edges.at(1);
        // The quotes are part of the search text, so only a whole attribute value is replaced. The
        // lower-case a of one row stays as it is and provokes the error for an id that is no
        // number.
        child.replace("\"A\"", QStringLiteral("\"%1\"").arg(a->id()));
        child.replace("\"B\"", QStringLiteral("\"%1\"").arg(b->id()));
        const QString element = "<TrafficState id=\"7\">" + child + "</TrafficState>";
        TrafficState state;
        const QString result = reloadElement(&state, &net, element.toUtf8());
        if (percent == -2) {
            // The first part names the element where the error must be reported, the second is the
            // message after the position prefix.
            const QStringList parts = error.split('|');
            QCOMPARE(result, positionPrefix("<Network>" + element, parts.at(0)) + parts.at(1));
            return;
        }
        QCOMPARE(result, QString());
        // The fallback of -1 lies outside the stored range, so it tells a missing entry apart from
        // a stored 0.
        QCOMPARE(state.turnPercentage(a, b, -1), percent);
        QCOMPARE(state.turnsData().size(), percent >= 0 ? 1 : 0);
        // A skipped cell must leave no back link on either edge; otherwise the edges would point
        // to a state that does not use them.
        QCOMPARE(linked(a, &state), percent >= 0);
        QCOMPARE(linked(b, &state), percent >= 0);
    }

    void turnPercentages()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Edge *a = chain.edges.at(0);
        Edge *b = chain.edges.at(1);
        Edge *c = chain.edges.at(2);
        TrafficState *state = addState(&net);
        state->setTurnPercentage(a, b, 30);
        state->setTurnPercentage(a, c, 20);
        // Setting a pair again replaces its percentage without adding an entry. The 101 and the
        // null edge after it are ignored, which leaves two entries from five calls.
        state->setTurnPercentage(a, b, 60);
        state->setTurnPercentage(b, c, 101);
        state->setTurnPercentage(nullptr, c, 10);
        QCOMPARE(state->turnsData().size(), 2);
        QCOMPARE(state->turnPercentage(a, b, 5), 60);
        // The refused 101 left no entry for this pair, so the caller's fallback of 5 comes back.
        QCOMPARE(state->turnPercentage(b, c, 5), 5);
        // The pair set twice is still the first entry: an update does not move it to the end.
        QCOMPARE(state->turnsData().constBegin().key(), qMakePair(a, b));
        QCOMPARE(QString(elementText(state)).count("<Cell "), 2);
    }

    // Turn records stand for their pair of edges: the state's percentage
    // when it has one, else the record's share; a record's share is stored
    // as it is.
    void turnPercentagesOfTurnRecords()
    {
        Network net;
        const Grid grid = buildGrid(&net, 3);
        Edge *in = grid.edge(grid.node(0, 1), grid.node(1, 1));
        QList<Edge::Connection *> records = in->connections();
        QCOMPARE(records.size(), 3);
        // This gives the records their shares from the default split. Without a share above 0, the
        // fallback check below would prove little.
        Edge::Connection::makeFlow(records, TurnPercentage());
        TrafficState *state = addState(&net);
        Edge::Connection *first = records.at(0);
        Edge::Connection *second = records.at(1);
        QVERIFY(first->flowPercent() > 0);
        QCOMPARE(state->turnPercentage(first), first->flowPercent());
        // A null record gives 0, not a fallback passed by the caller as in the look-up by two
        // edges.
        QCOMPARE(state->turnPercentage(static_cast<Edge::Connection *>(nullptr)), 0);
        // Once the state has its own percentage for the pair, that wins over the record's share,
        // which itself stays unchanged.
        state->setTurnPercentage(in, first->to(), 15);
        QCOMPARE(state->turnPercentage(first), 15);
        // Passing a record stores its share under its pair of edges, so the value can then be read
        // without the record.
        state->setTurnPercentage(second);
        QCOMPARE(state->turnPercentage(in, second->to(), -1), second->flowPercent());
        QCOMPARE(state->turnsData().size(), 2);
        QVERIFY(linked(in, state));
        QVERIFY(linked(second->to(), state));
        state->setTurnPercentage(static_cast<Edge::Connection *>(nullptr));
        // A record that leads to no edge has no complete pair, so it is ignored just like a null
        // record.
        Edge::Connection dangling(in, nullptr);
        state->setTurnPercentage(&dangling);
        QCOMPARE(state->turnsData().size(), 2);
        // The list from connections() belongs to the caller, so the records are deleted here; the
        // state's entries are keyed by edges and do not need them.
        qDeleteAll(records);
    }

    void removingAnEdge()
    {
        Network net;
        const Grid grid = buildGrid(&net, 3);
        // Turns e -> x, e -> y, w -> e and x -> z.
        Edge *e = grid.edges.at(0);
        Edge *x = grid.edges.at(1);
        Edge *y = grid.edges.at(2);
        Edge *w = grid.edges.at(3);
        Edge *z = grid.edges.at(4);
        TrafficState *state = addState(&net);
        state->setTurnPercentage(e, x, 50);
        state->setTurnPercentage(e, y, 50);
        state->setTurnPercentage(w, e, 10);
        state->setTurnPercentage(x, z, 10);
        // Removing e takes the three turns that start or end at it and leaves x -> z. So y, used
        // by no other turn, loses its back link, while x and z keep theirs through the turn that
        // remains.
        state->removeEdge(e);
        QCOMPARE(state->turnsData().size(), 1);
        QCOMPARE(state->turnPercentage(x, z, -1), 10);
        QVERIFY(!linked(e, state));
        QVERIFY(!linked(y, state));
        QVERIFY(linked(x, state));
        QVERIFY(linked(z, state));
        // The edge that turned into the removed one stays linked.
        QVERIFY(linked(w, state));

        // A destroyed edge goes the same way.
        delete x;
        // Destroying x erases the last turn, and z is then unlinked because nothing uses it any
        // more.
        QVERIFY(state->turnsData().isEmpty());
        QVERIFY(!linked(z, state));
    }

    void inputFlows()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Edge *e = chain.edges.at(0);
        Edge *f = chain.edges.at(1);
        // Zone a has two sources and gives each a part of 50, while b gives its only source 100.
        // Edge e belongs to both, which makes the order of the zones matter.
        Taz *a = addZone(&net, {e, f});
        Taz *b = addZone(&net, {e});
        TrafficState *state = addState(&net);
        state->setInputFlow(a, 600);
        state->setInputFlow(b, 100);
        QCOMPARE(state->tazList(), (QList<Taz *>{a, b}));
        // Flow 600 times part 50 / 100 gives 300. The 100 that b would send to e is not added on
        // top.
        QCOMPARE(state->inputFlow(e), 300);
        QCOMPARE(state->inputFlow(f), 300);
        QCOMPARE(state->inputFlow(chain.edges.at(2)), 0);
        // inputFlow() takes an edge or a zone, so a bare null would be ambiguous; the cast picks
        // the edge form, which answers 0.
        QCOMPARE(state->inputFlow(static_cast<Edge *>(nullptr)), 0);
        QVERIFY(linked(a, state));

        // The first zone in the table decides.
        state->setInputFlow(a, 0);
        QCOMPARE(state->tazList(), QList<Taz *>{b});
        QVERIFY(!linked(a, state));
        // Set anew, zone a goes to the end of the list. Now b comes first and e gets b's 100
        // instead of 300.
        state->setInputFlow(a, 600);
        QCOMPARE(state->tazList(), (QList<Taz *>{b, a}));
        QCOMPARE(state->inputFlow(e), 100);
        // Changing a flow that is already there keeps the zone's place, unlike removing and
        // setting it again.
        state->setInputFlow(b, 250);
        QCOMPARE(state->inputFlow(b), 250);
        QCOMPARE(state->tazList(), (QList<Taz *>{b, a}));

        // A destroyed zone drops out.
        delete b;
        QCOMPARE(state->tazList(), QList<Taz *>{a});
        // With b gone, a is the first zone again that links e, and its 300 returns.
        QCOMPARE(state->inputFlow(e), 300);
    }

    void clearing()
    {
        Network net;
        Chain chain = buildChain(&net, 2);
        Taz *zone = addZone(&net, {chain.edges.at(0)});
        TrafficState *state = addState(&net);
        state->setObjectName("morning");
        // Each setting is moved away from its default first, so that the checks after clear() can
        // tell a reset value from one never touched.
        state->setVehicleType(Lane::vcBus);
        state->setDefaultTurnPercentage(TurnPercentage(0, 10, 80, 10));
        state->setStartTime(QTime(7, 30));
        state->setDuration(1800);
        state->setInputFlow(zone, 400);
        state->setTurnPercentage(chain.edges.at(0), chain.edges.at(1), 40);
        state->clear();
        QCOMPARE(state->objectName(), QString());
        QCOMPARE(state->vehicleType(), Lane::vcPrivate);
        QVERIFY(state->defaultTurnPercentage() == TurnPercentage());
        QVERIFY(state->startTime().isNull());
        // The defaults are a duration of 3600 and a null start time, the same values a state has
        // when read into a new object.
        QCOMPARE(state->duration(), 3600);
        QVERIFY(state->turnsData().isEmpty());
        QVERIFY(state->tazList().isEmpty());
        // Emptying the tables is not enough: zone and edges must also forget the state, or they
        // would keep listing one that no longer uses them.
        QVERIFY(!linked(zone, state));
        QVERIFY(!linked(chain.edges.at(0), state));
        QVERIFY(!linked(chain.edges.at(1), state));
    }

    void element()
    {
        Network net;
        Chain chain = buildChain(&net, 2);
        Taz *zone = addZone(&net, {chain.edges.at(0)});
        TrafficState *state = addState(&net);
        state->setObjectName("evening");
        state->setVehicleType(Lane::vcBus);
        state->setDefaultTurnPercentage(TurnPercentage(5, 10, 60, 25));
        state->setStartTime(QTime(17, 0));
        state->setDuration(900);
        state->setTurnPercentage(chain.edges.at(0), chain.edges.at(1), 30);
        state->setInputFlow(zone, 600);
        // Cells come before flows, and the vehicle type is written as its number, 256 for vcBus.
        // Start time and duration are set above but do not appear.
        const QString expected =
            QStringLiteral("<TrafficState name=\"evening\" id=\"%1\" veh_type=\"256\" "
                           "def_tlsr=\"5,10,60,25\"><Cell from=\"%2\" to=\"%3\" value=\"30\"/>"
                           "<Flow taz=\"%4\" value=\"600\"/></TrafficState>")
                .arg(state->id())
                .arg(chain.edges.at(0)->id())
                .arg(chain.edges.at(1)->id())
                .arg(zone->id());
        QCOMPARE(QString(elementText(state)), expected);
        QCOMPARE(QString(elementText(state, true)), expected);

        QXmlStreamReader reader("<Network>" + expected.toUtf8() + "</Network>");
        startAtFirstChild(reader);
        // The state gets the network as its parent as well as this scoped pointer. The pointer is
        // declared after the network and is destroyed first, which takes the state out of the
        // network's children before those are deleted.
        QScopedPointer<NetObject> read(TrafficState::fromStream(reader, &net, false));
        auto *copy = qobject_cast<TrafficState *>(read.data());
        QVERIFY(copy);
        QCOMPARE(copy->parent(), &net);
        QCOMPARE(QString(elementText(copy)), expected);
        // These are defaults, not the 17:00 and 900 of the original state, because the element
        // carries neither.
        QVERIFY(copy->startTime().isNull());
        QCOMPARE(copy->duration(), 3600);
        QVERIFY(copy->isNew());

        // Start time and duration are not in the element: a reload keeps them.
        QCOMPARE(reloadElement(state, &net, expected.toUtf8()), QString());
        QCOMPARE(state->startTime(), QTime(17, 0));
        QCOMPARE(state->duration(), 900);
    }

    void textAndOtherElements()
    {
        Network net;
        TrafficState state;
        const QByteArray text = "<TrafficState id=\"7\"><Note a=\"1\">inner</Note>"
                                "<![CDATA[state note]]></TrafficState>";
        QCOMPARE(reloadElement(&state, &net, text), QString());
        // Character data directly in the state becomes its extended text, while the text inside
        // Note stays with that child.
        QCOMPARE(state.extended(), QString("state note"));
        // Other elements are custom children, written back as they came.
        QCOMPARE(state.children().size(), 1);
        // The written text gains a veh_type of 0 and an id of 0 on the custom child, neither of
        // which was in the source, so the first save is not byte for byte what was read.
        QCOMPARE(QString(elementText(&state)),
                 QString("<TrafficState id=\"7\" veh_type=\"0\"><Note id=\"0\" a=\"1\">inner</Note>"
                         "<![CDATA[state note]]></TrafficState>"));
    }

    void reloadInPlaceGivesAFreshState()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Taz *zone = addZone(&net, {chain.edges.at(0)});
        // The text repeats one turn of the busy state with another percentage and leaves out the
        // other turn and the zone, so replacing, dropping and unlinking are all covered.
        const QByteArray bare = QStringLiteral("<TrafficState id=\"7\" veh_type=\"1\">"
                                               "<Cell from=\"%1\" to=\"%2\" value=\"40\"/>"
                                               "</TrafficState>")
                                    .arg(chain.edges.at(1)->id())
                                    .arg(chain.edges.at(2)->id())
                                    .toUtf8();
        TrafficState fresh;
        QCOMPARE(reloadElement(&fresh, &net, bare), QString());

        TrafficState *state = addState(&net);
        state->setObjectName("busy");
        state->setDefaultTurnPercentage(TurnPercentage(0, 0, 50, 50));
        state->setTurnPercentage(chain.edges.at(0), chain.edges.at(1), 10);
        state->setTurnPercentage(chain.edges.at(1), chain.edges.at(2), 90);
        state->setInputFlow(zone, 500);
        state->setProperty("colour", "red");
        state->setExtended("note");
        (new CustomObject(state))->setObjectName("Extra");
        QCOMPARE(reloadElement(state, &net, bare), QString());
        QCOMPARE(state->objectName(), QString());
        QVERIFY(state->defaultTurnPercentage() == TurnPercentage());
        QCOMPARE(state->turnsData().size(), 1);
        // The 40 from the text must replace the 90 set before; a merge would also have kept the
        // turn from the first edge.
        QCOMPARE(state->turnPercentage(chain.edges.at(1), chain.edges.at(2), -1), 40);
        QVERIFY(state->tazList().isEmpty());
        QVERIFY(!linked(zone, state));
        // Edge 0 was used only by the dropped turn, so its back link has to go with it.
        QVERIFY(!linked(chain.edges.at(0), state));
        QVERIFY(state->children().isEmpty());
        QCOMPARE(state->dynamicPropertyNames(), fresh.dynamicPropertyNames());
        // Equal text and equal dynamic properties show that nothing of the earlier contents
        // survives in what would be saved.
        QCOMPARE(elementText(state), elementText(&fresh));
    }

    void identity()
    {
        TrafficState state;
        QCOMPARE(TrafficState::tag(), QString("TrafficState"));
        QCOMPARE(state.jsonTag(), QString("traffic_state"));
        QCOMPARE(state.property("className").toString(), QString("State of traffic"));
        // The type table is addressed by position, so these two checks also fix the order of the
        // matrix and state entries.
        QVERIFY(netObjectTypes[13].fromStream == &TrafficState::fromStream);
        QVERIFY(netObjectTypes[12].fromStream == &OdMatrix::fromStream);
    }
};

// The moc output included below needs the complete class, so it stays at the end.
KAV_TEST(TestTrafficState)
#include "tst_trafficstate.moc"
