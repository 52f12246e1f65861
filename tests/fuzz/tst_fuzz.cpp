// Mutated copies of seed documents (the test fixtures, the editor's sample,
// a network holding every kind of object a document holds, and its
// full-data save, granule file and cut form, taking turns): each is read
// into an empty network and joined into networks that hold a document, one
// without projection and one with; what loads is written, read again and
// written again, and the two saves must be the same bytes, also after the
// geometry of the network read back is worked out; its full-data save and
// its granule file read into an empty network, and its SUMO export keeps
// stops and detectors on their lanes. A joining load that fails must leave
// the network's document as it was; so must a join of the document as a
// file, with fresh ids, into the network of every kind. The cases follow
// from a fixed seed, which the run prints and names in a failure, so that a
// failure repeats; KAV_FUZZ_SEED sets another seed and KAV_FUZZ_CASES how
// many cases run per fixture of the fixture folder. A table of documents
// found this way holds the classes of fault one by one: each either loads
// and keeps its document, or is refused with the reader's message and
// position. The ext class hands exports of the table, of the seed documents
// and of a sample of the mutated cases to sumo and netconvert.
#include "fuzzsupport.h"
#include "mutator.h"
#include "programrun.h"
#include "sumodrive.h"
#include "testregistry.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/emergencydetector.h"
#include "control/granule.h"
#include "control/odmatrix.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "control/taz.h"
#include "control/trafficstate.h"
#include "geometry/geoindex.h"
#include "model/customobject.h"
#include "model/netobject.h"
#include "model/netobjecttype.h"
#include "model/network.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "sumo/sumonet.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

#include <algorithm>

using namespace Kavrela;
using namespace FuzzDocuments;

namespace {

// How a case's document reaches a network: read into an empty one, or
// joined into the base document without projection or into the base
// document with a projection.
enum Mode { Plain, Join, JoinProjected };

const char baseProjection[] =
    "+proj=tmerc +lat_0=55.7500 +lon_0=37.6200 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +units=m +no_defs";

QByteArray baseDocument(bool projected)
{
    QByteArray base = fileBytes(QStringLiteral(KAV_FIXTURES_DIR "/control-granule.xml"));
    if (projected) {
        base.replace("<Network version=\"0.11\"",
                     QByteArray("<Network version=\"0.11\" proj_str=\"") + baseProjection + '"');
    }
    return base;
}

// The first line where two documents differ, with the line of each.
QString firstDifference(const QByteArray &first, const QByteArray &second)
{
    const QList<QByteArray> a = first.split('\n');
    const QList<QByteArray> b = second.split('\n');
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const QByteArray x = a.value(i);
        const QByteArray y = b.value(i);
        if (x != y)
            return QStringLiteral("line %1:\n  %2\n  %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(x.trimmed()), QString::fromUtf8(y.trimmed()));
    }
    return QString();
}

// The new_item_id of a document; 0 when it has none.
qint64 nextIdOf(const QByteArray &document)
{
    static const QRegularExpression nextId(QStringLiteral(" new_item_id=\"(-?\\d+)\""));
    const QRegularExpressionMatch m = nextId.match(QString::fromUtf8(document));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// How many custom objects of a network read from source took fresh ids of
// the network, below source's new_item_id: those whose element's id another
// object of the document has.
int freshCustomIds(Network &net, const QByteArray &source)
{
    const qint64 next = nextIdOf(source);
    int fresh = 0;
    for (CustomObject *custom : net.findChildren<CustomObject *>())
        fresh += custom->id() <= next ? 1 : 0;
    return fresh;
}

// The network's whole document with the ids of its custom objects replaced
// by their place in document order, and new_item_id as it was before fresh
// custom ids were handed out. A custom object keeps the id of its element
// unless another object has it, and then takes a fresh id of the network,
// which moves its id and the id the network hands out next; all else must
// stay the same.
QByteArray withCustomIdsNumbered(Network &net, const QByteArray &document, int fresh)
{
    QSet<QByteArray> customIds;
    for (CustomObject *custom : net.findChildren<CustomObject *>())
        customIds.insert(QByteArray::number(custom->id()));
    if (customIds.isEmpty())
        return document;
    static const QRegularExpression idAttribute(QStringLiteral(" id=\"(-?\\d+)\""));
    const QString original = QString::fromUtf8(document);
    // One pass over the text: documents of deeply nested custom elements
    // hold thousands of ids.
    QString text;
    text.reserve(original.size());
    int number = 0;
    int copied = 0;
    auto it = idAttribute.globalMatch(original);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!customIds.contains(m.captured(1).toUtf8()))
            continue;
        text += original.midRef(copied, m.capturedStart(1) - copied);
        text += QStringLiteral("custom-%1").arg(++number);
        copied = m.capturedEnd(1);
    }
    text += original.midRef(copied);
    static const QRegularExpression nextId(QStringLiteral(" new_item_id=\"(-?\\d+)\""));
    const QRegularExpressionMatch m = nextId.match(text);
    if (fresh > 0 && m.hasMatch()) {
        text.replace(m.capturedStart(1), m.capturedLength(1),
                     QString::number(m.captured(1).toLongLong() + fresh));
    }
    return text.toUtf8();
}

// Empty when the network saves into a document that reads back and saves
// into the same bytes again (custom objects' ids aside), and into a
// document with full data that reads back; else what went wrong.
QString roundTripFault(Network &net)
{
    // The save with full data works out the geometry first.
    const QByteArray beforeGeometry = saveWhole(net);
    const QByteArray full = saveWhole(net, true);
    if (full.isEmpty())
        return QStringLiteral("the network cannot be saved with full data: ") + net.errorString();
    {
        Network again;
        if (!loadText(again, full))
            return QStringLiteral("the saved document with full data does not read back: ") +
                   again.errorString();
    }
    const QByteArray first = saveWhole(net);
    if (first.isEmpty())
        return QStringLiteral("the network cannot be saved: ") + net.errorString();
    if (first != beforeGeometry)
        return QStringLiteral("the save after the geometry differs, ") +
               firstDifference(beforeGeometry, first);
    Network again;
    if (!loadText(again, first))
        return QStringLiteral("the saved document does not read back: ") + again.errorString();
    const int fresh = freshCustomIds(again, first);
    const QByteArray second = withCustomIdsNumbered(again, saveWhole(again), fresh);
    const QByteArray expected = withCustomIdsNumbered(net, first, 0);
    if (second != expected)
        return QStringLiteral("the next save differs, ") + firstDifference(expected, second);
    // Working out the derived geometry changes nothing that is written.
    again.buildIndex();
    const QByteArray third = withCustomIdsNumbered(again, saveWhole(again), fresh);
    if (third != second)
        return QStringLiteral("the save after the geometry differs, ") +
               firstDifference(second, third);
    return QString();
}

// Empty when the granule file of all the network's granules reads into an
// empty network, or its save is refused with a message; else what went
// wrong.
QString granuleFileFault(Network &net)
{
    QByteArray file;
    {
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        if (!net.saveGranules(writer, net.findChildren<Granule *>(), false)) {
            return net.errorString().isEmpty()
                       ? QStringLiteral("the granule file is refused without a message")
                       : QString();
        }
    }
    Network alone;
    if (!loadText(alone, file))
        return QStringLiteral("the granule file does not read on its own: ") + alone.errorString();
    return QString();
}

// The lane lengths of a SUMO network file, by lane id.
QHash<QString, double> laneLengths(const QString &path)
{
    QHash<QString, double> lengths;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lengths;
    QXmlStreamReader reader(&file);
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == QLatin1String("lane")) {
            lengths.insert(reader.attributes().value("id").toString(),
                           reader.attributes().value("length").toDouble());
        }
        if (!reader.isStartElement())
            reader.readNext();
    }
    return lengths;
}

// The start elements of an additional file with their attributes.
QList<QXmlStreamAttributes> elements(const QString &path, const QString &name)
{
    QList<QXmlStreamAttributes> list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return list;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == name)
            list.append(reader.attributes());
    }
    return list;
}

// Empty when the network's SUMO project written into dir has unique bus
// stop ids and every bus stop and detector within its lane; else what is
// wrong.
QString exportFault(Network &net, const QString &dir, QSharedPointer<SUMONet> *kept = nullptr)
{
    QSharedPointer<SUMONet> sumo = net.toSUMO();
    if (!sumo)
        return QString();
    if (kept)
        *kept = sumo;
    if (!sumo->saveAsProject(dir, nullptr))
        return QString();
    const QDir d(dir);
    const QHash<QString, double> lengths = laneLengths(d.filePath(sumo->netFileName()));
    const auto within = [&](const QString &lane, double pos) {
        return lengths.contains(lane) && pos >= 0 && pos <= lengths.value(lane) + 0.1;
    };
    QSet<QString> stopIds;
    for (const QXmlStreamAttributes &stop :
         elements(d.filePath(sumo->busStopsFileName()), QStringLiteral("busStop"))) {
        const QString id = stop.value("id").toString();
        if (stopIds.contains(id))
            return QStringLiteral("two bus stops with the id '%1'").arg(id);
        stopIds.insert(id);
        const QString lane = stop.value("lane").toString();
        for (const char *attribute : {"startPos", "endPos"}) {
            const double pos = stop.value(attribute).toDouble();
            if (!within(lane, pos))
                return QStringLiteral("bus stop '%1' %2 %3 beyond lane '%4' of length %5")
                    .arg(id, attribute)
                    .arg(pos)
                    .arg(lane)
                    .arg(lengths.value(lane));
        }
    }
    for (const QXmlStreamAttributes &loop :
         elements(d.filePath(sumo->detectorFileName()), QStringLiteral("inductionLoop"))) {
        const QString lane = loop.value("lane").toString();
        const double pos = loop.value("pos").toDouble();
        if (!within(lane, pos))
            return QStringLiteral("detector '%1' at %2 beyond lane '%3' of length %4")
                .arg(loop.value("id").toString())
                .arg(pos)
                .arg(lane)
                .arg(lengths.value(lane));
    }
    for (const QXmlStreamAttributes &area :
         elements(d.filePath(sumo->detectorFileName()), QStringLiteral("laneAreaDetector"))) {
        const QStringList lanes = area.value("lanes").toString().split(' ');
        const double pos = area.value("pos").toDouble();
        const double end = area.value("endPos").toDouble();
        if (!within(lanes.constFirst(), pos) || !within(lanes.constLast(), end))
            return QStringLiteral("lane area detector '%1' from %2 to %3 beyond its lanes")
                .arg(area.value("id").toString())
                .arg(pos)
                .arg(end);
    }
    return QString();
}

// Reads the document into net as the mode says; false with the error text
// when it fails.
bool loadCase(Network &net, const QByteArray &document, Mode mode)
{
    if (mode == Plain)
        return loadText(net, document);
    if (!loadText(net, baseDocument(mode == JoinProjected)))
        return false;
    return loadText(net, document, true);
}

// The fixture's text with each pair of the list replaced.
QByteArray edited(const QByteArray &fixture, const QList<QPair<QByteArray, QByteArray>> &changes)
{
    QByteArray text = fileBytes(QStringLiteral(KAV_FIXTURES_DIR "/") + fixture);
    for (const auto &change : changes) {
        if (!text.contains(change.first))
            qFatal("fixture %s holds no %s", fixture.constData(), change.first.constData());
        text.replace(change.first, change.second);
    }
    return text;
}

// What the sample network lacks of the elements a document can hold, as
// the reader takes them: a point object, a polygon and custom elements with
// nested elements, text and foreign attributes.
const QByteArray freeObjects =
    "    <PointObject id=\"150\" type=\"bus_stop\" pos=\"20.50,-13.25\" shelter=\"yes\" "
    "name=\"Stop A\"/>\n"
    "    <PolygonObject id=\"151\" name=\"Square\" shape=\"20,20 60,20 60,60 20,60 20,20\" "
    "background=\"3064A0FF\" border=\"#FF1020A0\" zone=\"green\"/>\n"
    "    <Survey id=\"152\" date=\"2023-05-04\" by=\"field team\">\n"
    "        <Count edge=\"4\" period=\"07:00\" value=\"340\">morning peak</Count>\n"
    "        <Note id=\"153\"><![CDATA[counted by hand <east side>]]></Note>\n"
    "    </Survey>\n";

template <class T> T *objectOf(Network &net, int id)
{
    T *object = qobject_cast<T *>(net.findObject(id));
    if (!object)
        qFatal("the sample holds no object %d of the class", id);
    return object;
}

Detector *detectorOn(Network &net, NetObject *carrier, double distance, double length)
{
    auto *detector = new Detector(carrier);
    detector->setDistance(distance);
    detector->setLength(length);
    net.addItem(detector, 0);
    return detector;
}

// The network of the editor's sample (a signalled four-arm junction with
// edge groups, crosswalks, walking areas, zones, a route and a stop) with
// what it lacks of every kind of object a document holds: detector groups
// and a composite detector over them, detectors on a connection and on a
// route, an emergency detector, a second stop, a bus route, the zones'
// flow parts, an origin-destination matrix, a traffic state, a point
// object, a polygon and custom objects.
QByteArray everyKindDocument()
{
    QByteArray text = fileBytes(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml"));
    text.replace("</Network>", freeObjects + "</Network>");
    Network net;
    if (!loadText(net, text))
        qFatal("the sample does not load: %s", qPrintable(net.errorString()));
    Node *centre = objectOf<Node>(net, 1);
    Edge *westIn = objectOf<Edge>(net, 58);
    Edge *eastOut = objectOf<Edge>(net, 4);
    Edge *southIn = objectOf<Edge>(net, 80);
    Edge *northOut = objectOf<Edge>(net, 26);

    auto *emergency = new EmergencyDetector(centre);
    emergency->setPos(QPointF(-30, 2));
    emergency->setRadius(20);
    emergency->setDirectionAngle(90);
    emergency->setSweepAngle(30);
    emergency->setTl(1);
    emergency->setVorlexWI(3);
    emergency->setMax_present_time(180);
    emergency->setMax_unconnected_time(30);
    net.addItem(emergency, 0);

    auto *start = new DetectorGroup(westIn);
    net.addItem(start, 0);
    start->addDetector(objectOf<Detector>(net, 131));
    start->addDetector(objectOf<Detector>(net, 132));
    auto *end = new DetectorGroup(eastOut);
    net.addItem(end, 0);
    end->setAllowed(Lane::VehicleClasses(Lane::vcBus | Lane::vcPassenger));
    end->addDetector(detectorOn(net, eastOut->lane(2), 40, 2.5));
    auto *composite = new CompositeDetector(&net);
    net.addItem(composite, 0);
    composite->setObjectName(QStringLiteral("west-east queue"));
    composite->setStart(start);
    composite->setEnd(end);
    composite->setTl(1);
    composite->setMax_present_time(40);
    composite->setMax_unconnected_time(10);

    detectorOn(net, objectOf<Connection>(net, 93), 2, 1);
    detectorOn(net, objectOf<Route>(net, 135), 15, 2);

    auto *stop = new PtStop(southIn->lane(1));
    stop->setObjectName(QStringLiteral("South Gate"));
    stop->setDistance(40);
    stop->setLength(15);
    stop->setAllowed(Lane::vcBus);
    net.addItem(stop, 0);
    auto *bus = new Route(&net);
    net.addItem(bus, 0);
    bus->setObjectName(QStringLiteral("line 7"));
    bus->setAllowedVehicles(Lane::vcBus);
    bus->addControlEdge(southIn);
    bus->addControlEdge(northOut);
    bus->setProperty("line", "7");

    Taz *east = objectOf<Taz>(net, 137);
    Taz *north = objectOf<Taz>(net, 138);
    Taz *west = objectOf<Taz>(net, 139);
    Taz *south = objectOf<Taz>(net, 140);
    west->setFlowPart(westIn, 100);
    auto *matrix = new OdMatrix(&net);
    net.addItem(matrix, 0);
    matrix->setObjectName(QStringLiteral("peak"));
    matrix->setVehiclesType(Lane::vcPassenger);
    matrix->setIntensity(west, east, 120.5);
    matrix->setIntensity(south, north, 80);
    auto *state = new TrafficState(&net);
    net.addItem(state, 0);
    state->setObjectName(QStringLiteral("morning"));
    state->setDefaultTurnPercentage(TurnPercentage(0, 20, 60, 20));
    state->setInputFlow(west, 600);
    state->setInputFlow(south, 300);
    state->setTurnPercentage(westIn, eastOut, 55);

    net.buildIndex();
    const QByteArray document = saveWhole(net);
    if (document.isEmpty())
        qFatal("the seed network cannot be saved: %s", qPrintable(net.errorString()));
    return document;
}

// A document the mutations start from, by name.
struct SeedDocument
{
    QString name;
    QByteArray text;
};

// The granule file of all the network's granules; empty when it is
// refused.
QByteArray granuleFile(Network &net)
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    return net.saveGranules(writer, net.findChildren<Granule *>(), false) ? file : QByteArray();
}

// The documents the mutations start from: the fixtures, the editor's
// sample, the network of every kind of object, and what the network writes
// of it with full data, as a granule file and with a node inserted into the
// middle of every edge. The cases take turns over them.
QList<SeedDocument> seedDocuments()
{
    QList<SeedDocument> seeds;
    const QDir fixtures(QStringLiteral(KAV_FIXTURES_DIR));
    for (const QString &name : fixtures.entryList({"*.xml"}, QDir::Files, QDir::Name))
        seeds.append({name, fileBytes(fixtures.filePath(name))});
    seeds.append({QStringLiteral("four-arm-junction.xml"),
                  fileBytes(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml"))});
    const QByteArray everyKind = everyKindDocument();
    seeds.append({QStringLiteral("every kind"), everyKind});
    {
        Network net;
        loadText(net, everyKind);
        seeds.append({QStringLiteral("every kind, full data"), saveWhole(net, true)});
        seeds.append({QStringLiteral("every kind, granule file"), granuleFile(net)});
    }
    {
        Network net;
        loadText(net, everyKind);
        net.buildIndex();
        QList<Edge *> edges = net.findChildren<Edge *>();
        std::sort(edges.begin(), edges.end(), [](Edge *a, Edge *b) { return a->id() < b->id(); });
        for (Edge *edge : edges) {
            if (edge->length() > 0)
                net.insertNode(edge, edge->length() / 2);
            net.buildIndex();
        }
        seeds.append({QStringLiteral("every kind, cut"), saveWhole(net)});
    }
    for (const SeedDocument &seed : seeds) {
        if (seed.text.isEmpty())
            qFatal("the seed document %s is empty", qPrintable(seed.name));
    }
    return seeds;
}

// How many mutated cases run: KAV_FUZZ_CASES for each fixture of the
// fixture folder (100 unless set), spread over all seed documents.
int mutatedCaseCount()
{
    const QDir fixtures(QStringLiteral(KAV_FIXTURES_DIR));
    return FuzzDocuments::casesPerFixture() *
           fixtures.entryList({"*.xml"}, QDir::Files, QDir::Name).size();
}

// The mutator of the current documents, with the run's seed.
Mutator currentMutator(quint32 seed)
{
    return Mutator(seed, {"Node", "Edge", "EdgeGroup", "Lane", "Stopline", "Startline",
                          "Connection", "CrossWalk", "WalkingArea", "Item", "Granule",
                          "SignalGroup", "PointObject", "PolygonObject", "Detector",
                          "DetectorGroup", "CompositeDetector", "EmergencyDetector", "PtStop",
                          "Route", "Taz", "TrafficState", "OdMatrix", "Cell", "Flow", "Foo"});
}

const QByteArray version010Header =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Network version=\"0.10\" proj_str=\"+proj=tmerc +lat_0=55.7500 +lon_0=37.6200 +k=1 "
    "+x_0=0 +y_0=0 +ellps=WGS84 +units=m +no_defs\">\n";

// The documents of the table: the fault classes the mutations found, each
// with the message that refuses it (a regular expression; empty when the
// document loads and keeps).
void addKnownCases()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("refusal");

    const QString invalidPos =
        QStringLiteral("^%1 \\(row \\d+, column \\d+\\): 'pos' attribute is invalid$");
    QTest::newRow("0.10 node beyond the pole")
        << version010Header + "  <Node id=\"1\" pos=\"37.62,1000000\"/>\n</Network>\n" << int(Plain)
        << invalidPos.arg("Node");
    QTest::newRow("0.10 point beyond the pole")
        << version010Header + "  <PointObject id=\"1\" pos=\"37.62,1000000\"/>\n</Network>\n"
        << int(Plain) << invalidPos.arg("PointObject");
    QTest::newRow("0.10 projection offset 1e300")
        << QByteArray(version010Header).replace("+x_0=0", "+x_0=1e300") +
               "  <Node id=\"1\" pos=\"37.62,55.75\"/>\n</Network>\n"
        << int(Plain) << invalidPos.arg("Node");
    QTest::newRow("joined from geographic beyond the pole")
        << edited("control-granule.xml", {{"pos=\"0.00,100.00\"", "pos=\"0.00,1000000\""}})
        << int(JoinProjected) << invalidPos.arg("Node");

    // Names a writer cannot write are refused where they are read.
    const QString noXmlName =
        QStringLiteral("^%1 \\(row \\d+, column \\d+\\): %2 name '%3' is no XML name$");
    QTest::newRow("attribute name i$ on a node")
        << edited("control-granule.xml", {{"<Node id=\"2\"", "<Node i$=\"1\" id=\"2\""}})
        << int(Plain) << noXmlName.arg("Node", "attribute", "i\\$");
    QTest::newRow("attribute name i$ on a joined lane")
        << edited("control-granule.xml", {{"<Lane id=\"8\"", "<Lane id=\"8\" i$=\"\""}})
        << int(Join) << noXmlName.arg("Lane", "attribute", "i\\$");
    QTest::newRow("attribute name i$ on the root")
        << edited("network-full.xml", {{"author=", "i$=\"x\" author="}}) << int(Plain)
        << noXmlName.arg("Network", "attribute", "i\\$");
    QTest::newRow("attribute name i$ in a custom element")
        << edited("network-full.xml", {{"<Count edge=\"13\"", "<Count i$=\"1\" edge=\"13\""}})
        << int(Plain) << noXmlName.arg("Count", "attribute", "i\\$");
    QTest::newRow("custom element named F$o")
        << edited("network-full.xml", {{"<Remark id=\"-13\">free text</Remark>",
                                        "<F$o id=\"-13\">free text</F$o>"}})
        << int(Plain) << QStringLiteral("^Error xml row 18, column 7: Invalid XML name\\.$");
    QTest::newRow("attribute names beyond ASCII")
        << edited("network-full.xml", {{"shelter=", "abri\xc3\xa9=\"oui\" \xd0\xbd\xd0\xb0\xd0\xb2\xd0\xb5\xd1\x81=\"1\" shelter="}})
        << int(Plain) << QString();

    // Sector values a detector's element does not give.
    QTest::newRow("emergency detector without direction angle")
        << edited("control-granule.xml", {{" direction_angle=\"90\"", ""}}) << int(Plain)
        << QString();
    QTest::newRow("emergency detector without radius and sweep angle")
        << edited("control-granule.xml", {{" radius=\"20\"", ""}, {" sweep_angle=\"30\"", ""}})
        << int(Plain) << QString();

    // A stop line further back than its lane is long.
    QTest::newRow("stop line 12000000 m back")
        << edited("control-granule.xml", {{"<Stopline id=\"5\"/>",
                                           "<Stopline id=\"5\" offset=\"12000000\" "
                                           "auto_distance=\"false\"/>"}})
        << int(Plain) << QString();
    QTest::newRow("joined start line 12000000 m on")
        << edited("control-granule.xml", {{"<Startline id=\"24\"/>",
                                           "<Startline id=\"24\" offset=\"12000000\" "
                                           "auto_distance=\"false\"/>"}})
        << int(Join) << QString();

    // A document with full data whose lanes and edges give no lengths:
    // their geometry is worked out, and the line is kept on its lane.
    const QByteArray fullDataStopLine = edited(
        "control-granule.xml",
        {{"new_item_id=\"-59\">", "new_item_id=\"-59\" full_data=\"true\">"},
         {"<Stopline id=\"5\"/>", "<Stopline id=\"5\" offset=\"12000000\" auto_distance=\"false\"/>"}});
    QTest::newRow("stop line 12000000 m back, full data without lengths")
        << fullDataStopLine << int(Plain) << QString();
    QTest::newRow("joined stop line 12000000 m back, full data without lengths")
        << fullDataStopLine << int(Join) << QString();

    // Names of objects are no ids in SUMO's files.
    QTest::newRow("two bus stops named Market")
        << edited("control-granule.xml",
                  {{"<Startline id=\"28\"/>",
                    "<Startline id=\"28\"/>\n            <PtStop name=\"Market\" id=\"60\" "
                    "dist=\"40.000\" length=\"12.000\" allowed=\"8388864\"/>"}})
        << int(Plain) << QString();

    // A lane offset that rounds to none where it is written; lanes a
    // thousand kilometres and more beside their edge: junctions of that
    // size in the SUMO model.
    for (const char *offset : {"0.0004", "-0.0004", "1000000", "1e15", "-1e15"}) {
        QTest::addRow("lane offset %s", offset)
            << edited("control-granule.xml",
                      {{"<Edge id=\"3\" from=\"2\" to=\"1\" lanes_offset=\"1.750\">",
                        QByteArray("<Edge id=\"3\" from=\"2\" to=\"1\" lanes_offset=\"") +
                            offset + "\">"}})
            << int(Plain) << QString();
    }

    // A loop edge of no length: its lines keep their automatic distances
    // when the lane's geometry is worked out.
    QTest::newRow("loop lane of no length")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.11\">\n"
                      "  <Node id=\"1\" pos=\"0.00,0.00\" type=\"Controlled\"/>\n"
                      "  <Node id=\"6\" pos=\"100.00,0.00\" type=\"Controlled\"/>\n"
                      "  <Edge id=\"2\" from=\"1\" to=\"1\">\n"
                      "    <Lane id=\"3\"><Stopline id=\"4\"/><Startline id=\"5\"/></Lane>\n"
                      "  </Edge>\n"
                      "  <Edge id=\"7\" from=\"1\" to=\"6\">\n"
                      "    <Lane id=\"8\"><Stopline id=\"9\"/><Startline id=\"10\"/></Lane>\n"
                      "  </Edge>\n</Network>\n")
        << int(Plain) << QString();

    // An edge read again as a loop at a dead end, where its lane has no
    // lines for the connections it holds.
    const QString noLine =
        QStringLiteral("^Edge \\(row \\d+, column \\d+\\): lane '%1' has no %2$");
    QTest::newRow("joined edge made a loop at a dead end")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.11\">\n"
                      "  <Edge id=\"7\" from=\"2\" to=\"2\"><Lane id=\"8\"/></Edge>\n"
                      "</Network>\n")
        << int(Join) << noLine.arg("8", "startline");
    QTest::newRow("edge read again as a loop at a dead end")
        << edited("control-granule.xml",
                  {{"</Network>", "    <Edge id=\"3\" from=\"2\" to=\"2\"><Lane id=\"4\"/></Edge>\n"
                                  "</Network>"}})
        << int(Plain) << noLine.arg("4", "stopline");

    // A joined loop edge whose lane leads into itself.
    QTest::newRow("joined connection from a lane to itself")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.11\">\n"
                      "  <Node id=\"100\" pos=\"300.00,0.00\" type=\"Controlled\"/>\n"
                      "  <Edge id=\"101\" from=\"100\" to=\"100\">\n"
                      "    <Lane id=\"102\"><Stopline id=\"104\"/><Startline id=\"105\"/></Lane>\n"
                      "  </Edge>\n"
                      "  <Connection id=\"103\" from=\"102\" to=\"102\"/>\n</Network>\n")
        << int(Join) << QString();

    // Connections whose lanes do not meet: the start lane ends at another
    // node than the end lane starts at (a lane of an edge between two
    // junctions connected to itself).
    const QByteArray westJunction = "<Node id=\"2\" pos=\"-100.00,0.00\" type=\"Controlled\"/>";
    const QString notMeeting = QStringLiteral(
        "^%1 \\(row \\d+, column \\d+\\): lane '%2' does not end where lane '%3' starts$");
    QTest::newRow("connection from a lane to itself between two junctions")
        << edited("control-granule.xml",
                  {{"<Node id=\"2\" pos=\"-100.00,0.00\" type=\"DeadEnd\"/>", westJunction},
                   {"<Connection id=\"39\" from=\"4\" to=\"26\"/>",
                    "<Connection id=\"39\" from=\"4\" to=\"4\"/>"}})
        << int(Plain) << notMeeting.arg("Connection", "4", "4");
    QTest::newRow("joined connection between lanes of the base at two junctions")
        << QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.11\">\n  ") +
               westJunction + "\n  <Connection id=\"100\" from=\"8\" to=\"17\"/>\n</Network>\n"
        << int(Join) << notMeeting.arg("Connection", "8", "17");

    // A lane of the base read again behind the detector group of its edge
    // moves to another place among the lanes: the group takes the lanes'
    // new order once the document is read, as the next load reads it.
    const QByteArray laneAgainBehindGroup = edited(
        "control-granule.xml",
        {{"        <DetectorGroup allowed=\"288\" id=\"56\">\n            "
          "<Detector>53</Detector>\n",
          "        <Lane id=\"60\"><Stopline id=\"61\"/><Startline id=\"62\"/>"
          "<Detector id=\"63\" dist=\"-20\"/></Lane>\n"
          "        <DetectorGroup allowed=\"288\" id=\"56\">\n            <Detector>53</Detector>\n"
          "            <Detector>63</Detector>\n"},
         {"        </DetectorGroup>\n",
          "        </DetectorGroup>\n        <Lane id=\"4\" width=\"3.500\"><Stopline id=\"5\"/>"
          "<Startline id=\"6\"/><Detector id=\"53\" dist=\"-20\" tl_id=\"3\"/></Lane>\n"}});
    QTest::newRow("joined lane read again behind its edge's detector group")
        << laneAgainBehindGroup << int(Join) << QString();

    // The base document's coordinates read as degrees of longitude and
    // latitude into a network with a projection: lanes of a kilometre and
    // more, detectors measured along them.
    QByteArray geographic = fileBytes(QStringLiteral(KAV_FIXTURES_DIR "/control-granule.xml"));
    geographic.replace("100.00", "0.01").replace("-30.00,2.00", "-0.003,0.0002");
    // Positions worked out from what a group or granule holds: none when it
    // holds nothing.
    QTest::newRow("detector group without detectors")
        << edited("control-granule.xml", {{"            <Detector>53</Detector>\n", ""}})
        << int(Plain) << QString();
    QTest::newRow("joined granule without nodes")
        << edited("control-granule.xml", {{"        <Node>1</Node>\n", ""}}) << int(Join)
        << QString();
    // A granule whose node list lacks the junction of its signal groups:
    // its granule file would hold the groups without their connections.
    QTest::newRow("granule without nodes")
        << edited("control-granule.xml", {{"        <Node>1</Node>\n", ""}}) << int(Plain)
        << QString();
    QTest::newRow("joined junction of a signalled crosswalk read again as a dead end")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.11\">\n"
                      "  <CrossWalk id=\"100\" junc=\"1\" lane1=\"4\" dist1=\"10.00\" "
                      "lane2=\"8\" dist2=\"10.00\" width=\"4.00\"/>\n"
                      "  <Granule name=\"Centre\" id=\"50\" tl_id=\"7\">\n"
                      "    <SignalGroup name=\"K1\" id=\"51\" tl_id=\"1\" connections=\"38\" "
                      "crosswalks=\"100\"/>\n"
                      "    <SignalGroup name=\"K2\" id=\"52\" tl_id=\"2\" connections=\"46\"/>\n"
                      "    <Node>1</Node>\n  </Granule>\n"
                      "  <Node id=\"1\" pos=\"0.00,0.00\" type=\"DeadEnd\"/>\n</Network>\n")
        << int(Join) << QString();

    QTest::newRow("joined from geographic coordinates") << geographic << int(JoinProjected)
                                                        << QString();
}

} // namespace

class TestFuzz : public QObject
{
    Q_OBJECT

    struct Counts
    {
        int cases = 0;
        int loaded = 0;
        int joined = 0;
        int failedJoins = 0;
        int filesJoined = 0;
        int failedFileJoins = 0;
    };

    // What a loaded network is put through; a failure names the case.
    void exercise(Network &net, const QString &which, const QByteArray &document)
    {
        // What the read leaves for the event loop goes first (walking areas
        // of fewer than two items), as it does in a host.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString fault = roundTripFault(net);
        if (!fault.isEmpty()) {
            keep(document);
            QFAIL(qPrintable(which + QStringLiteral(": ") + fault));
        }
        net.toDiff(false);
        net.buildIndex();
        QVERIFY(net.exportToDOT(m_dir.filePath("net.dot")) || !net.errorString().isEmpty());
        const QString granuleFault = granuleFileFault(net);
        if (!granuleFault.isEmpty()) {
            keep(document);
            QFAIL(qPrintable(which + QStringLiteral(": ") + granuleFault));
        }
        const QList<NetObject *> objects = net.findChildren<NetObject *>();
        QByteArray some;
        QBuffer someBuffer(&some);
        someBuffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter someWriter(&someBuffer);
        net.save(someWriter, objects.mid(0, 5), false);
        QDir sumoDir(m_dir.filePath(QStringLiteral("sumo")));
        sumoDir.removeRecursively();
        sumoDir.mkpath(QStringLiteral("."));
        const QString exported = exportFault(net, sumoDir.path());
        if (!exported.isEmpty()) {
            keep(document);
            QFAIL(qPrintable(which + QStringLiteral(": ") + exported));
        }
    }

    // The document of a failing case, for a look at it.
    void keep(const QByteArray &document)
    {
        QFile out(m_dir.filePath("case.xml"));
        if (out.open(QIODevice::WriteOnly))
            out.write(document);
        qInfo("the case's document: %s", qPrintable(out.fileName()));
        m_dir.setAutoRemove(false);
    }

    // The document joined as a file into the network of every kind, with
    // fresh ids: a join that fails leaves the network's document as it
    // was, one that succeeds leaves a document that reads back.
    void joinAsFile(const QByteArray &document, const QString &which, Counts *counts)
    {
        const QString path = m_dir.filePath(QStringLiteral("joined.xml"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(document);
        }
        Network net;
        QVERIFY(loadText(net, m_everyKind));
        const QByteArray before = saveWhole(net);
        if (net.join(path)) {
            ++counts->filesJoined;
            const QByteArray after = saveWhole(net);
            Network again;
            if (after.isEmpty() || !loadText(again, after)) {
                keep(document);
                QFAIL(qPrintable(which + QStringLiteral(" joined as a file: the document does "
                                                        "not read back: ") +
                                 (after.isEmpty() ? net.errorString() : again.errorString())));
            }
            return;
        }
        ++counts->failedFileJoins;
        const QString error = net.errorString();
        const QByteArray after = saveWhole(net);
        if (after != before) {
            keep(document);
            QFAIL(qPrintable(QStringLiteral("%1: a failed join of the file changed the network "
                                            "(%2), %3")
                                 .arg(which, error, firstDifference(before, after))));
        }
    }

    QTemporaryDir m_dir;
    QByteArray m_everyKind;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_everyKind = everyKindDocument();
    }

    // Each seed document loads and passes the checks of the cases; together
    // they hold an object of every class a document holds.
    void seeds_data()
    {
        QTest::addColumn<QByteArray>("document");
        for (const SeedDocument &seed : seedDocuments())
            QTest::newRow(qPrintable(seed.name)) << seed.text;
    }
    void seeds()
    {
        QFETCH(QByteArray, document);
        const FuzzDocuments::QuietWarnings quiet;
        Network net;
        QVERIFY2(loadText(net, document), qPrintable(net.errorString()));
        const QString fault = roundTripFault(net);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QString granuleFault = granuleFileFault(net);
        QVERIFY2(granuleFault.isEmpty(), qPrintable(granuleFault));
        QTemporaryDir dir;
        const QString exported = exportFault(net, dir.path());
        QVERIFY2(exported.isEmpty(), qPrintable(exported));
    }
    void seedsHoldEveryKind()
    {
        QStringList classes;
        for (const NetObjectType &type : netObjectTypes)
            classes << QString::fromLatin1(type.className);
        classes << "Kavrela::Lane" << "Kavrela::Stopline" << "Kavrela::SignalGroup"
                << "Kavrela::Detector" << "Kavrela::DetectorGroup" << "Kavrela::EmergencyDetector"
                << "Kavrela::PtStop" << "Kavrela::CustomObject";
        const FuzzDocuments::QuietWarnings quiet;
        QSet<QString> held;
        bool startline = false;
        for (const SeedDocument &seed : seedDocuments()) {
            Network net;
            QVERIFY2(loadText(net, seed.text), qPrintable(seed.name));
            for (NetObject *object : net.findChildren<NetObject *>()) {
                held.insert(QString::fromLatin1(object->metaObject()->className()));
                if (auto *line = qobject_cast<Stopline *>(object))
                    startline = startline || !line->isStopline();
            }
        }
        for (const QString &name : classes)
            QVERIFY2(held.contains(name), qPrintable(name));
        QVERIFY(startline);
    }

    void knownCases_data() { addKnownCases(); }
    void knownCases()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, mode);
        QFETCH(QString, refusal);
        const FuzzDocuments::QuietWarnings quiet;
        Network net;
        const bool loaded = loadCase(net, document, Mode(mode));
        if (!refusal.isEmpty()) {
            QVERIFY2(!loaded, "the document loads");
            QVERIFY2(QRegularExpression(refusal).match(net.errorString()).hasMatch(),
                     qPrintable(net.errorString()));
            return;
        }
        QVERIFY2(loaded, qPrintable(net.errorString()));
        const QString fault = roundTripFault(net);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QString granuleFault = granuleFileFault(net);
        QVERIFY2(granuleFault.isEmpty(), qPrintable(granuleFault));
        QTemporaryDir dir;
        const QString exported = exportFault(net, dir.path());
        QVERIFY2(exported.isEmpty(), qPrintable(exported));
    }

    void mutatedFixtures()
    {
        QElapsedTimer timer;
        timer.start();
        const QList<SeedDocument> seeds = seedDocuments();
        const int total = mutatedCaseCount();
        QVERIFY(total > 0);

        const FuzzDocuments::QuietWarnings quiet;

        Counts counts;
        const quint32 seed = FuzzDocuments::runSeed();
        qInfo("fuzz: seed %u", seed);
        Mutator mutator = currentMutator(seed);
        // The seed documents take turns, so that every one has its share at
        // any count.
        for (int i = 0; i < total; ++i) {
            const SeedDocument &from = seeds.at(i % seeds.size());
            const QByteArray document = mutator.mutate(from.text);
            const QString which = QStringLiteral("%1 case %2 (seed %3)").arg(from.name).arg(i).arg(seed);
            ++counts.cases;
            {
                Network net;
                if (loadText(net, document)) {
                    ++counts.loaded;
                    exercise(net, which, document);
                }
            }
            for (const Mode mode : {Join, JoinProjected}) {
                if (QTest::currentTestFailed())
                    return;
                Network net;
                QVERIFY(loadText(net, baseDocument(mode == JoinProjected)));
                const QByteArray before = saveWhole(net);
                if (loadText(net, document, true)) {
                    ++counts.joined;
                    exercise(net, which + QStringLiteral(" joined"), document);
                } else {
                    ++counts.failedJoins;
                    const QString error = net.errorString();
                    const QByteArray after = saveWhole(net);
                    if (after != before)
                        keep(document);
                    QVERIFY2(after == before,
                             qPrintable(QStringLiteral("%1: a failed join changed the "
                                                       "network (%2), %3")
                                            .arg(which, error, firstDifference(before, after))));
                }
            }
            if (QTest::currentTestFailed())
                return;
            // Every second case is also joined as a file.
            if (i % 2 == 0) {
                joinAsFile(document, which, &counts);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        qInfo("fuzz: %d seed documents, %d cases: %d loaded, %d joins, %d joins failed, "
              "%d joined as files, %d joins of files failed; %lld ms",
              int(seeds.size()), counts.cases, counts.loaded, counts.joined, counts.failedJoins,
              counts.filesJoined, counts.failedFileJoins, timer.elapsed());
    }
};

// SUMO and netconvert on the exports of the table's documents that load and
// of a sample of the mutated cases: each network's project runs in SUMO with
// its detectors and bus stops, and netconvert builds a network from its
// converter input that SUMO runs too. An export that refuses a network says
// why and is not run.
class TestFuzzExt : public QObject
{
    Q_OBJECT

    // Empty when SUMO and netconvert accept the network's exports; else
    // their complaint.
    QString programsFault(Network &net)
    {
        QTemporaryDir dir;
        QSharedPointer<SUMONet> sumo = net.toSUMO();
        if (!sumo || !sumo->saveAsProject(dir.path(), nullptr))
            return QString();
        ++m_runs;
        QStringList arguments = {"-n", sumo->netFileName(), "--end", "1", "--no-step-log"};
        QStringList additionals;
        for (const QString &file : {sumo->detectorFileName(), sumo->busStopsFileName()}) {
            if (QFileInfo::exists(QDir(dir.path()).filePath(file)))
                additionals << file;
        }
        if (!additionals.isEmpty())
            arguments << "-a" << additionals.join(',');
        const ProgramRun::Run run = ProgramRun::run(m_sumo, dir.path(), arguments);
        if (run.exitCode != 0 || run.output.contains(QLatin1String("Error:")))
            return QStringLiteral("sumo: ") + run.output;
        // netconvert builds nothing of a network without junctions.
        if (sumo->junctionCount() == 0 || !sumo->saveAsSource(dir.path(), nullptr))
            return QString();
        QString log;
        if (!SumoDrive::convert(m_netconvert, dir.path(), sumo->nodeFileName(),
                                sumo->edgeFileName(), sumo->connectionFileName(),
                                "converted.net.xml", &log))
            return QStringLiteral("netconvert: ") + log;
        const ProgramRun::Run converted = ProgramRun::run(
            m_sumo, dir.path(), {"-n", "converted.net.xml", "--end", "1", "--no-step-log"});
        if (converted.exitCode != 0 || converted.output.contains(QLatin1String("Error:")))
            return QStringLiteral("sumo on the converted network: ") + converted.output;
        return QString();
    }

    QString m_sumo;
    QString m_netconvert;
    int m_runs = 0;

private slots:
    void initTestCase()
    {
        m_sumo = SUMONet::sumo_exe(false);
        m_netconvert = SUMONet::sumo_tool_path(QStringLiteral("netconvert"));
    }

    void knownCases_data() { addKnownCases(); }
    void knownCases()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, mode);
        QFETCH(QString, refusal);
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        if (!refusal.isEmpty())
            QSKIP("refused at load");
        const FuzzDocuments::QuietWarnings quiet;
        Network net;
        QVERIFY2(loadCase(net, document, Mode(mode)), qPrintable(net.errorString()));
        const QString fault = programsFault(net);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The seed documents themselves.
    void seeds_data()
    {
        QTest::addColumn<QByteArray>("document");
        for (const SeedDocument &seed : seedDocuments())
            QTest::newRow(qPrintable(seed.name)) << seed.text;
    }
    void seeds()
    {
        QFETCH(QByteArray, document);
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        const FuzzDocuments::QuietWarnings quiet;
        // Each reads into an empty network; a join into the base with
        // projection that the reader refuses (ids of the base, coordinates
        // taken as degrees) is not run.
        for (const Mode mode : {Plain, JoinProjected}) {
            Network net;
            const bool loaded = loadCase(net, document, mode);
            if (mode != Plain && !loaded)
                continue;
            QVERIFY2(loaded, qPrintable(net.errorString()));
            const QString fault = programsFault(net);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // Every seed document's cases of every tenth round of the fuzz test,
    // read and joined into the base with projection.
    void mutatedSample()
    {
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        QElapsedTimer timer;
        timer.start();
        m_runs = 0;
        const QList<SeedDocument> seeds = seedDocuments();
        const int total = mutatedCaseCount();
        const FuzzDocuments::QuietWarnings quiet;
        const quint32 seed = FuzzDocuments::runSeed();
        qInfo("fuzz ext: seed %u", seed);
        Mutator mutator = currentMutator(seed);
        int sampled = 0;
        for (int i = 0; i < total; ++i) {
            const SeedDocument &from = seeds.at(i % seeds.size());
            const QByteArray document = mutator.mutate(from.text);
            // Every tenth round over the seed documents.
            if ((i / seeds.size()) % 10 != 0)
                continue;
            ++sampled;
            for (const Mode mode : {Plain, JoinProjected}) {
                Network net;
                if (!loadCase(net, document, mode))
                    continue;
                const QString fault = programsFault(net);
                QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1 case %2%3 (seed %4): %5")
                                                         .arg(from.name)
                                                         .arg(i)
                                                         .arg(mode == Plain ? "" : " joined")
                                                         .arg(seed)
                                                         .arg(fault)));
            }
        }
        qInfo("fuzz ext: %d cases sampled, %d exports run in SUMO; %lld ms", sampled, m_runs,
              timer.elapsed());
    }
};

KAV_TEST(TestFuzz)
KAV_TEST(TestFuzzExt)
#include "tst_fuzz.moc"
