// The signal-definition file of the legacy SUMO export.
#include "readonlydirectory.h"
#include "sumofixture.h"
#include "exportfiles.h"
#include "testregistry.h"

#include "legacy/control/compositedetector.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/granule.h"
#include "legacy/control/signalgroup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using ExportFiles::readText;

namespace {

// The elements below the root, one line each in document order: one blank
// per level below tl, the name, the attributes and the element's own text.
QStringList outline(const QString &path)
{
    QStringList lines;
    QXmlStreamReader reader(readText(path));
    // Counts the open elements, the root included: 1 inside tldefs, 2 inside a tl and 3 inside a
    // junction.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            // The root gets no line, as its indentation would be depth 1 - 2 = -1. Its attribute
            // is compared in the tests that check the whole file text.
            if (depth == 1)
                continue;
            // A tl at depth 2 gets no blank and its junction at depth 3 gets one, which gives "tl
            // id=7" and " junction id=1 ...".
            QString line = QString(depth - 2, QLatin1Char(' ')) + reader.name().toString();
            // Attributes are appended in the order in which they stand in the file, so an expected
            // row also fixes that order, as in "sg id=6 sumo_green=GGr".
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                line += QStringLiteral(" %1=%2").arg(attribute.name().toString(),
                                                     attribute.value().toString());
            lines << line;
        } else if (reader.isEndElement()) {
            --depth;
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            // Text goes to the line of the element started last, so it must stand before any child
            // element to land at its owner. There must be a line already: text directly below the
            // root, ahead of the first child, would call last() on an empty list.
            lines.last() += QStringLiteral(" '") + reader.text().toString() + QLatin1Char('\'');
        }
    }
    // A malformed file ends the loop early. The additional line makes a comparison with the whole
    // outline fail and shows the parser's message in the test output.
    if (reader.hasError())
        lines << QStringLiteral("error: ") + reader.errorString();
    return lines;
}

// Picks the elements of one kind whatever their depth, since the indentation is trimmed before the
// comparison. Callers pass the name with a trailing blank, so that "sg " does not match a longer
// element name beginning with the same letters. Document order is kept.
QStringList withPrefix(const QStringList &lines, const QString &prefix)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (line.trimmed().startsWith(prefix))
            kept << line.trimmed();
    }
    return kept;
}

// The four-arm junction of the fixture in a granule with controller
// number 7.
struct FourArms
{
    // The junction has to be built first, because buildFourArms() must have provided f.centre
    // before the granule can take it as its node. Tests create their SUMONetPrivate after this, so
    // the model is made from a network that already has the granule.
    FourArms()
    {
        f.buildFourArms();
        granule = new Granule(&f.net);
        granule->setTlId(7);
        granule->addNode(f.centre);
        f.net.addItem(granule);
    }

    // The network object the link of that index of the centre junction
    // was made from.
    NetObject *linkObject(const SUMONetPrivate &m, int index) const
    {
        // "1" is the id of the centre junction in the export model, the same one the expected
        // outline shows as "junction id=1". A missing junction or link gives a null result, which
        // callers have to check.
        SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        SUMOConnection *link = junction ? junction->connection(index) : nullptr;
        return link ? f.net.findObject(link->netConnectionId()) : nullptr;
    }

    // Each call makes a new group, even for a number used before. The group starts without links;
    // the caller adds connections or crosswalks to it.
    SignalGroup *group(int tlId)
    {
        auto *group = new SignalGroup(granule);
        group->setTlId(tlId);
        f.net.addItem(group);
        return group;
    }

    SumoFixture f;
    Granule *granule = nullptr;
};

// A signal group of a row: "tlId:link,link[:sumo_green]".
struct GroupSpec
{
    int tlId = 0;
    QList<int> links;
    // Empty when the row names no green text; the property "sumo_green" is then not set on the
    // group at all.
    QString green;
};

// "6:7,8:GGr" splits into "6", "7,8" and "GGr" and gives tlId 6, links 7 and 8 and green "GGr".
// Missing parts come back from value() as empty strings, so "1:4" has an empty green. For "9:" the
// skipped empty part leaves the links empty instead of adding a link 0.
GroupSpec groupSpec(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    GroupSpec spec;
    spec.tlId = parts.value(0).toInt();
    for (const QString &link : parts.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        spec.links << link.toInt();
    spec.green = parts.value(2);
    return spec;
}

} // namespace

// Each test builds a network, makes a SUMONetPrivate from it, lets saveTlDefs() write into a
// temporary directory and compares the file or its outline. The network is declared ahead of the
// model and so outlives it. What a test changes between making the model and saving shows that the
// writer takes this from the network objects at save time: node type, signal properties and signal
// groups. Detectors and buttons are set up before the model is made.
class TestLegacySumoTlDefs : public QObject
{
    Q_OBJECT

private slots:
    // The file is written also without granules; its root always names the
    // projection, empty when no plane is defined.
    void emptyNetwork_data()
    {
        QTest::addColumn<bool>("projection");
        QTest::newRow("plane defined") << true;
        QTest::newRow("no plane") << false;
    }

    void emptyNetwork()
    {
        QFETCH(bool, projection);
        SumoFixture f;
        // The projection is cleared after the fixture is built, so the row "no plane" does not
        // depend on what the fixture's constructor leaves behind.
        if (!projection)
            clearProjection();
        const QString definition = QString::fromUtf8(projectionStr());
        // Checks the precondition of both rows: a text with the plane defined, none after
        // clearing. Without it the comparison of the file could succeed with the same projection
        // in both rows.
        QCOMPARE(definition.isEmpty(), !projection);
        SUMONetPrivate m(&f.net);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("net.tldef.xml"));
        // A successful save has to reset the message, otherwise the caller would take the old text
        // for a failure of this one.
        m.errorString = QStringLiteral("left by an earlier writer");
        m.saveTlDefs(path);
        QCOMPARE(m.errorString, QString());
        QCOMPARE(readText(path), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                "<tldefs proj_param=\"%1\"/>\n")
                                     .arg(definition));
    }

    // A granule whose nodes are dead ends (here: its junction became one
    // after the export model was built) holds only the section detectors
    // that belong to it: by controller number, or without one by the edges
    // of both detector groups.
    void deadEndGranule_data()
    {
        QTest::addColumn<int>("sectionTl");
        QTest::addColumn<bool>("written");
        QTest::newRow("edges of the granule") << 0 << true;
        QTest::newRow("its controller number") << 7 << true;
        // The edges are the same as in the first row, so this row shows that a differing
        // controller number outweighs matching edges.
        QTest::newRow("another controller number") << 8 << false;
    }

    void deadEndGranule()
    {
        QFETCH(int, sectionTl);
        QFETCH(bool, written);
        SumoFixture f;
        f.buildTJunction();
        auto *granule = new Granule(&f.net);
        granule->setTlId(7);
        granule->addNode(f.centre);
        f.net.addItem(granule);
        auto *start = new DetectorGroup(f.westEdge);
        auto *end = new DetectorGroup(f.eastEdge);
        auto *first = new Detector(f.westEdge->lane(0));
        first->setDistance(20);
        // An input number of the kind that yields a dt element in detectorInputs(); the expected
        // text below has none for the dead end.
        first->setTlId(1);
        auto *last = new Detector(f.eastEdge->lane(0));
        last->setDistance(30);
        f.net.addItem(first, 0);
        f.net.addItem(last, 0);
        start->addDetector(first);
        end->addDetector(last);
        f.net.addItem(start);
        f.net.addItem(end);
        auto *section = new CompositeDetector(&f.net);
        section->setObjectName(QStringLiteral("W-E"));
        section->setStart(start);
        section->setEnd(end);
        section->setTl(sectionTl);
        f.net.addItem(section);
        // The model has to be made while the node is still a junction. Changing the type first
        // would test a network that never had a junction there.
        SUMONetPrivate m(&f.net);
        f.centre->setType(Node::DeadEnd);
        // The granule still holds its node after the change of type, so the file is tested for a
        // dead-end node and not for an empty granule.
        QCOMPARE(granule->nodes(), QList<Node *>{f.centre});

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("net.tldef.xml"));
        m.saveTlDefs(path);
        QCOMPARE(m.errorString, QString());
        // The detector's id is both the attribute and the element's text; a single arg() call
        // replaces both %1 markers.
        const QString sens =
            QStringLiteral("    <tl id=\"7\">\n"
                           "        <sens id=\"%1\" name=\"W-E\">%1</sens>\n"
                           "    </tl>\n")
                .arg(section->id());
        // The arg() overload with two strings replaces both markers in one pass, so a percent sign
        // in the projection text cannot be taken for a marker. A section that does not belong to
        // the granule still leaves the empty tl element.
        QCOMPARE(readText(path),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<tldefs proj_param=\"%1\">\n"
                                "%2"
                                "</tldefs>\n")
                     .arg(QString::fromUtf8(projectionStr()),
                          written ? sens : QStringLiteral("    <tl id=\"7\"/>\n")));
    }

    // One state letter per link: "O", or the first letter of the link's
    // connection's or crosswalk's "sumo_signal".
    void initialState_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("state");
        // Link -1 sets no property. The 14 letters stand for links 0 to 13, so the letter at
        // position n belongs to link n.
        QTest::newRow("none") << -1 << QString() << "OOOOOOOOOOOOOO";
        QTest::newRow("connection G") << 3 << "G" << "OOOGOOOOOOOOOO";
        QTest::newRow("first letter") << 0 << "gr" << "gOOOOOOOOOOOOO";
        // The property is set but has no first letter, so the state falls back to "O" as if it
        // were missing.
        QTest::newRow("empty text") << 5 << "" << "OOOOOOOOOOOOOO";
        QTest::newRow("crosswalk G") << 13 << "G" << "OOOOOOOOOOOOOG";
    }

    void initialState()
    {
        QFETCH(int, link);
        QFETCH(QString, signal);
        QFETCH(QString, state);
        FourArms a;
        SUMONetPrivate m(&a.f.net);
        if (link >= 0) {
            // The property goes on the network object, not on the link of the model, and it is set
            // after the model was made. The writer thus has to look the object up again when it
            // saves.
            NetObject *object = a.linkObject(m, link);
            QVERIFY(object);
            object->setProperty("sumo_signal", signal);
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("net.tldef.xml"));
        m.saveTlDefs(path);
        // The whole outline is compared, so the test also fails when an sg or dt element appears
        // although the network has neither groups nor detectors.
        QCOMPARE(outline(path),
                 (QStringList{QStringLiteral("tl id=7"),
                              QStringLiteral(" junction id=1 connections_count=14 init_state=") +
                                  state}));
    }

    // One sg per signal group holding links of the junction, in the order
    // in which the links first name the groups; its text lists the group's
    // link indices.
    void signalGroups_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("expected");
        // Group 1 is made first, but link 0 names group 2 before link 4 names group 1, so group 2
        // is written first. Link 4 appears in both texts.
        QTest::newRow("later group named first")
            << QStringList{"1:4", "2:0,4"} << QStringList{"sg id=2 '0,4'", "sg id=1 '4'"};
        // Link 2 names both groups at once. Group 3, which was made and given the link first,
        // precedes group 1 despite its higher number.
        QTest::newRow("link of two groups")
            << QStringList{"3:2", "1:2,3"} << QStringList{"sg id=3 '2'", "sg id=1 '2,3'"};
        QTest::newRow("crosswalk group")
            << QStringList{"4:12", "5:1"} << QStringList{"sg id=5 '1'", "sg id=4 '12'"};
        // Link 6 comes before 7 and 8, so group 2 leads. Only the group with the property carries
        // the attribute, and its text is written whole, not cut to one letter as in the initial
        // state.
        QTest::newRow("sumo_green")
            << QStringList{"6:7,8:GGr", "2:6"}
            << QStringList{"sg id=2 '6'", "sg id=6 sumo_green=GGr '7,8'"};
        QTest::newRow("group without links") << QStringList{"9:"} << QStringList{};
    }

    void signalGroups()
    {
        QFETCH(QStringList, groups);
        QFETCH(QStringList, expected);
        FourArms a;
        SUMONetPrivate m(&a.f.net);
        for (const QString &text : groups) {
            const GroupSpec spec = groupSpec(text);
            SignalGroup *group = a.group(spec.tlId);
            if (!spec.green.isEmpty())
                group->setProperty("sumo_green", spec.green);
            for (int link : spec.links) {
                // The type of the network object decides how the link joins the group. A null
                // object matches neither cast and ends the test through QFAIL, so a wrong index in
                // a row cannot pass as a group with fewer links.
                NetObject *object = a.linkObject(m, link);
                if (auto *connection = qobject_cast<Connection *>(object))
                    group->addConnection(connection);
                else if (auto *crosswalk = qobject_cast<CrossWalk *>(object))
                    group->addCrossWalk(crosswalk);
                else
                    QFAIL("a link without network object");
            }
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("net.tldef.xml"));
        m.saveTlDefs(path);
        QCOMPARE(withPrefix(outline(path), QStringLiteral("sg ")), expected);
    }

    // A crosswalk's push buttons: per walking-area item of the crosswalk
    // the button of the crosswalk end the item holds, when that one is 0 or
    // more. The corner area holds the west crosswalk's first end and the
    // north crosswalk's second end.
    void buttons_data()
    {
        QTest::addColumn<bool>("west");
        QTest::addColumn<int>("button1");
        QTest::addColumn<int>("button2");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("button1 3, button2 -1")
            << true << 3 << -1 << QStringList{"button id=3 edge=:1_c0 wa=:1_w0"};
        // The west crosswalk's item holds its first end, so button 4 of the second end is not
        // written, although it is a valid number.
        QTest::newRow("only the other end's button") << true << -1 << 4 << QStringList{};
        QTest::newRow("second end") << false << -1 << 4
                                    << QStringList{"button id=4 edge=:1_c1 wa=:1_w0"};
        QTest::newRow("second end, button1 only") << false << 3 << -1 << QStringList{};
        // 0 is a valid button number and only negative ones mean no button. Button 5 of the other
        // end stays out.
        QTest::newRow("button 0") << true << 0 << 5
                                  << QStringList{"button id=0 edge=:1_c0 wa=:1_w0"};
        QTest::newRow("no button") << true << -1 << -1 << QStringList{};
    }

    void buttons()
    {
        QFETCH(bool, west);
        QFETCH(int, button1);
        QFETCH(int, button2);
        QFETCH(QStringList, expected);
        FourArms a;
        CrossWalk *crosswalk = west ? a.f.cwWest : a.f.cwNorth;
        crosswalk->setButton1(button1);
        crosswalk->setButton2(button2);
        SUMONetPrivate m(&a.f.net);
        SignalGroup *group = a.group(2);
        group->addCrossWalk(crosswalk);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("net.tldef.xml"));
        m.saveTlDefs(path);
        const QStringList lines = outline(path);
        // Makes sure that the group was written, so that an empty button list cannot come from a
        // missing sg element.
        QCOMPARE(withPrefix(lines, QStringLiteral("sg ")).size(), 1);
        QCOMPARE(withPrefix(lines, QStringLiteral("button ")), expected);
    }

    // The controller inputs of the junction's detectors; of detectors with
    // one input number one is kept: on lanes the one nearer the node (the
    // later one at equal distances), a lane's before a lane connection's,
    // of two on connections the earlier one. A detector is "lane@metres
    // from the lane's start:input"; lane "w0" is the west arm's inbound car
    // lane, "s0" the south arm's, "ws" and "ss" the straight connections
    // leaving the west and the south arm.
    void detectorInputs_data()
    {
        QTest::addColumn<QStringList>("detectors");
        // Indices into the row's detectors, in the order in which their dt elements are expected.
        QTest::addColumn<QList<int>>("kept");
        // The lane is 80 m long: 80 - 55 = 25 m and 80 - 70 = 15 m remain to the node. The larger
        // distance from the start is the nearer detector, so index 1 is kept.
        QTest::newRow("25 m and 15 m from the node")
            << QStringList{"w0@55:5", "w0@70:5"} << QList<int>{1};
        QTest::newRow("nearer one first") << QStringList{"w0@70:5", "w0@55:5"} << QList<int>{0};
        QTest::newRow("equally far") << QStringList{"w0@60:5", "w0@60:5"} << QList<int>{1};
        QTest::newRow("other arm") << QStringList{"w0@40:5", "s0@70:5"} << QList<int>{1};
        // Different input numbers do not compete, so both detectors are written whatever their
        // distances.
        QTest::newRow("other input numbers")
            << QStringList{"w0@40:5", "w0@60:6"} << QList<int>{0, 1};
        QTest::newRow("no input number") << QStringList{"w0@40:-1"} << QList<int>{};
        QTest::newRow("lane before a later connection")
            << QStringList{"w0@40:5", "ws@2:5"} << QList<int>{0};
        QTest::newRow("lane before an earlier connection")
            << QStringList{"ss@2:5", "w0@40:5"} << QList<int>{1};
        // The detector on "ss" is kept although it stands second in the row, so "earlier" does not
        // mean the order in which the detectors are made.
        QTest::newRow("two connections") << QStringList{"ws@2:5", "ss@2:5"} << QList<int>{1};
    }

    void detectorInputs()
    {
        QFETCH(QStringList, detectors);
        QFETCH(QList<int>, kept);
        FourArms a;
        SumoFixture &f = a.f;
        // The straight connection leaving a SUMO lane, found in a first model.
        QHash<QString, Connection *> straight;
        {
            // This model serves only to find the connections and is gone at the end of the block.
            // The model under test is made later, when the detectors are in the network.
            SUMONetPrivate probe(&f.net);
            SUMOJunction *junction = probe.findJunction(QStringLiteral("1"));
            QVERIFY(junction);
            for (int i = 0; i < junction->connectionsCount(); ++i) {
                SUMOConnection *link = junction->connection(i);
                // A link without an origin lane is left out, as the lane's id is the key. The ids
                // "2-1_0" and "4-1_0" are looked up below for the west and the south arm.
                if (link->dir() == QLatin1String("s") && link->from())
                    straight.insert(link->from()->id(), qobject_cast<Connection *>(
                                                            f.net.findObject(link->netConnectionId())));
            }
        }
        QList<Detector *> made;
        for (const QString &text : detectors) {
            // "w0@55:5" gives host "w0", distance 55 and input 5.
            const QString host = text.section(QLatin1Char('@'), 0, 0);
            const double distance = text.section(QLatin1Char('@'), 1).section(QLatin1Char(':'), 0, 0).toDouble();
            const int input = text.section(QLatin1Char(':'), 1).toInt();
            QObject *parent = nullptr;
            if (host == QLatin1String("w0"))
                parent = f.westEdge->lane(0);
            else if (host == QLatin1String("s0"))
                parent = f.southEdge->lane(0);
            else if (host == QLatin1String("ws"))
                parent = straight.value(QStringLiteral("2-1_0"));
            else if (host == QLatin1String("ss"))
                parent = straight.value(QStringLiteral("4-1_0"));
            // Stops at an unknown host and also at a straight connection that was not found, since
            // value() then returns null. The row's text tells which detector is meant.
            QVERIFY2(parent, qPrintable(text));
            auto *detector = new Detector(parent);
            detector->setDistance(distance);
            detector->setTlId(input);
            f.net.addItem(detector, 0);
            made << detector;
        }
        SUMONetPrivate m(&f.net);
        // Each detector must have reached the model. A dt element missing from the file then comes
        // from the choice made while writing and not from a detector the model never took over.
        for (Detector *detector : made)
            QVERIFY(std::any_of(m.detectors.cbegin(), m.detectors.cend(),
                                [&](const SUMODetector *d) {
                                    return d->id() == QString::number(detector->id());
                                }));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("net.tldef.xml"));
        m.saveTlDefs(path);
        QStringList expected;
        for (int i : kept)
            expected << QStringLiteral("dt id=%1 '%2'").arg(made.at(i)->tlId()).arg(made.at(i)->id());
        const QStringList lines = outline(path);
        QCOMPARE(withPrefix(lines, QStringLiteral("dt ")), expected);
        // The inputs follow the junction.
        if (!expected.isEmpty())
            QCOMPARE(lines.at(1).left(9), QStringLiteral(" junction"));
    }

    void unwritableDirectory()
    {
        FourArms a;
        SUMONetPrivate m(&a.f.net);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Declared after the temporary directory and so destroyed before it, while the directory
        // still exists.
        KavTest::ReadOnlyDirectory guard(dir.path());
        // Where the directory stays writable, the save would succeed and there would be no failure
        // to test.
        if (guard.writable())
            QSKIP("the directory cannot be made read-only here");
        const QString path = dir.filePath(QStringLiteral("net.tldef.xml"));
        m.saveTlDefs(path);
        const QString expected = QStringLiteral("Error save tlDef file %1: ").arg(path);
        QVERIFY2(m.errorString.startsWith(expected), qPrintable(m.errorString));
        // Something has to follow the fixed beginning, so that the message also gives a reason and
        // not just the path.
        QVERIFY(m.errorString.size() > expected.size());
        QVERIFY(!QFile::exists(path));
    }
};

KAV_TEST(TestLegacySumoTlDefs)

#include "tst_sumotldefs.moc"
