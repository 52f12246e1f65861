// The project of the legacy SUMO export: the network file written from the
// model, the GUI view settings, the configuration naming the file set, and
// what the export writes when a file cannot be written.
#include "filesizelimit.h"
#include "readonlydirectory.h"
#include "sumofixture.h"
#include "legacy/sumo/sumonet.h"
#include "exportfiles.h"
#include "testregistry.h"
#include "writtendocuments.h"

#include "legacy/model/customobject.h"
#include "legacy/control/detector.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using ExportFiles::readText;
using ExportFiles::writeText;
using ExportFiles::EnvironmentValue;

namespace {

// The kinds of the root's children in file order, each run of one kind
// once: "internal edge" (an edge with a function), "edge", "tlLogic",
// "junction", "internal junction" (id beginning with ':'), "connection".
QStringList childKinds(const QString &path, QString *rootVersion)
{
    QFile file(path);
    // A file that cannot be opened and a file without a root come back as a list with one telling
    // text. The caller's comparison then fails and shows the cause.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    QXmlStreamReader xml(&file);
    QStringList kinds;
    if (!xml.readNextStartElement())
        return {QStringLiteral("no root")};
    *rootVersion = xml.attributes().value(QLatin1String("version")).toString();
    // Each pass reads one direct child of the root, and the loop ends with the root's end tag.
    while (xml.readNextStartElement()) {
        QString kind = xml.name().toString();
        const QXmlStreamAttributes attributes = xml.attributes();
        // The attribute's presence alone makes an edge internal; its value is not looked at.
        if (kind == QLatin1String("edge") && attributes.hasAttribute(QLatin1String("function")))
            kind = QStringLiteral("internal edge");
        if (kind == QLatin1String("junction")
            && attributes.value(QLatin1String("id")).startsWith(QLatin1Char(':')))
            kind = QStringLiteral("internal junction");
        // Two edges followed by a junction give "edge", "junction". A kind that returns after
        // another one is listed a second time, so elements written out of order make the list
        // differ.
        if (kinds.isEmpty() || kinds.constLast() != kind)
            kinds << kind;
        // Moves to the end of this child. Without it the next pass would go down into the child's
        // own elements and list them as if they were children of the root.
        xml.skipCurrentElement();
    }
    // A document that breaks off gets one more entry, so it cannot pass for a complete one with
    // the same kinds.
    if (xml.hasError())
        kinds << QStringLiteral("error: ") + xml.errorString();
    return kinds;
}

// The attribute of the first element of that name; a null text when there
// is no such element.
QString attributeOf(const QString &path, const QString &element, const QString &attribute)
{
    // An unreadable file, a missing element and a missing attribute all give an empty text. A test
    // that expects an empty value therefore also needs a check that the file has content, as
    // configuration() does with the net-file value.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // The reader passes over all elements at any depth, so the name may belong to a nested
        // element such as the viewport or the remote port.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == element)
            return xml.attributes().value(attribute).toString();
    }
    return QString();
}


// A SUMO found through SUMO_HOME that prints versionLine, or none at all
// when versionLine is null; PATH names an empty directory so that no
// installed SUMO answers the version probe.
class FakeSumo
{
public:
    // The default line makes the export take the program for version 1, and file lists are then
    // separated by commas.
    explicit FakeSumo(const QByteArray &versionLine = "Eclipse SUMO sumo Version 1.8.0")
    {
        QDir(m_home.path()).mkdir(QStringLiteral("bin"));
        // Tests for null and not for empty: QByteArray() leaves the bin directory without a
        // program, while an empty but non-null line would still make one that prints a blank line.
        if (!versionLine.isNull()) {
            QFile sumo(m_home.filePath(QStringLiteral("bin/sumo")));
            if (sumo.open(QIODevice::WriteOnly))
                sumo.write("#!/bin/sh\necho '" + versionLine + "'\n");
            sumo.close();
            // The script can only be run with the owner's execute permission, which a newly
            // written file does not have by itself.
            sumo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                | QFileDevice::ExeOwner);
        }
        // Set last, when the program is in place, so the variable never names a directory that is
        // still being filled.
        m_sumoHome.reset(new EnvironmentValue("SUMO_HOME", QFile::encodeName(m_home.path())));
        m_path.reset(new EnvironmentValue("PATH", QFile::encodeName(m_emptyPath.path())));
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_emptyPath;
    // Members are destroyed in the reverse order of their declaration. These two come after the
    // directories, so they end first, while the directories that they name still exist.
    QScopedPointer<EnvironmentValue> m_sumoHome;
    QScopedPointer<EnvironmentValue> m_path;
};

// The four-arm junction with a detector on its east arm: every additional
// file but the route file has something to write.
void buildFourArmsWithDetector(SumoFixture &f)
{
    f.buildFourArms();
    auto *detector = new Detector(f.eastEdge->lane(0));
    detector->setDistance(20);
    f.net.addItem(detector, 0);
}

// West (2) and east (3) 200 m apart, one lane each way; east a junction, so
// that no zone is made.
void roadWithoutZones(SumoFixture &f)
{
    f.west = f.node(2, QPointF(-100, 0), Node::DeadEnd);
    f.east = f.node(3, QPointF(100, 0), Node::Junction);
    f.westEdge = f.edge(f.west, f.east, 1, 1);
}

// A name that is not listed adds nothing to the network. The row "empty model" of
// networkFile_data() relies on this, and a misspelt name would also give an empty network.
void build(SumoFixture &f, const QString &network)
{
    if (network == QLatin1String("four arms"))
        f.buildFourArms();
    else if (network == QLatin1String("four arms with detector"))
        buildFourArmsWithDetector(f);
    else if (network == QLatin1String("T junction"))
        f.buildTJunction();
    else if (network == QLatin1String("road without zones"))
        roadWithoutZones(f);
}

// The whole settings file when it holds no viewport. The tests compare the complete text with it,
// so a change to the delay or the scheme in the writer has to be made here too.
const char noViewport[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<viewsettings>\n"
                          "    <delay value=\"20\"/>\n"
                          "    <scheme name=\"real world\"/>\n"
                          "</viewsettings>\n";

} // namespace

class TestLegacySumoProject : public QObject
{
    Q_OBJECT

private slots:
    // The children of the network file by kind, in the order written.
    void networkFile_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QStringList>("kinds");
        // The four-arm junction has a signal program, which shows as "tlLogic" between the edges
        // and the junctions. The T junction below has none, and the rest of its order is the same.
        QTest::newRow("four arms")
            << "four arms"
            << QStringList{"internal edge", "edge",           "tlLogic",
                           "junction",      "internal junction", "connection"};
        QTest::newRow("T junction")
            << "T junction"
            << QStringList{"internal edge", "edge", "junction", "internal junction", "connection"};
        QTest::newRow("empty model") << "empty" << QStringList();
    }

    void networkFile()
    {
        QFETCH(QString, network);
        QFETCH(QStringList, kinds);
        // Has to stay in a named variable for the whole test: the directories with the fake
        // program are removed when the object is destroyed.
        FakeSumo sumo;
        SumoFixture f;
        build(f, network);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        // A viewport that would be written if the network had a bound.
        exporter->setViewport(QRectF(LegacyFixture::at(-30, -30), LegacyFixture::at(30, 30)));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY2(exporter->saveAsProject(dir.path()), qPrintable(exporter->errorString()));
        QCOMPARE(exporter->errorString(), QString());
        QString version;
        // Reads the kinds and fills in the version on the way, so the version can be compared only
        // after this call.
        QCOMPARE(childKinds(dir.filePath(exporter->netFileName()), &version), kinds);
        QCOMPARE(version, QStringLiteral("0.13"));

        // The bound holds every junction written.
        const QRectF bound = SUMONetPrivate::of(exporter.data())->bound;
        // An empty list of kinds stands for the empty network, which has to leave the bound null.
        // With any other network the bound must not be null.
        QCOMPARE(bound.isNull(), kinds.isEmpty());
        for (int i = 0; i < exporter->junctionCount(); ++i) {
            // Junctions give their position in geographic coordinates and the bound is in plane
            // ones, so the position is converted before it is looked for in the bound.
            const QPointF pos = geoToXY(exporter->junction(i)->pos());
            QVERIFY2(bound.contains(pos), qPrintable(exporter->junction(i)->id()));
        }
        const QString settings = readText(dir.filePath(exporter->settingsFileName()));
        // The viewport was set for the empty network too, but without a bound there is no ratio to
        // make a zoom from, so it is left out.
        if (kinds.isEmpty())
            QCOMPARE(settings, QString::fromLatin1(noViewport));
        else
            QVERIFY2(settings.contains(QLatin1String("<viewport ")), qPrintable(settings));
    }

    // The viewport in the GUI settings: the zoom is the greater ratio of
    // the network's bound to the viewport, the centre that of the viewport.
    void viewSettings_data()
    {
        QTest::addColumn<QSizeF>("fraction");
        QTest::addColumn<bool>("afterProject");
        QTest::addColumn<QString>("zoom");
        QTest::newRow("half the bound") << QSizeF(0.5, 0.5) << true << "200.00";
        // The bound is 1 / 0.5 = 2 times as wide as the viewport and 1 / 0.25 = 4 times as high.
        // The greater ratio counts, in percent: 400.00. The next row swaps the sides and has to
        // give the same zoom.
        QTest::newRow("half as wide, a quarter as high") << QSizeF(0.5, 0.25) << true << "400.00";
        QTest::newRow("a quarter as wide, half as high") << QSizeF(0.25, 0.5) << true << "400.00";
        QTest::newRow("the whole bound") << QSizeF(1, 1) << true << "100.00";
        // A default QSizeF is invalid, which viewSettings() takes as the sign to set no viewport
        // at all.
        QTest::newRow("no viewport") << QSizeF() << true << QString();
        // Without the network file the exporter has no bound.
        QTest::newRow("without a project") << QSizeF(0.5, 0.5) << false << QString();
    }

    void viewSettings()
    {
        QFETCH(QSizeF, fraction);
        QFETCH(bool, afterProject);
        QFETCH(QString, zoom);
        FakeSumo sumo;
        SumoFixture f;
        f.buildFourArms();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The bound of the network as the network file gives it.
        QRectF bound;
        {
            // The bound is known once a project has been saved. This first exporter is used just
            // to learn it, so that the viewport can be made as a fraction of it.
            QSharedPointer<SUMONet> first = f.net.toSUMO();
            QVERIFY(first->saveAsProject(dir.path()));
            bound = SUMONetPrivate::of(first.data())->bound;
        }
        QVERIFY(bound.isValid());
        // A new exporter, which has no bound until it saves a project itself. The row "without a
        // project" depends on this; reusing the first exporter would give it the bound it must not
        // have.
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        if (afterProject)
            QVERIFY(exporter->saveAsProject(dir.path()));
        QRectF view;
        if (fraction.isValid()) {
            view = QRectF(QPointF(), QSizeF(bound.width() * fraction.width(),
                                            bound.height() * fraction.height()));
            // The centre is moved away from that of the bound by 3 and -2. Otherwise a writer that
            // wrote the centre of the bound would pass the checks of x and y below.
            view.moveCenter(bound.center() + QPointF(3, -2));
            // The viewport is worked out in plane coordinates and handed over in geographic ones,
            // which is what the exporter takes.
            exporter->setViewport(xyToGeo(view));
        }
        // Where a project was saved above, its settings file was written before the viewport was
        // set. This call has to write the file again with the viewport in it.
        QVERIFY2(exporter->saveProjectFile(dir.path()), qPrintable(exporter->errorString()));
        const QString path = dir.filePath(exporter->settingsFileName());
        if (zoom.isEmpty()) {
            QCOMPARE(readText(path), QString::fromLatin1(noViewport));
            return;
        }
        QCOMPARE(attributeOf(path, "viewport", "zoom"), zoom);
        QCOMPARE(attributeOf(path, "viewport", "angle"), QStringLiteral("0.00"));
        QCOMPARE(attributeOf(path, "delay", "value"), QStringLiteral("20"));
        QCOMPARE(attributeOf(path, "scheme", "name"), QStringLiteral("real world"));
        const QString x = attributeOf(path, "viewport", "x");
        const QString y = attributeOf(path, "viewport", "y");
        // Two decimals put the point third from the end: "12.34" has five characters and its point
        // at index 2.
        QVERIFY2(x.indexOf(QLatin1Char('.')) == x.size() - 3, qPrintable(x));
        QVERIFY2(y.indexOf(QLatin1Char('.')) == y.size() - 3, qPrintable(y));
        // Rounding to two decimals moves a value by 0.005 at most. The limit of 0.01 leaves the
        // rest for the conversion to geographic coordinates and back.
        QVERIFY2(qAbs(x.toDouble() - view.center().x()) < 0.01, qPrintable(x));
        QVERIFY2(qAbs(y.toDouble() - view.center().y()) < 0.01, qPrintable(y));
    }

    // The lists of the configuration: the files of the set that are in the
    // directory, then the user's, separated by "," for a SUMO of version 1.
    void configuration_data()
    {
        // A null line stands for no SUMO at all, since FakeSumo then makes no program.
        QTest::addColumn<QByteArray>("versionLine");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("userRoutes");
        QTest::addColumn<QString>("userAdditional");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("routeFiles");
        QTest::addColumn<QString>("additionalFiles");
        QTest::addColumn<QString>("remotePort");
        const QByteArray v1("Eclipse SUMO sumo Version 1.8.0");
        const QByteArray v0("SUMO sumo Version 0.32.0");
        // The route file has a list of its own in the configuration. The other three appear as
        // detectors, bus stops and zones, with the user's files after them.
        const QStringList all{"net.rou.xml", "net.dt.xml", "net.busstops.xml", "net.taz.xml"};
        QTest::newRow("version 1, every file")
            << v1 << all << "" << "" << -1 << "net.rou.xml"
            << "net.dt.xml,net.busstops.xml,net.taz.xml" << QString();
        QTest::newRow("version 1, detectors, zones and the user's file")
            << v1 << QStringList{"net.dt.xml", "net.taz.xml"} << "" << "ped.trips.xml" << -1
            << QString() << "net.dt.xml,net.taz.xml,ped.trips.xml" << QString();
        QTest::newRow("version 1, user's routes after the route file")
            << v1 << QStringList{"net.rou.xml"} << "user.rou.xml" << "" << -1
            << "net.rou.xml,user.rou.xml" << QString() << QString();
        QTest::newRow("version 0, blanks")
            << v0 << QStringList{"net.rou.xml", "net.dt.xml", "net.taz.xml"} << "user.rou.xml"
            << "ped.trips.xml" << -1 << "net.rou.xml user.rou.xml"
            << "net.dt.xml net.taz.xml ped.trips.xml" << QString();
        // Without a program the lists are written as for version 0, with blanks between the names.
        QTest::newRow("no SUMO, blanks")
            << QByteArray() << QStringList{"net.dt.xml", "net.busstops.xml"} << "" << "" << -1
            << QString() << "net.dt.xml net.busstops.xml" << QString();
        QTest::newRow("user's route file alone")
            << v1 << QStringList() << "user.rou.xml" << "" << -1 << "user.rou.xml" << QString()
            << QString();
        QTest::newRow("nothing to list")
            << v1 << QStringList() << "" << "" << -1 << QString() << QString() << QString();
        QTest::newRow("TRACI port 8813")
            << v1 << QStringList() << "" << "" << 8813 << QString() << QString() << "8813";
        // Zero counts as a port. Only a negative number, such as the default of -1, leaves the
        // server section out.
        QTest::newRow("TRACI port 0")
            << v1 << QStringList() << "" << "" << 0 << QString() << QString() << "0";
    }

    void configuration()
    {
        QFETCH(QByteArray, versionLine);
        QFETCH(QStringList, present);
        QFETCH(QString, userRoutes);
        QFETCH(QString, userAdditional);
        QFETCH(int, port);
        QFETCH(QString, routeFiles);
        QFETCH(QString, additionalFiles);
        QFETCH(QString, remotePort);
        FakeSumo sumo(versionLine);
        SumoFixture f;
        f.buildStraightRoad();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Only the presence of these files matters to the configuration, so the same short content
        // serves for all of them, the route file included.
        for (const QString &name : present)
            QVERIFY(writeText(dir.filePath(name), "<additional/>\n"));
        exporter->setUserRouteFiles(userRoutes);
        exporter->setUserAdditionalFiles(userAdditional);
        exporter->setTRACIPort(port);
        exporter->setExperimentTime(900);
        QVERIFY2(exporter->saveProjectFile(dir.path()), qPrintable(exporter->errorString()));
        const QString path = dir.filePath(QStringLiteral("net.sumocfg"));
        QCOMPARE(attributeOf(path, "route-files", "value"), routeFiles);
        QCOMPARE(attributeOf(path, "additional-files", "value"), additionalFiles);
        QCOMPARE(attributeOf(path, "remote-port", "value"), remotePort);
        // A negative port has to remove the whole section, not just the port element inside it.
        QCOMPARE(readText(path).contains(QLatin1String("<traci_server>")), port >= 0);
        // The network file is always named, although this test never writes one into the
        // directory. Unlike the lists, this entry does not depend on what is there, and it also
        // shows that the configuration was read.
        QCOMPARE(attributeOf(path, "net-file", "value"), QStringLiteral("net.net.xml"));
        QCOMPARE(attributeOf(path, "end", "value"), QStringLiteral("900"));
    }

    // The whole configuration once: schema, element order, values.
    void configurationText()
    {
        FakeSumo sumo;
        SumoFixture f;
        f.buildStraightRoad();
        // All the names in the configuration come from this base. Files for the routes and the
        // zones are put in place below, so detectors and bus stops must not be listed.
        f.net.setObjectName(QStringLiteral("river"));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(writeText(dir.filePath("river.rou.xml"), "<routes/>\n"));
        QVERIFY(writeText(dir.filePath("river.taz.xml"), "<tazs/>\n"));
        // Set so that the expected text also covers the server section, the last one in the file.
        // The experiment time is left alone and shows its default of 3600.
        exporter->setTRACIPort(8813);
        QVERIFY(exporter->saveProjectFile(dir.path()));
        QCOMPARE(readText(dir.filePath("river.sumocfg")),
                 QStringLiteral(
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<configuration xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xsi:noNamespaceSchemaLocation=\"http://sumo.dlr.de/xsd/sumoConfiguration.xsd\">\n"
                     "    <input>\n"
                     "        <net-file value=\"river.net.xml\"/>\n"
                     "        <route-files value=\"river.rou.xml\"/>\n"
                     "        <additional-files value=\"river.taz.xml\"/>\n"
                     "    </input>\n"
                     "    <time>\n"
                     "        <begin value=\"0\"/>\n"
                     "        <end value=\"3600\"/>\n"
                     "        <step-length value=\"0.1\"/>\n"
                     "    </time>\n"
                     "    <gui_only>\n"
                     "        <gui-settings-file value=\"river.settings.xml\"/>\n"
                     "    </gui_only>\n"
                     "    <traci_server>\n"
                     "        <remote-port value=\"8813\"/>\n"
                     "    </traci_server>\n"
                     "</configuration>\n"));
    }

    // The route file's measured counts lengthen the experiment: the
    // configuration written after it covers them.
    void experimentEnd_data()
    {
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QString>("end");
        // The end is counted in seconds from the first interval: 7:00 to 8:00 and 8:00 to 9:00 are
        // two hours, or 7200 s. This is longer than the default of 3600 and replaces it.
        QTest::newRow("counts up to 7200 s") << QStringList{"7:00/60/60", "8:00/60/60"} << "7200";
        // Fifteen minutes are 900 s, which is less than the default, so the end stays at 3600:
        // counts can lengthen the experiment but do not shorten it.
        QTest::newRow("counts within the experiment") << QStringList{"7:00/15/60"} << "3600";
        QTest::newRow("no counts") << QStringList() << "3600";
    }

    void experimentEnd()
    {
        QFETCH(QStringList, counts);
        QFETCH(QString, end);
        FakeSumo sumo;
        SumoFixture f;
        f.buildTJunction();
        // "time/duration/count" intervals from the west arm to the east arm.
        if (!counts.isEmpty()) {
            // Builds the measured counts as a tree: one DayGroup holds an Intensity per interval,
            // which holds a FromEdge with a ToEdge inside it. The object names tell the kinds
            // apart, and the properties hold the values as text.
            auto *group = new CustomObject(&f.net);
            group->setObjectName(QStringLiteral("DayGroup"));
            for (const QString &text : qAsConst(counts)) {
                // "7:00/60/60" is cut into the time 7:00, the duration 60 and the count 60. A row
                // needs all three parts, since they are taken by index.
                const QStringList parts = text.split(QLatin1Char('/'));
                auto *interval = new CustomObject(group);
                interval->setObjectName(QStringLiteral("Intensity"));
                interval->setProperty("time", parts.at(0));
                interval->setProperty("duration", parts.at(1));
                auto *from = new CustomObject(interval);
                from->setObjectName(QStringLiteral("FromEdge"));
                from->setProperty("edge_id", QString::number(f.westEdge->id()));
                auto *to = new CustomObject(from);
                to->setObjectName(QStringLiteral("ToEdge"));
                to->setProperty("edge_id", QString::number(f.eastEdge->id()));
                // The count itself is kept as the text of the innermost element, while the edges
                // on both levels are named by their ids in the network.
                to->setProperty("#text", parts.at(2));
            }
        }
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        // Allowed in the row without counts as well, so there it is the missing counts that keep
        // the route file from being written.
        exporter->allowSaveMesDataToRoute(true);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY2(exporter->saveAsProject(dir.path()), qPrintable(exporter->errorString()));
        QCOMPARE(QFile::exists(dir.filePath(exporter->routeFileName())), !counts.isEmpty());
        const QString config = dir.filePath(exporter->projectFileName());
        // The configuration has to be written after the route file, because the end of the
        // experiment is known only when the counts have been gone through.
        QCOMPARE(attributeOf(config, "end", "value"), end);
        QCOMPARE(attributeOf(config, "route-files", "value"),
                 counts.isEmpty() ? QString() : exporter->routeFileName());
    }

    // An additional file is written only when it has something to hold,
    // and the configuration lists only the files written.
    void additionalFiles_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("additionalFiles");
        QTest::newRow("no detectors, zones or stops")
            << "road without zones" << QStringList() << QString();
        // The four-arm network has a bus stop of its own, so a second file is written beside the
        // zones. The detector of the next row adds the third.
        QTest::newRow("zones and a bus stop")
            << "four arms" << QStringList{"net.busstops.xml", "net.taz.xml"}
            << "net.busstops.xml,net.taz.xml";
        QTest::newRow("detector, zones and a bus stop")
            << "four arms with detector"
            << QStringList{"net.dt.xml", "net.busstops.xml", "net.taz.xml"}
            << "net.dt.xml,net.busstops.xml,net.taz.xml";
    }

    void additionalFiles()
    {
        QFETCH(QString, network);
        QFETCH(QStringList, written);
        QFETCH(QString, additionalFiles);
        FakeSumo sumo;
        SumoFixture f;
        build(f, network);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Files of an earlier export are removed, not listed again.
        for (const char *stale : {"net.dt.xml", "net.busstops.xml", "net.taz.xml"})
            QVERIFY(writeText(dir.filePath(stale), "<additional/>\n"));
        QVERIFY2(exporter->saveAsProject(dir.path()), qPrintable(exporter->errorString()));
        for (const char *name : {"net.dt.xml", "net.busstops.xml", "net.taz.xml"})
            QCOMPARE(QFile::exists(dir.filePath(name)), written.contains(name));
        // A file that is present might still be the stale one from above. Its text has to differ
        // from the placeholder to show that this export wrote it.
        for (const QString &name : written)
            QVERIFY2(readText(dir.filePath(name)) != QLatin1String("<additional/>\n"),
                     qPrintable(name));
        const QString config = dir.filePath(QStringLiteral("net.sumocfg"));
        QCOMPARE(attributeOf(config, "additional-files", "value"), additionalFiles);
    }

    // Every file's message when it cannot be written; the export stops at
    // the first file that fails.
    void unwritable_data()
    {
        QTest::addColumn<QString>("blocked");
        // True saves the whole project. False calls saveProjectFile() alone, which begins with the
        // view settings, so these can be the first file to fail.
        QTest::addColumn<bool>("project");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("written");
        // A read-only directory, or a directory standing where the file
        // goes.
        QTest::newRow("network file, read-only directory")
            << QString() << true << "Error save network file %1: net.net.xml" << QStringList();
        QTest::newRow("gui settings, read-only directory")
            << QString() << false << "Error save gui settings file %1: net.settings.xml"
            << QStringList();
        QTest::newRow("network file") << "net.net.xml" << true
                                      << "Error save network file %1: net.net.xml"
                                      << QStringList();
        // The last column follows the order of the export: network, detectors, zones, signal
        // definitions, bus stops, view settings, configuration. Whatever comes before the blocked
        // file is written, and nothing after it is.
        QTest::newRow("gui settings")
            << "net.settings.xml" << true << "Error save gui settings file %1: net.settings.xml"
            << QStringList{"net.net.xml", "net.dt.xml", "net.taz.xml", "net.tldef.xml",
                           "net.busstops.xml"};
        // Saved without the rest of the project, so the view settings are the one file that comes
        // before the configuration.
        QTest::newRow("project file")
            << "net.sumocfg" << false << "Error save project file %1: net.sumocfg"
            << QStringList{"net.settings.xml"};
        QTest::newRow("detector file")
            << "net.dt.xml" << true << "Error save detector file %1: net.dt.xml"
            << QStringList{"net.net.xml"};
        QTest::newRow("zone file")
            << "net.taz.xml" << true << "Error save taz file %1: net.taz.xml"
            << QStringList{"net.net.xml", "net.dt.xml"};
        QTest::newRow("signal-definition file")
            << "net.tldef.xml" << true << "Error save tlDef file %1: net.tldef.xml"
            << QStringList{"net.net.xml", "net.dt.xml", "net.taz.xml"};
        QTest::newRow("bus-stop file")
            << "net.busstops.xml" << true << "Error save bus stops file %1: net.busstops.xml"
            << QStringList{"net.net.xml", "net.dt.xml", "net.taz.xml", "net.tldef.xml"};
    }

    void unwritable()
    {
        QFETCH(QString, blocked);
        QFETCH(bool, project);
        QFETCH(QString, message);
        QFETCH(QStringList, written);
        FakeSumo sumo;
        SumoFixture f;
        // The detector is needed here: without it the detector file would be left out, and its row
        // would have nothing that could fail.
        buildFourArmsWithDetector(f);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A pointer, so that the guard exists only in the rows with a read-only directory and can
        // be ended before the test does.
        QScopedPointer<KavTest::ReadOnlyDirectory> guard;
        if (blocked.isEmpty()) {
            guard.reset(new KavTest::ReadOnlyDirectory(dir.path()));
            if (guard->writable())
                QSKIP("the directory cannot be made read-only here");
        } else {
            // A directory of the same name stands in the way of this one file, while the others
            // can still be written beside it.
            QVERIFY(QDir(dir.path()).mkdir(blocked));
        }
        const bool ok = project ? exporter->saveAsProject(dir.path())
                                : exporter->saveProjectFile(dir.path());
        QVERIFY(!ok);
        // Cuts "Error save taz file %1: net.taz.xml" into "Error save taz file " and
        // "net.taz.xml". The expected beginning is the first part, the full path of that file and
        // a colon; the size check below asks for a reason after it.
        const QStringList parts = message.split(QStringLiteral("%1: "));
        const QString expected = parts.at(0) + dir.filePath(parts.at(1)) + QStringLiteral(": ");
        const QString error = exporter->errorString();
        QVERIFY2(error.startsWith(expected), qPrintable(error));
        QVERIFY2(error.size() > expected.size(), qPrintable(error));
        // Ends the restriction before the directory is listed. In the rows without a guard this
        // does nothing.
        guard.reset();
        // Only files are listed, so the directory that blocks a name does not count as something
        // the export wrote.
        QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        // The column is in the order of the export and the listing is sorted by name, so both have
        // to be brought into one order before they are compared.
        std::sort(written.begin(), written.end());
        QCOMPARE(files, written);
    }

    // The disk fills up while the export writes its largest file: the
    // export fails naming the file, and every file of the earlier export
    // stays whole, that one too (a file is replaced only by a whole new
    // one); nothing is left beside them.
    void fullDiskLeavesNoPartialFile_data()
    {
        QTest::addColumn<bool>("project");
        QTest::addColumn<QString>("largest");
        QTest::addColumn<QString>("message");
        QTest::newRow("project") << true << "net.net.xml" << "Error save network file ";
        QTest::newRow("source") << false << "net.edg.xml" << "Error save edge file ";
    }
    void fullDiskLeavesNoPartialFile()
    {
        QFETCH(bool, project);
        QFETCH(QString, largest);
        QFETCH(QString, message);
        FakeSumo sumo;
        SumoFixture f;
        buildFourArmsWithDetector(f);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The same export runs twice, first freely and then under the size limit, and both runs
        // have to take the same way.
        const auto save = [&] {
            return project ? exporter->saveAsProject(dir.path())
                           : exporter->saveAsSource(dir.path());
        };
        QVERIFY2(save(), qPrintable(exporter->errorString()));
        // Holds each file's name and bytes from the first run, to be compared after the failed
        // one.
        QMap<QString, QByteArray> complete;
        qint64 size = 0;
        QString biggest;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
            complete.insert(name, KavTest::fileBytes(dir.filePath(name)));
            // Finds the largest file, since the limit is derived from its size. The check after
            // the loop makes sure that it is the file the row expects in the error message.
            if (complete.value(name).size() > size) {
                size = complete.value(name).size();
                biggest = name;
            }
        }
        QCOMPARE(biggest, largest);
        QVERIFY(size > 2000);

        // At half the size of the largest file, that file cannot be written whole: one of 10000
        // bytes would meet a limit of 5000. The export must then report failure and name that
        // file.
        const KavTest::LimitedRun run = KavTest::underFileSizeLimit(size / 2, [&](QString *error) {
            const bool saved = save();
            *error = exporter->errorString();
            return saved;
        });
        QVERIFY(run.finished);
        QVERIFY(!run.result);
        const QString expected = message + dir.filePath(largest) + ": ";
        QVERIFY2(run.error.startsWith(expected) && run.error.size() > expected.size(),
                 qPrintable(run.error));
        // Hidden files are listed too, so a temporary file left by the failed export would make
        // the listing longer than the set of the first run.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), complete.keys());
        for (auto it = complete.constBegin(); it != complete.constEnd(); ++it)
            QVERIFY2(KavTest::fileBytes(dir.filePath(it.key())) == it.value(),
                     qPrintable(it.key()));
    }

    // A network named like a path writes, and removes, only files directly
    // inside the export directory.
    void namesStayInTheDirectory_data()
    {
        QTest::addColumn<QString>("name");
        // The base that the name would give in the parent directory if it were used as a path:
        // from inside "export", "../x" with an ending leads to a file beginning with x next to
        // that directory.
        QTest::addColumn<QString>("outside");
        QTest::newRow("parent directory") << "../x" << "x";
        // The parent's path is known only while the test runs, so the row holds a marker that is
        // replaced when the network gets its name.
        QTest::newRow("absolute path") << "<parent>/abs" << "abs";
    }

    void namesStayInTheDirectory()
    {
        QFETCH(QString, name);
        QFETCH(QString, outside);
        FakeSumo sumo;
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        const QString exportDir = parent.filePath(QStringLiteral("export"));
        QVERIFY(QDir(parent.path()).mkdir(QStringLiteral("export")));
        const QStringList extensions{".net.xml", ".rou.xml",  ".dt.xml",       ".taz.xml",
                                     ".tldef.xml", ".busstops.xml", ".sumocfg", ".settings.xml"};
        QStringList kept;
        // Puts a file at each place that a name used as a path would reach. Writing there would
        // change its text, and clearing an old export would remove it.
        for (const QString &extension : extensions) {
            kept << outside + extension;
            QVERIFY(writeText(parent.filePath(outside + extension), "keep"));
        }
        // The list becomes the full expected content of the parent directory, to which the export
        // directory belongs as well.
        kept << QStringLiteral("export");
        std::sort(kept.begin(), kept.end());

        SumoFixture f;
        buildFourArmsWithDetector(f);
        f.net.setObjectName(QString(name).replace(QLatin1String("<parent>"), parent.path()));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY2(exporter->saveAsProject(exportDir), qPrintable(exporter->errorString()));
        QVERIFY(QFile::exists(QDir(exportDir).filePath(exporter->netFileName())));
        QVERIFY(QFile::exists(QDir(exportDir).filePath(exporter->projectFileName())));
        // The configuration can also be saved alone, so that way is taken once more before the
        // parent directory is looked at.
        QVERIFY(exporter->saveProjectFile(exportDir));

        QStringList entries = QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        std::sort(entries.begin(), entries.end());
        // Comparing the whole listing finds a file added beside the export directory as well as
        // one removed from there.
        QCOMPARE(entries, kept);
        for (const QString &extension : extensions)
            QCOMPARE(readText(parent.filePath(outside + extension)), QStringLiteral("keep"));
        const QStringList inside = QDir(exportDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                             | QDir::Hidden);
        // Cutting the 8 characters of ".net.xml" from the network file's name leaves the base,
        // with which all entries must begin. Hidden ones are included, so a leftover temporary
        // file with another beginning is found.
        for (const QString &file : inside)
            QVERIFY2(file.startsWith(exporter->netFileName().chopped(8)),
                     qPrintable(file));
    }
};

// The generated code for the Q_OBJECT class is included below, after the class it belongs to.
KAV_TEST(TestLegacySumoProject)

#include "tst_sumoproject.moc"
