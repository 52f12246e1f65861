// The elements of the legacy road classes: what the writers put out with
// and without full data, what the readers take for absent values, and every
// reading error with its position.
#include "roadfixture.h"
#include "testregistry.h"

#include "messagelog.h"

#include <QPointer>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

using namespace RoadFixture;

namespace {

// Reads the element into obj; the thrown text, or a null string.
QString readInto(NetObject *obj, Kavrel *net, const QString &element)
{
    // The reader is already on the start tag when load() runs. Error columns in the tests
    // therefore count the characters up to the end of the tag being read.
    QXmlStreamReader reader;
    openElement(reader, element);
    try {
        obj->load(reader, net);
    } catch (const QString &error) {
        return error;
    }
    // Success is a null string, which callers test with isNull() or compare with QString().
    return QString();
}

// A network with two junctions joined by an edge with one lane each way,
// ids fixed: nodes 1 and 2, edge 3, lanes 4 (forward) and 5 (backward).
struct Fixture
{
    // The tests name these objects by number in the XML they feed to the readers, so changing an
    // id here means changing the element texts and expected errors too.
    Kavrel net;
    Node *a;
    Node *b;
    Edge *edge;

    Fixture()
    {
        a = addNode(net, 0, 0);
        b = addNode(net, 100, 0);
        // One lane each way gives lane(0) as the forward lane from a to b and lane(1) as the
        // backward one. The ids below rely on that order.
        edge = addEdge(net, a, b, 1, 1);
        renumber(a, 1);
        renumber(b, 2);
        renumber(edge, 3);
        renumber(edge->lane(0), 4);
        renumber(edge->lane(1), 5);
    }

    // Gives a registered object another id through its own element.
    void renumber(NetObject *obj, int id)
    {
        // The id travels in the attribute list alone; the reader is given no data. Registering the
        // object again under the same number is what lets references such as from="1" be resolved.
        QXmlStreamAttributes attributes;
        attributes.append(QStringLiteral("id"), QString::number(id));
        QXmlStreamReader reader;
        obj->loadUnknownAttributes(reader, attributes, QStringList());
        net.addItem(obj, id);
    }
};

} // namespace

// Most tests work on the Fixture network: written() gives an object's element, and readInto() or a
// class's fromStream() reads one. Expected texts are compared literally, so attribute order and
// number of decimals are part of what is checked.
class TestLegacyElements : public QObject
{
    Q_OBJECT

private slots:
    void nodeWriter();
    void nodeReaderErrors_data();
    void nodeReaderErrors();
    void nodeUnknownTypeRoundTrip();
    void edgeWriterAndReader();
    void edgeReaderErrors_data();
    void edgeReaderErrors();
    void laneWriter();
    void laneReaderDefaults_data();
    void laneReaderDefaults();
    void tinyValuesReadBack_data();
    void tinyValuesReadBack();
    void splitWriter();
    void splitReader();
    void stoplineElements_data();
    void stoplineElements();
    void connectionWriter();
    void connectionReader_data();
    void connectionReader();
    void connectionWithoutLineNotWritten();
};

void TestLegacyElements::nodeWriter()
{
    Fixture f;
    f.a->setObjectName(QStringLiteral("A"));
    f.a->setProperty("colour", QStringLiteral("red"));
    // The position is expected as x, a comma and y, each with eight decimals.
    const QString pos = QStringLiteral("%1,%2").arg(f.a->pos().x(), 0, 'f', 8).arg(f.a->pos().y(), 0, 'f', 8);
    // A dynamic property the class does not know is written as an ordinary attribute, here between
    // the id and the position.
    QCOMPARE(written(f.a, false),
             QStringLiteral("<Node name=\"A\" id=\"1\" colour=\"red\" pos=\"%1\" type=\"Junction\"/>").arg(pos));
    // The shape of a junction is written with full data, while a dead end has none to write even
    // then.
    QVERIFY(written(f.a, true).contains(QStringLiteral(" shape=\"")));
    f.a->setType(Node::DeadEnd);
    QVERIFY(!written(f.a, true).contains(QStringLiteral(" shape=\"")));
    f.a->setType(Node::Controlled);
    // A custom shape cannot be derived again from the network, so it is written without full data
    // as well.
    f.a->setCustomShape(GeoShape(QVector<QPointF>{at(0, 0), at(1, 0), at(1, 1)}));
    QVERIFY(written(f.a, false).contains(QStringLiteral("type=\"Controlled\" shape=\"")));
}

void TestLegacyElements::nodeReaderErrors_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("error");
    // The column is the reader's position after the tag: this element is 30 characters long, hence
    // column 30. An empty position counts as a missing one, while a malformed one gets a different
    // message.
    QTest::newRow("no pos") << "<Node id=\"9\" type=\"Junction\"/>"
                            << "Node (row 1, column 30): 'pos' attribute not defined";
    QTest::newRow("empty pos") << "<Node pos=\"\"/>" << "Node (row 1, column 14): 'pos' attribute not defined";
    QTest::newRow("three parts") << "<Node pos=\"1,2,3\"/>"
                                 << "Node (row 1, column 19): 'pos' attribute is invalid";
    QTest::newRow("letters") << "<Node pos=\"a,2\"/>" << "Node (row 1, column 17): 'pos' attribute is invalid";
    QTest::newRow("valid") << "<Node pos=\"30.5,50.4\"/>" << QString();
}

void TestLegacyElements::nodeReaderErrors()
{
    QFETCH(QString, element);
    QFETCH(QString, error);
    Kavrel net;
    Node node;
    QCOMPARE(readInto(&node, &net, element), error);
    // The valid row has no type attribute, so it also shows that a node without one is read as a
    // dead end.
    if (error.isNull()) {
        QCOMPARE(node.type(), Node::DeadEnd);
        QCOMPARE(node.pos(), QPointF(30.5, 50.4));
    }
}

void TestLegacyElements::nodeUnknownTypeRoundTrip()
{
    Kavrel net;
    Node node;
    MessageLog log;
    QVERIFY(readInto(&node, &net, QStringLiteral("<Node id=\"4\" pos=\"30.5,50.4\" type=\"Roundabout\"/>"))
                .isNull());
    // An unknown type name is no error: the type becomes -1, one warning names the text, and the
    // text itself is kept for writing.
    QCOMPARE(int(node.type()), -1);
    QCOMPARE(log.texts(QtWarningMsg).size(), 1);
    QVERIFY(log.texts(QtWarningMsg).at(0).contains(QStringLiteral("Roundabout")));
    const QString text = written(&node, false);
    QVERIFY(text.contains(QStringLiteral("type=\"Roundabout\"")));
    Node again;
    QVERIFY(readInto(&again, &net, text).isNull());
    QCOMPARE(int(again.type()), -1);
    // Writing the second node must give the same element, so the unknown name survives repeated
    // loading and saving.
    QCOMPARE(written(&again, false), text);
    // A known type read later replaces the text.
    QVERIFY(readInto(&again, &net, QStringLiteral("<Node pos=\"30.5,50.4\" type=\"Controlled\"/>")).isNull());
    QVERIFY(written(&again, false).contains(QStringLiteral("type=\"Controlled\"")));
}

void TestLegacyElements::edgeWriterAndReader()
{
    Fixture f;
    // Without full data the skeleton is left out because it is automatic, and so is the lanes
    // offset until it is set below.
    const QString plain = written(f.edge, false);
    QVERIFY(plain.startsWith(QStringLiteral("<Edge id=\"3\" from=\"1\" to=\"2\"><Lane id=\"4\" forward=\"true\">")));
    QVERIFY(!plain.contains(QStringLiteral("skeleton=")));
    QVERIFY(plain.contains(QStringLiteral("<Lane id=\"5\" forward=\"false\">")));
    f.edge->setLanesOffset(1.25);
    QVERIFY(written(f.edge, false).contains(QStringLiteral(" lanes_offset=\"1.250\"")));
    QVERIFY(written(f.edge, true).contains(QStringLiteral(" skeleton=\"")));

    // Read back into a fresh edge: lanes in element order, the same element.
    auto *copy = new Edge(&f.net);
    // The same element without ids: every object is read as a new one.
    QString text = written(f.edge, false);
    // The first '>' closes the start tag of the edge. Everything before it is replaced by a new
    // tag with id 30, and the expression strips the ids of the lanes, splits and lines that
    // follow, since those ids already belong to the first edge in this network.
    const int head = text.indexOf(QLatin1Char('>'));
    text = QStringLiteral("<Edge id=\"30\" from=\"1\" to=\"2\" lanes_offset=\"1.250\">") +
           text.mid(head + 1).remove(QRegularExpression(QStringLiteral(" id=\"[^\"]*\"")));
    QVERIFY(readInto(copy, &f.net, text).isNull());
    QCOMPARE(copy->lanesCount(), 2);
    QCOMPARE(copy->forwardLanes(), 1);
    QCOMPARE(copy->start(), f.a);
    QCOMPARE(copy->lanesOffset(), 1.25);
    // The element carries no skeleton attribute, so the copy computes its own line.
    QVERIFY(copy->autoSkeleton());
    QCOMPARE(copy->lane(1)->startline()->connectionCount(), 0);
    QVERIFY(copy->lane(0)->parent() == copy && copy->lane(0)->splitCount() == 1);
    // A custom skeleton keeps its end points' offsets from the nodes.
    const GeoPolyline custom(QVector<QPointF>{at(0, 1), at(50, 5), at(100, 1)});
    // The custom line starts 1 m north of node a. When a moves from 0 to 10 m north, the first
    // point must follow to 11 m, while the inner point at (50, 5) stays where it was.
    auto *curved = new Edge(&f.net);
    const QString element = QStringLiteral("<Edge id=\"31\" from=\"1\" to=\"2\" skeleton=\"%1\"/>")
                                .arg(custom.toString(false));
    QVERIFY(readInto(curved, &f.net, element).isNull());
    QVERIFY(!curved->autoSkeleton());
    f.net.addItem(curved, 0);
    f.a->setPos(at(0, 10));
    // One centimetre of tolerance absorbs the rounding of coordinates that went through text and
    // projection.
    QVERIFY(metres(curved->skeleton().constFirst(), at(0, 11)) < 0.01);
    QVERIFY(metres(curved->skeleton().at(1), at(50, 5)) < 0.01);
}

void TestLegacyElements::edgeReaderErrors_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("error");
    QTest::newRow("no from") << "<Edge to=\"2\"/>" << "Edge (row 1, column 14): 'from' attribute not defined";
    // A value that is not a number is reported like a missing attribute, whereas a number that
    // leads to no node gets the "not exist" message.
    QTest::newRow("from not a number") << "<Edge from=\"x\" to=\"2\"/>"
                                       << "Edge (row 1, column 23): 'from' attribute not defined";
    // Id 3 is registered, but as an edge. The lookup must check the kind of object, so the result
    // is the same as for the unknown id 77.
    QTest::newRow("from names an edge") << "<Edge from=\"3\" to=\"2\"/>"
                                        << "Edge (row 1, column 23): node 'from' not exist";
    QTest::newRow("from unknown") << "<Edge from=\"77\" to=\"2\"/>"
                                  << "Edge (row 1, column 24): node 'from' not exist";
    QTest::newRow("no to") << "<Edge from=\"1\"/>" << "Edge (row 1, column 16): 'to' attribute not defined";
    QTest::newRow("to names a lane") << "<Edge from=\"1\" to=\"4\"/>"
                                     << "Edge (row 1, column 23): node 'to' not exist";
    // The error arises two levels down and passes up through the lane and the edge unchanged,
    // still naming the split and its own position: 22 + 21 + 23 characters make column 66.
    QTest::newRow("bad split inside")
        << "<Edge from=\"1\" to=\"2\"><Lane forward=\"true\"><Split max_speed=\"30\"/></Lane></Edge>"
        << "Split (row 1, column 66): 'dist' attribute not defined or has invalid format";
}

void TestLegacyElements::edgeReaderErrors()
{
    QFETCH(QString, element);
    QFETCH(QString, error);
    Fixture f;
    // An element of another name yields null rather than an exception. The reader is static
    // because the lambda returns a pointer to it, which must outlive the call, and it is cleared
    // since it keeps its state from one data row to the next.
    QPointer<Edge> edge = Edge::fromStream(*[&]() {
        static QXmlStreamReader reader;
        reader.clear();
        openElement(reader, QStringLiteral("<Other/>"));
        return &reader;
    }(), &f.net);
    QVERIFY(edge.isNull());
    QXmlStreamReader reader;
    openElement(reader, element);
    QString thrown;
    try {
        // When the call throws, the assignment does not happen and the pointer stays null from the
        // check above.
        edge = Edge::fromStream(reader, &f.net);
    } catch (const QString &text) {
        thrown = text;
    }
    QCOMPARE(thrown, error);
    QVERIFY(edge.isNull());
    // The failed edge left nothing behind at the nodes.
    QCOMPARE(f.a->edgesCount(), 1);
}

void TestLegacyElements::laneWriter()
{
    Fixture f;
    Lane *lane = f.edge->lane(0);
    const QString plain = written(lane, false);
    // The children follow in a fixed order: splits, then the stop line, then the start line. A
    // split's distance is written even when it is zero.
    QVERIFY2(plain.startsWith(QStringLiteral("<Lane id=\"4\" forward=\"true\"><Split id=\"")), qPrintable(plain));
    QVERIFY(plain.contains(QStringLiteral("\" dist=\"0.000\"/><Stopline id=\"")));
    QVERIFY(plain.contains(QStringLiteral("/><Startline id=\"")));
    QVERIFY(plain.endsWith(QStringLiteral("/></Lane>")));
    // Full data adds values that still have their defaults, such as the width of 3.750 and the
    // give-way flag, along with the computed skeleton.
    const QString full = written(lane, true);
    QVERIFY(full.contains(QStringLiteral(" width=\"3.750\" forward=\"true\" skeleton=\"")));
    QVERIFY(full.contains(QStringLiteral(" give_way=\"false\"")));
    lane->setWidth(3.5);
    lane->setOffset(0.25);
    lane->setGiveWay(true);
    lane->setFullSkeleton(GeoPolyline(QVector<QPointF>{at(0, -2), at(100, -2)}));
    // Once changed, the same values appear without full data, because a reader would otherwise
    // fall back to the defaults.
    const QString changed = written(lane, false);
    QVERIFY2(changed.startsWith(QStringLiteral("<Lane id=\"4\" width=\"3.500\" forward=\"true\" "
                                               "offset=\"0.250\" skeleton=\"%1\" give_way=\"true\">")
                                    .arg(lane->fullSkeleton().toString(false))),
             qPrintable(changed));
}

void TestLegacyElements::laneReaderDefaults_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("giveWay");
    // An absent width reads as 3.75 although the test sets the lane to 3.0 beforehand, so reading
    // resets the lane rather than keeping its former value.
    QTest::newRow("nothing") << "" << true << 3.75 << 0.0 << false;
    QTest::newRow("backward") << "forward=\"false\"" << false << 3.75 << 0.0 << false;
    // The comparison is exact: "false" makes a backward lane, while "False" leaves the lane
    // forward.
    QTest::newRow("capital False") << "forward=\"False\"" << true << 3.75 << 0.0 << false;
    QTest::newRow("values") << "width=\"3.2\" offset=\"1.5\" give_way=\"true\"" << true << 3.2 << 1.5 << true;
    // Unreadable values are not errors here. The offset falls back to 0, and a give_way of "yes"
    // does not count as true.
    QTest::newRow("bad numbers") << "offset=\"x\" give_way=\"yes\"" << true << 3.75 << 0.0 << false;
    // A negative width is refused and the lane keeps the 3.0 it had, unlike an absent width, which
    // gives 3.75.
    QTest::newRow("negative width") << "width=\"-2\"" << true << 3.0 << 0.0 << false;
}

void TestLegacyElements::laneReaderDefaults()
{
    QFETCH(QString, attributes);
    QFETCH(bool, forward);
    QFETCH(double, width);
    QFETCH(double, offset);
    QFETCH(bool, giveWay);
    Fixture f;
    Lane *lane = f.edge->lane(0);
    // A width other than the default lets the rows tell a reset value from a kept one. The
    // pointers taken next show later whether the children were reused or replaced.
    lane->setWidth(3.0);
    Split *first = lane->split(0);
    Stopline *stop = lane->stopline();
    // The lane already has one split and both lines, so the first split and the stop line of the
    // element have objects to fill, the second split has none, and Note is a name the lane does
    // not know.
    QVERIFY(readInto(lane, &f.net,
                     QStringLiteral("<Lane id=\"4\" %1><Split dist=\"0\" allowed=\"256\"/>"
                                    "<Split dist=\"25\"/><Stopline offset=\"2\"/><Note id=\"70\"/></Lane>")
                         .arg(attributes))
                .isNull());
    QCOMPARE(lane->forward(), forward);
    QCOMPARE(lane->width(), width);
    QCOMPARE(lane->offset(), offset);
    QCOMPARE(lane->giveWay(), giveWay);
    // The former first split and the lines are read in place.
    QCOMPARE(lane->splitCount(), 2);
    QCOMPARE(lane->split(0), first);
    QCOMPARE(int(first->allowed()), 256);
    QCOMPARE(lane->split(1)->distance(), 25.0);
    QCOMPARE(lane->stopline(), stop);
    QCOMPARE(stop->distance(), 2.0);
    // An unknown child element is not dropped: it becomes a generic object under the lane, found
    // by its element name.
    QCOMPARE(lane->findChildren<NetObject *>(QStringLiteral("Note")).size(), 1);
    QVERIFY(lane->autoSkeleton());
}

// A value that three decimals round to zero is written with the digits it
// needs: read back it is the value, not a default (a width of none reads as
// the width the lane had, an offset as no offset).
void TestLegacyElements::tinyValuesReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("number");
    // With three decimals 0.0001 would be written as 0.000, and the lane that reads it would keep
    // its old width instead.
    QTest::newRow("lane width") << "width" << 0.0001;
    QTest::newRow("lane offset") << "offset" << 3e-5;
    QTest::newRow("negative lane offset") << "offset" << -3e-5;
    QTest::newRow("stop line offset") << "stopline" << 3e-5;
    QTest::newRow("split distance") << "split" << 4e-4;
}

void TestLegacyElements::tinyValuesReadBack()
{
    QFETCH(QString, value);
    QFETCH(double, number);
    // The last branch takes every name not listed before it, so a new data row needs its own
    // branch here and in the getter below, or it would test the split distance.
    const auto set = [&value](Lane *lane, double v) {
        if (value == "width")
            lane->setWidth(v);
        else if (value == "offset")
            lane->setOffset(v);
        else if (value == "stopline")
            lane->stopline()->setDistance(v);
        else
            lane->split(0)->setDistance(v);
    };
    const auto get = [&value](Lane *lane) {
        if (value == "width")
            return lane->width();
        if (value == "offset")
            return lane->offset();
        if (value == "stopline")
            return lane->stopline()->distance();
        return lane->split(0)->distance();
    };
    Fixture f;
    set(f.edge->lane(0), number);
    // Checked before writing, so that a setter that altered the value is not mistaken for a fault
    // of the writer.
    QCOMPARE(get(f.edge->lane(0)), number);
    const QString element = written(f.edge->lane(0), false);
    // A second network with the same ids still has the original values, so the number can reach
    // its lane only through the text.
    Fixture g;
    Lane *lane = g.edge->lane(0);
    QCOMPARE(readInto(lane, &g.net, element), QString());
    QCOMPARE(get(lane), number);
    // A second writing must reproduce the element exactly, so repeated saving does not drift.
    QCOMPARE(written(lane, false), element);
}

void TestLegacyElements::splitWriter()
{
    Fixture f;
    Split *split = f.edge->lane(0)->split(0);
    // The distance is written even at zero because the reader demands it, while the speed and the
    // classes stay out until they are set.
    QCOMPARE(written(split, false), QStringLiteral("<Split id=\"%1\" dist=\"0.000\"/>").arg(split->id()));
    split->setMaxSpeed(50);
    QCOMPARE(written(split, false),
             QStringLiteral("<Split id=\"%1\" dist=\"0.000\" max_speed=\"50.000\"/>").arg(split->id()));
    split->setAllowed(Split::VehicleClasses(Split::vcBus));
    QCOMPARE(written(split, false),
             QStringLiteral("<Split id=\"%1\" dist=\"0.000\" max_speed=\"50.000\" allowed=\"256\"/>")
                 .arg(split->id()));
    const QString full = written(split, true);
    QVERIFY(full.contains(QStringLiteral(" allowed=\"256\" shape=\"")));
    QVERIFY(full.contains(QStringLiteral("\" pos=\"")));
    // With full data the default set of classes is written too, as its numeric value.
    split->setAllowed(Split::VehicleClasses(Split::defaultClasses));
    QVERIFY(written(split, true).contains(QStringLiteral(" allowed=\"9046307\" shape=\"")));
}

void TestLegacyElements::splitReader()
{
    Kavrel net;
    // This split belongs to no lane, so its reader and writer must manage without one.
    Split split(nullptr);
    QCOMPARE(readInto(&split, &net, QStringLiteral("<Split dist=\"x\"/>")),
             QStringLiteral("Split (row 1, column 17): 'dist' attribute not defined or has invalid format"));
    {
        MessageLog log;
        // Bad vehicle classes cost a warning, not the whole split as a bad distance does: the
        // distance of 12.5 is still taken and the classes are the default ones.
        QVERIFY(readInto(&split, &net, QStringLiteral("<Split dist=\"12.5\" allowed=\"bus\" shape=\"1,1\" pos=\"2,2\"/>"))
                    .isNull());
        QCOMPARE(log.texts(QtWarningMsg),
                 QStringList{QStringLiteral("Split (row 1, column 56): 'allowed' attribute is invalid")});
    }
    QCOMPARE(split.distance(), 12.5);
    QCOMPARE(int(split.allowed()), Split::defaultClasses);
    QCOMPARE(split.maxSpeed(), 60.0);
    // The shape and position in an element are output of the full writer. The reader must neither
    // keep them as extra properties nor take the position of 2,2 from them.
    QVERIFY(!split.property("shape").isValid());
    QVERIFY(!split.property("pos").toString().startsWith(QLatin1Char('2')));
    QVERIFY(readInto(&split, &net, QStringLiteral("<Split dist=\"3\" max_speed=\"20\" allowed=\"0\"/>")).isNull());
    QCOMPARE(split.maxSpeed(), 20.0);
    // Zero is a valid set that allows no vehicle class, distinct from an absent or unreadable
    // value, which gives the default set.
    QCOMPARE(int(split.allowed()), 0);
    // The setter refuses a speed limit of 0 (no vehicle would move); the
    // reader takes what the document holds, and it is written back.
    {
        MessageLog log;
        split.setMaxSpeed(0);
        QCOMPARE(log.texts(QtWarningMsg),
                 QStringList{"Split::setMaxSpeed: 0 refused, no vehicle moves at a speed limit of 0 "
                             "or below"});
    }
    QCOMPARE(split.maxSpeed(), 20.0);
    // Loading bypasses the check in the setter, so 0 replaces the 20 that setMaxSpeed(0) left in
    // place.
    QVERIFY(readInto(&split, &net, QStringLiteral("<Split dist=\"3\" max_speed=\"0\"/>")).isNull());
    QCOMPARE(split.maxSpeed(), 0.0);
    QVERIFY2(written(&split, false).contains(QStringLiteral(" max_speed=\"0")),
             qPrintable(written(&split, false)));
}

void TestLegacyElements::stoplineElements_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("stopline");
    QTest::addColumn<bool>("autoDistance");
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<QString>("writtenBack");
    // Without an offset the distance is automatic and is not written back. The 0.0 in such rows is
    // not compared.
    QTest::newRow("no offset") << "<Stopline id=\"8\"/>" << true << true << 0.0 << false << "<Stopline id=\"8\"/>";
    QTest::newRow("offset") << "<Stopline id=\"8\" offset=\"2.5\"/>" << true << false << 2.5 << false
                            << "<Stopline id=\"8\" offset=\"2.500\"/>";
    QTest::newRow("start line") << "<Startline id=\"8\" exclude_from_node_shape=\"true\"/>" << false << true << 0.0
                                << true << "<Startline id=\"8\" exclude_from_node_shape=\"true\"/>";
    // Element names are case-sensitive: "StartLine" is not "Startline", so the line is read as a
    // stop line and written back as one. Its unreadable offset counts as absent.
    QTest::newRow("other name") << "<StartLine id=\"8\" offset=\"bad\"/>" << true << true << 0.0 << false
                                << "<Stopline id=\"8\"/>";
}

void TestLegacyElements::stoplineElements()
{
    QFETCH(QString, element);
    QFETCH(bool, stopline);
    QFETCH(bool, autoDistance);
    QFETCH(double, distance);
    QFETCH(bool, exclude);
    QFETCH(QString, writtenBack);
    Fixture f;
    Stopline *line = f.edge->lane(0)->startline();
    // The explicit distance set here must be undone by the rows without an offset. It also shows
    // that reading can turn this start line into a stop line, as the element name decides.
    line->setDistance(4);
    QVERIFY(readInto(line, &f.net, element).isNull());
    QCOMPARE(line->isStopline(), stopline);
    QCOMPARE(line->autoDistance(), autoDistance);
    if (!autoDistance)
        QCOMPARE(line->distance(), distance);
    QCOMPARE(line->excludeFromNodeShape(), exclude);
    QCOMPARE(written(line, false), writtenBack);
    // The position is written with full data alone; the literal comparison above shows that it is
    // absent otherwise.
    QVERIFY(written(line, true).contains(QStringLiteral(" pos=\"")));
}

void TestLegacyElements::connectionWriter()
{
    Fixture f;
    Node *c = addNode(f.net, 200, 0);
    Edge *next = addEdge(f.net, f.b, c, 1, 0);
    // A connection is written with the ids of its lanes, not of the lines it joins, so this lane
    // needs a known id as well.
    f.renumber(next->lane(0), 6);
    auto *connection = new Connection(&f.net);
    connection->setFrom(f.edge->lane(0)->stopline());
    connection->setTo(next->lane(0)->startline());
    f.net.addItem(connection, 20);
    // Offsets, speed and skeleton are left out while they have their defaults. Full data adds the
    // skeleton and the speed of 60.
    QCOMPARE(written(connection, false), QStringLiteral("<Connection id=\"20\" from=\"4\" to=\"6\"/>"));
    const QString full = written(connection, true);
    QVERIFY(full.startsWith(QStringLiteral("<Connection id=\"20\" from=\"4\" to=\"6\" skeleton=\"")));
    QVERIFY(full.endsWith(QStringLiteral("\" max_speed=\"60.000\"/>")));
    connection->setStartOffset(1.5);
    // A negative offset is accepted and keeps its sign in the text.
    connection->setEndOffset(-2);
    connection->setMaxSpeed(30);
    QCOMPARE(written(connection, false),
             QStringLiteral("<Connection id=\"20\" from=\"4\" to=\"6\" start_offset=\"1.500\" "
                            "end_offset=\"-2.000\" max_speed=\"30.000\"/>"));
    QCOMPARE(connection->granule(), nullptr);
    // The junction is the node where the first lane ends and the second begins, found without
    // being set on the connection.
    QCOMPARE(connection->junction(), f.b);
}

void TestLegacyElements::connectionReader_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("autoSkeleton");
    QTest::newRow("defaults") << "<Connection from=\"4\" to=\"6\"/>" << QString() << true;
    // An empty skeleton counts as none, so the line stays automatic. Given points make it a custom
    // one.
    QTest::newRow("empty skeleton") << "<Connection from=\"4\" to=\"6\" skeleton=\"\"/>" << QString() << true;
    QTest::newRow("skeleton") << "<Connection from=\"4\" to=\"6\" skeleton=\"30.5,50.4 30.6,50.4\"/>" << QString()
                              << false;
    QTest::newRow("no from") << "<Connection to=\"6\"/>"
                             << "Connection (row 1, column 20): 'from' attribute not defined" << true;
    QTest::newRow("no to") << "<Connection from=\"4\"/>"
                           << "Connection (row 1, column 22): 'to' attribute not defined" << true;
    // Id 3 exists but is an edge, and the message is the one for an unknown id. Unlike the edge
    // reader, this one names the id it looked for.
    QTest::newRow("from an edge") << "<Connection from=\"3\" to=\"6\"/>"
                                  << "Connection (row 1, column 29): lane '3' not exist" << true;
    QTest::newRow("to unknown") << "<Connection from=\"4\" to=\"99\"/>"
                                << "Connection (row 1, column 30): lane '99' not exist" << true;
    // Both lanes exist in the last two rows, but a lane has no stop line at a dead end where it
    // finishes and no start line at one where it begins.
    QTest::newRow("from a lane into a dead end") << "<Connection from=\"6\" to=\"6\"/>"
                                                 << "Connection (row 1, column 29): lane '6' has no stopline" << true;
    QTest::newRow("to a lane from a dead end") << "<Connection from=\"4\" to=\"7\"/>"
                                               << "Connection (row 1, column 29): lane '7' has no startline" << true;
}

void TestLegacyElements::connectionReader()
{
    QFETCH(QString, element);
    QFETCH(QString, error);
    QFETCH(bool, autoSkeleton);
    Fixture f;
    // The dead end at c gives the error rows their lanes: lane 6 runs from b into c and lane 7
    // from c back to b.
    Node *c = addNode(f.net, 200, 0, Node::DeadEnd);
    Edge *next = addEdge(f.net, f.b, c, 1, 1);
    f.renumber(next->lane(0), 6);
    f.renumber(next->lane(1), 7);
    QXmlStreamReader reader;
    openElement(reader, element);
    QString thrown;
    Connection *connection = nullptr;
    try {
        connection = Connection::fromStream(reader, &f.net);
    } catch (const QString &text) {
        thrown = text;
    }
    QCOMPARE(thrown, error);
    QCOMPARE(connection == nullptr, !error.isNull());
    // A failed reading must not leave a half-made connection on the stop line, even if the start
    // was found before the end was refused.
    QCOMPARE(f.edge->lane(0)->stopline()->connectionCount(), error.isNull() ? 1 : 0);
    // Rows that expect an error are complete here, and the pointer is null for them.
    if (!connection)
        return;
    QCOMPARE(connection->parent(), &f.net);
    QCOMPARE(connection->autoSkeleton(), autoSkeleton);
    // No row sets a speed or an offset, so these are the values for absent attributes.
    QCOMPARE(connection->maxSpeed(), 60.0);
    QCOMPARE(connection->startOffset(), 0.0);
    QCOMPARE(connection->startLane(), f.edge->lane(0));
    QCOMPARE(connection->endLane(), next->lane(0));
}

void TestLegacyElements::connectionWithoutLineNotWritten()
{
    Fixture f;
    // Declared after the fixture, the connection is destroyed first, while the stop line it refers
    // to still exists.
    Connection connection;
    connection.setFrom(f.edge->lane(0)->stopline());
    MessageLog log;
    // Without a target there is no lane id for the "to" attribute, which the reader requires. The
    // writer therefore puts out nothing, not even an opening tag, and reports it in one warning.
    QCOMPARE(written(&connection, true), QString());
    QCOMPARE(log.texts(QtWarningMsg).size(), 1);
    QVERIFY(log.texts(QtWarningMsg).at(0).contains(QStringLiteral("not written")));
}

KAV_TEST(TestLegacyElements)
#include "tst_legacyelements.moc"
