// The SUMO project: the network file, the GUI settings and the
// configuration; the route file with the demand the export adds and the
// flows of measured counts. SUMO's version is answered by stand-in programs.
#include "testregistry.h"

#include "../control/demandfixtures.h"
#include "filesizelimit.h"
#include "sumofixtures.h"
#include "sumotestenv.h"
#include "writtendocuments.h"

#include "model/customobject.h"
#include "sumo/sumonet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

using namespace SumoFixture;
using SumoTest::childrenNamed;
using SumoTest::Element;
using SumoTest::readFile;

// The networks the export is tried on.
enum class Fixture { Empty, StraightRoad, TJunction, FourArms, Chain };
// Lets addColumn<Fixture>() and QFETCH carry the enum inside a QVariant. It has to follow the enum
// and stay outside every namespace, because the macro specialises a Qt template; moving Fixture
// into the anonymous namespace below would mean rethinking this line too.
Q_DECLARE_METATYPE(Fixture)

namespace {

// Makes the installed SUMO answer with the version for as long as it lives.
class StandInSumo
{
public:
    // Writes an executable named sumo, with the platform's suffix, into a private temporary
    // directory and points the environment there. The printed line ends in the given version. A
    // test that depends on the version, as configuration() does, passes its own; the rest take
    // 1.8.0.
    explicit StandInSumo(const QByteArray &version = "1.8.0")
    {
        const QString program = m_dir.filePath(QStringLiteral("sumo") + Platform::executableSuffix());
        SumoTest::writeProgram(program, SumoTest::printing("Eclipse SUMO sumo Version " + version));
        SumoTest::EnvironmentGuard::set(m_dir.path(), m_dir.path());
    }

private:
    // Declared ahead of m_dir, so it exists before the constructor body changes the environment
    // and is destroyed after the directory. Keep this order when adding members.
    SumoTest::EnvironmentGuard m_guard;
    QTemporaryDir m_dir;
};

// Fills an empty network with one of the fixtures. networkFile() calls it twice and relies on both
// networks coming out equal, ids included, so a fixture must build in a fixed order. QtTest fails
// a test whose announced message never arrives, so a test that builds FourArms must also convert
// that network for SUMO.
void build(Network *net, Fixture fixture)
{
    switch (fixture) {
    case Fixture::Empty:
        break;
    case Fixture::StraightRoad:
        buildStraightRoad(net);
        break;
    case Fixture::TJunction:
        buildTJunction(net);
        break;
    case Fixture::FourArms:
        // Its walking area with a single item is left out.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid WalkingArea"));
        buildFourArmJunction(net);
        break;
    case Fixture::Chain:
        DemandTest::buildChain(net, 2);
        break;
    }
}

// The value of the element named name inside parent; null when absent.
QString valueOf(const Element &parent, const QString &name)
{
    // The list is tested before constFirst(), which must not be called on an empty one. An absent
    // element gives a null string, and QString compares null and empty as equal, so a caller that
    // cares whether the element exists has to compare the element names as well, as
    // configuration() does.
    const QList<Element> list = childrenNamed(parent, name);
    return list.isEmpty() ? QString() : list.constFirst().value(QStringLiteral("value"));
}

// An absent child comes back as a default Element with an empty name. guiSettings() uses that to
// see that no viewport was written, and nested calls such as child(child(...)) need no check in
// between.
Element child(const Element &parent, const QString &name)
{
    const QList<Element> list = childrenNamed(parent, name);
    return list.isEmpty() ? Element() : list.constFirst();
}

// Keeps the order of the elements and their repetitions, so comparing two such lists checks order
// and number as well as names.
QStringList namesOf(const QList<Element> &elements)
{
    QStringList names;
    for (const Element &e : elements)
        names << e.name;
    return names;
}

// A counting interval under group with one count from edge from to edge to.
void addCount(CustomObject *group, const QString &time, const QString &minutes, Edge *from,
              Edge *to, const QString &count)
{
    // The count is a chain of nested objects: Intensity holds the time and the length, FromEdge
    // below it the origin, ToEdge below that the destination and, under "#text", the number
    // counted. Times, lengths and counts go in as the text given, unchecked, which lets
    // measuredCounts() plant values such as "many" or "n/a".
    auto *interval = new CustomObject(group);
    interval->setObjectName(QStringLiteral("Intensity"));
    interval->setProperty("time", time);
    interval->setProperty("duration", minutes);
    auto *fromEdge = new CustomObject(interval);
    fromEdge->setObjectName(QStringLiteral("FromEdge"));
    fromEdge->setProperty("edge_id", QString::number(from->id()));
    auto *toEdge = new CustomObject(fromEdge);
    toEdge->setObjectName(QStringLiteral("ToEdge"));
    toEdge->setProperty("edge_id", QString::number(to->id()));
    toEdge->setProperty("#text", count);
}

// Counts hang below a group, and the group below an object of the network; the tests here use
// nodes. One group can take several intervals, as measuredCounts() shows.
CustomObject *addDayGroup(NetObject *parent)
{
    auto *group = new CustomObject(parent);
    group->setObjectName(QStringLiteral("DayGroup"));
    return group;
}

// The zone gets no edges. That is enough for the flow tests, which look only at the zone ids
// written as fromTaz and toTaz.
Taz *addZone(Network *net)
{
    auto *zone = new Taz(net);
    net->addItem(zone, 0);
    return zone;
}

} // namespace

// Each test exports a small network into a fresh temporary directory and reads the files back as
// Element trees, so it checks what reached the disk. A StandInSumo comes first in every test that
// exports, because the version it reports decides how lists in the configuration are joined.
class TestSUMOProject : public QObject
{
    Q_OBJECT
private slots:
    // The network file holds every item of the model in file order, as the
    // items write themselves; a traffic light's program comes right before
    // its junction.
    void networkFile_data()
    {
        QTest::addColumn<Fixture>("fixture");
        QTest::newRow("straight road") << Fixture::StraightRoad;
        QTest::newRow("T junction") << Fixture::TJunction;
        QTest::newRow("four arms") << Fixture::FourArms;
    }
    // Builds the same network twice. One goes through the public exporter into a file, the other
    // is converted to a SUMONetPrivate whose items are written by writeModel(); the two results
    // must agree. A change to how an item writes itself therefore passes here as long as the
    // exporter uses the same writing.
    void networkFile()
    {
        QFETCH(Fixture, fixture);
        StandInSumo sumo;
        QTemporaryDir dir;
        Network net;
        build(&net, fixture);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        QCOMPARE(exporter->errorString(), QString());

        Network same;
        build(&same, fixture);
        SUMONetPrivate model(&same);
        const QList<Element> expected =
            SumoTest::written([&](QXmlStreamWriter &w) { writeModel(model, w, false); });

        const Element root = readFile(dir.filePath("net.net.xml"));
        QCOMPARE(root.name, QStringLiteral("net"));
        // The whole attribute list is compared, so an additional attribute on the root would fail
        // too, not just a different version.
        QCOMPARE(root.attributes, (QList<QPair<QString, QString>>{{"version", "0.13"}}));
        // This comparison must stay ahead of the loop: it returns on a mismatch, so the loop can
        // index root.children with the size of expected. In the loop attributes are compared in
        // full, but nested elements only by their number.
        QCOMPARE(namesOf(root.children), namesOf(expected));
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(root.children.at(i).attributes, expected.at(i).attributes);
            QCOMPARE(root.children.at(i).children.size(), expected.at(i).children.size());
        }
        // Each traffic light program must be followed directly by the junction of the same id. The
        // index is checked first because a program could be the last element of the file.
        for (int i = 0; i < root.children.size(); ++i) {
            const Element &e = root.children.at(i);
            if (e.name == QLatin1String("tlLogic")) {
                QVERIFY(i + 1 < root.children.size());
                QCOMPARE(root.children.at(i + 1).name, QStringLiteral("junction"));
                QCOMPARE(root.children.at(i + 1).value("id"), e.value("id"));
            }
        }
        // The loop above passes when the file holds no tlLogic at all. This line makes sure that
        // at least one row really has a program to look at.
        if (fixture == Fixture::FourArms)
            QVERIFY(namesOf(root.children).contains(QStringLiteral("tlLogic")));
    }

    // Which companion files an export writes follows from what the network
    // holds; the configuration lists those present, and every file is new.
    void companionFiles_data()
    {
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("additionals");
        // The expected files stand in name order, since the test sorts the directory listing by
        // name. The additionals stand in the order of the configuration, which puts net.dt.xml
        // before net.busstops.xml.
        QTest::newRow("empty network")
            << Fixture::Empty
            << QStringList{"net.net.xml", "net.settings.xml", "net.sumocfg", "net.tldef.xml"}
            << QString();
        QTest::newRow("straight road")
            << Fixture::StraightRoad
            << QStringList{"net.busstops.xml", "net.dt.xml",      "net.net.xml", "net.rou.xml",
                           "net.settings.xml", "net.sumocfg", "net.tldef.xml"}
            << "net.dt.xml,net.busstops.xml";
        QTest::newRow("four arms")
            << Fixture::FourArms
            << QStringList{"net.dt.xml",       "net.net.xml", "net.rou.xml",
                           "net.settings.xml", "net.sumocfg", "net.tldef.xml"}
            << "net.dt.xml";
    }
    // Four old files are planted before the export. In the row for the empty network all four must
    // be gone afterwards; for the straight road net.rou.xml and net.busstops.xml are still listed,
    // because that network has routes and stops of its own, while the zone and turn files
    // disappear.
    void companionFiles()
    {
        QFETCH(Fixture, fixture);
        QFETCH(QStringList, files);
        QFETCH(QString, additionals);
        StandInSumo sumo;
        QTemporaryDir dir;
        // Left over from an earlier export of a network with zones and turns.
        for (const char *old : {"net.taz.xml", "net.turn.xml", "net.rou.xml", "net.busstops.xml"}) {
            QFile file(dir.filePath(old));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<old/>");
        }
        Network net;
        build(&net, fixture);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), files);

        const Element config = readFile(dir.filePath("net.sumocfg"));
        const Element input = child(config, "input");
        QCOMPARE(valueOf(input, "net-file"), QStringLiteral("net.net.xml"));
        // The entry must agree with the directory: a route file is named exactly when the row
        // expects one to be written.
        QCOMPARE(valueOf(input, "route-files"),
                 files.contains("net.rou.xml") ? QStringLiteral("net.rou.xml") : QString());
        QCOMPARE(valueOf(input, "additional-files"), additionals);
    }

    // What an earlier export left under the name of a file this export has
    // nothing for: a link goes (what it leads to stays as it was), a
    // directory stays and the configuration does not name it.
    void leftoversOfEarlierExport()
    {
        // The four-arm network has neither zones nor bus stops, so the export writes nothing under
        // the two names prepared here. One is taken by a link to a file outside the directory, the
        // other by a directory.
        StandInSumo sumo;
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString victim = outside.filePath("victim");
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("victim");
        }
        QVERIFY(QFile::link(victim, dir.filePath("net.taz.xml")));
        QVERIFY(QDir(dir.path()).mkdir("net.busstops.xml"));
        Network net;
        build(&net, Fixture::FourArms);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        const QFileInfo zones(dir.filePath("net.taz.xml"));
        // Both questions are needed. QFileInfo::exists() follows a link and asks about its target,
        // so a link left dangling would count as missing; isSymLink() asks about the link itself.
        QVERIFY(!zones.exists() && !zones.isSymLink());
        QCOMPARE(KavTest::fileBytes(victim), QByteArray("victim"));
        QVERIFY(QFileInfo(dir.filePath("net.busstops.xml")).isDir());
        // A configuration that listed whatever name exists in the directory would include
        // net.busstops.xml here. Only the file the export wrote may appear.
        const Element input = child(readFile(dir.filePath("net.sumocfg")), "input");
        QCOMPARE(valueOf(input, "additional-files"), QStringLiteral("net.dt.xml"));
    }

    // The configuration: its lists with the delimiter of the installed
    // SUMO, the simulated time, the GUI settings and the remote control.
    void configuration_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<QString>("userRoutes");
        QTest::addColumn<QStringList>("userAdditionals");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("routes");
        QTest::addColumn<QString>("additionals");
        // From version 1 on, as these rows have it, list entries are joined with commas; the 0.32
        // row below expects blanks. The export's own files come first, then the user's in the
        // order they were added. A port of -1 means no remote control.
        QTest::newRow("SUMO 1, own and user files")
            << QByteArray("1.8.0") << Fixture::StraightRoad << "u.rou.xml"
            << QStringList{"a.add.xml", "b.add.xml"} << -1 << "net.rou.xml,u.rou.xml"
            << "net.dt.xml,net.busstops.xml,a.add.xml,b.add.xml";
        QTest::newRow("SUMO 0.32, own and user files")
            << QByteArray("0.32.0") << Fixture::StraightRoad << "u.rou.xml"
            << QStringList{"a.add.xml"} << 8813 << "net.rou.xml u.rou.xml"
            << "net.dt.xml net.busstops.xml a.add.xml";
        // Port 0 is the boundary: it counts as a port, so the traci_server section must be written
        // with the value 0. With nothing exported for the empty network, the lists hold the user's
        // files alone, without a leading delimiter.
        QTest::newRow("user files alone")
            << QByteArray("1.8.0") << Fixture::Empty << "u.rou.xml" << QStringList{"a.add.xml"}
            << 0 << "u.rou.xml"
            << "a.add.xml";
        QTest::newRow("nothing to list") << QByteArray("1.8.0") << Fixture::Empty << QString()
                                         << QStringList() << -1 << QString() << QString();
    }
    // None of the user's files exists on disk, so their names must pass into the configuration as
    // given. All settings are made before saveAsProject(), which writes the configuration from
    // them.
    void configuration()
    {
        QFETCH(QByteArray, version);
        QFETCH(Fixture, fixture);
        QFETCH(QString, userRoutes);
        QFETCH(QStringList, userAdditionals);
        QFETCH(int, port);
        QFETCH(QString, routes);
        QFETCH(QString, additionals);
        StandInSumo sumo(version);
        QTemporaryDir dir;
        Network net;
        build(&net, fixture);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        exporter->setUserRouteFiles(userRoutes);
        for (const QString &file : userAdditionals)
            exporter->addUserAdditionalFile(file);
        exporter->setTRACIPort(port);
        exporter->setExperimentTime(5400);
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));

        const Element config = readFile(dir.filePath("net.sumocfg"));
        QCOMPARE(config.name, QStringLiteral("configuration"));
        QCOMPARE(config.value("noNamespaceSchemaLocation"),
                 QStringLiteral("http://sumo.dlr.de/xsd/sumoConfiguration.xsd"));
        QStringList sections = namesOf(config.children);
        QCOMPARE(sections, port >= 0 ? QStringList({"input", "time", "gui_only", "traci_server"})
                                     : QStringList({"input", "time", "gui_only"}));
        const Element input = child(config, "input");
        // The expected child names are built up because an empty list must leave its element out
        // altogether. valueOf() cannot show that: it gives an equal string for a missing element
        // and for an empty value.
        QStringList inputs{"net-file"};
        if (!routes.isEmpty())
            inputs << "route-files";
        if (!additionals.isEmpty())
            inputs << "additional-files";
        QCOMPARE(namesOf(input.children), inputs);
        QCOMPARE(valueOf(input, "route-files"), routes);
        QCOMPARE(valueOf(input, "additional-files"), additionals);
        const Element time = child(config, "time");
        QCOMPARE(namesOf(time.children), QStringList({"begin", "end", "step-length"}));
        QCOMPARE(valueOf(time, "begin"), QStringLiteral("0"));
        // The end is the experiment time set above, in seconds. It is not stretched here, since
        // measured counts are not switched on; measuredCounts() covers the case where it grows.
        QCOMPARE(valueOf(time, "end"), QStringLiteral("5400"));
        QCOMPARE(valueOf(time, "step-length"), QStringLiteral("0.1"));
        QCOMPARE(valueOf(child(config, "gui_only"), "gui-settings-file"),
                 QStringLiteral("net.settings.xml"));
        if (port >= 0)
            QCOMPARE(valueOf(child(config, "traci_server"), "remote-port"), QString::number(port));
    }

    // The GUI settings: delay, colour scheme, and the first view when both
    // it and the network are known.
    void guiSettings_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("delay");
        QTest::addColumn<double>("viewportScale");
        QTest::addColumn<QString>("writtenScheme");
        QTest::addColumn<QString>("writtenDelay");
        QTest::addColumn<double>("zoom");
        // The rows expect an empty scheme name to become "real world" and the delay to be held
        // between 0 and 1000, so -5 gives 0 and 5000 gives 1000. A scale of 0 stands for a test
        // without a view; otherwise the zoom is 100 divided by the scale, so half the network's
        // size gives 200 and four times its size gives 25.
        QTest::newRow("defaults, no viewport") << QString() << 20 << 0.0 << "real world" << "20" << 0.0;
        QTest::newRow("delay below range") << "faster" << -5 << 0.0 << "faster" << "0" << 0.0;
        QTest::newRow("delay above range, half view")
            << "real world" << 5000 << 0.5 << "real world" << "1000" << 200.0;
        QTest::newRow("view four times as large") << QString() << 100 << 4.0 << "real world"
                                                  << "100" << 25.0;
    }
    // The order of the calls is the point. The settings are saved once before any network file
    // exists, then the project is exported, which makes the bounds known, and then the settings
    // are saved again with the view under test. The final checks read that last file.
    void guiSettings()
    {
        QFETCH(QString, scheme);
        QFETCH(int, delay);
        QFETCH(double, viewportScale);
        QFETCH(QString, writtenScheme);
        QFETCH(QString, writtenDelay);
        QFETCH(double, zoom);
        StandInSumo sumo;
        QTemporaryDir dir;
        Network net;
        build(&net, Fixture::TJunction);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        exporter->setGuiSettings(scheme, delay);
        // The settings before any network file was written know no bounds.
        exporter->setViewport(QRectF(0, 0, 10, 10));
        // A viewport has been set by now, yet none may be written. Saving the project file alone
        // must also not create the network file, as the check after the next one shows.
        QVERIFY(exporter->saveProjectFile(dir.path()));
        QVERIFY(child(readFile(dir.filePath("net.settings.xml")), "viewport").name.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("net.net.xml")));

        QVERIFY(exporter->saveAsProject(dir.path(), nullptr));
        const QRectF bounds = boundsOfNetworkFile(dir.filePath("net.net.xml"));
        // Makes sure that bounds were really read from the file. With an empty rectangle the
        // scaled view below would be empty as well, and the zoom could not be tested.
        QVERIFY(bounds.width() > 100 && bounds.height() > 50);
        QRectF view;
        if (viewportScale > 0) {
            // The view keeps the proportions of the network, so width and height lead to the same
            // zoom. Its centre is shifted by (3.25, -1.5), so that writing the centre of the
            // network instead of the centre of the view would be noticed.
            view = QRectF(0, 0, bounds.width() * viewportScale, bounds.height() * viewportScale);
            view.moveCenter(bounds.center() + QPointF(3.25, -1.5));
        }
        // In the rows without a scale this is a null rectangle, which must take back the viewport
        // of 10 by 10 set at the start; the settings then hold only the delay and the scheme.
        exporter->setViewport(view);
        QVERIFY(exporter->saveProjectFile(dir.path()));

        const Element settings = readFile(dir.filePath("net.settings.xml"));
        QCOMPARE(settings.name, QStringLiteral("viewsettings"));
        QCOMPARE(namesOf(settings.children),
                 view.isNull() ? QStringList({"delay", "scheme"})
                               : QStringList({"delay", "scheme", "viewport"}));
        QCOMPARE(valueOf(settings, "delay"), writtenDelay);
        QCOMPARE(child(settings, "scheme").value("name"), writtenScheme);
        if (view.isNull())
            return;
        const Element viewport = child(settings, "viewport");
        // The file rounds the network's coordinates to 0.1 m.
        QVERIFY2(qAbs(viewport.value("zoom").toDouble() - zoom) < zoom * 0.005,
                 qPrintable(viewport.value("zoom")));
        // The part after the decimal point must have two digits. The tolerance above, 0.5 percent
        // or 1 in 200, would let a value with fewer digits pass.
        QCOMPARE(viewport.value("zoom").section('.', 1).size(), 2);
        QCOMPARE(viewport.value("x"), QString::number(view.center().x(), 'f', 2));
        QCOMPARE(viewport.value("y"), QString::number(view.center().y(), 'f', 2));
        QCOMPARE(viewport.value("angle"), QStringLiteral("0.00"));
    }

    // A file that cannot be written ends the export with a message naming
    // it; what comes after it is not written, what came before stays.
    void unwritableFiles_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("files");
        // Together the rows fix the order of writing: the network file first, then the routes,
        // then the files for detectors, stops and traffic lights, then the GUI settings, and the
        // configuration last. Blocking the routes leaves only the network file; blocking the
        // configuration leaves everything else.
        QTest::newRow("network file") << "net.net.xml" << "Error save network file "
                                      << QStringList();
        QTest::newRow("route file") << "net.rou.xml" << "Error save routes file "
                                    << QStringList{"net.net.xml"};
        QTest::newRow("GUI settings")
            << "net.settings.xml" << "Error save gui settings file "
            << QStringList{"net.busstops.xml", "net.dt.xml", "net.net.xml", "net.rou.xml",
                           "net.tldef.xml"};
        QTest::newRow("configuration")
            << "net.sumocfg" << "Error save project file "
            << QStringList{"net.busstops.xml", "net.dt.xml",       "net.net.xml",
                           "net.rou.xml",      "net.settings.xml", "net.tldef.xml"};
    }
    void unwritableFiles()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, message);
        QFETCH(QStringList, files);
        StandInSumo sumo;
        QTemporaryDir dir;
        // A directory where the file should go: root may write anywhere else.
        QVERIFY(QDir(dir.path()).mkdir(blocked));
        Network net;
        build(&net, Fixture::StraightRoad);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        // The failure has to show in three ways: the result is false, the message begins with the
        // text for that kind of file, and it contains the file's name. The listing that follows
        // takes files only, so the blocking directory itself does not appear in it.
        QVERIFY(!exporter->saveAsProject(dir.path(), nullptr));
        QVERIFY2(exporter->errorString().startsWith(message), qPrintable(exporter->errorString()));
        QVERIFY(exporter->errorString().contains(blocked));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), files);
    }

    // The disk fills up while the export writes its largest file: the
    // export fails naming the file, and every file of the earlier export
    // stays whole, that one too (a file is replaced only by a whole new
    // one); nothing is left beside them.
    void fullDiskLeavesNoPartialFile_data()
    {
        // The column largest is an expectation that the test verifies before using it. If an
        // export gains a bigger file, the row has to be changed along with its message.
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
        StandInSumo sumo;
        QTemporaryDir dir;
        Network net;
        build(&net, Fixture::FourArms);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        // The same exporter saves twice through this lambda, first freely and then under the
        // limit. The network does not change in between, so both runs have the same files to
        // write.
        const auto save = [&] {
            return project ? exporter->saveAsProject(dir.path(), nullptr)
                           : exporter->saveAsSource(dir.path(), nullptr);
        };
        QVERIFY2(save(), qPrintable(exporter->errorString()));
        // Keeps the bytes of every file of the successful export, as the state that must survive
        // the failed one. The loop also finds the biggest file, from whose size the limit is
        // taken.
        QMap<QString, QByteArray> complete;
        qint64 size = 0;
        QString biggest;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
            complete.insert(name, KavTest::fileBytes(dir.filePath(name)));
            if (complete.value(name).size() > size) {
                size = complete.value(name).size();
                biggest = name;
            }
        }
        QCOMPARE(biggest, largest);
        // Keeps the limit at 1000 bytes or more, since it is half of this size.
        QVERIFY(size > 2000);

        // The limit applies to the size of a file. Half of the largest means that this file cannot
        // be completed: at 8000 bytes, writing would stop at 4000. The lambda hands out the
        // message through error, next to the result, so both can be checked after the run.
        const KavTest::LimitedRun run = KavTest::underFileSizeLimit(size / 2, [&](QString *error) {
            const bool saved = save();
            *error = exporter->errorString();
            return saved;
        });
        QVERIFY(run.finished);
        QVERIFY(!run.result);
        // The message must go on after the colon, so a reason has to follow the path; a message
        // that merely names the file does not pass.
        const QString expected = message + dir.filePath(largest) + ": ";
        QVERIFY2(run.error.startsWith(expected) && run.error.size() > expected.size(),
                 qPrintable(run.error));
        // Hidden files are listed too, so a temporary file with a leading dot would be found. Both
        // lists are sorted by name, the map by its keys and the directory by default, and can be
        // compared directly.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), complete.keys());
        for (auto it = complete.constBegin(); it != complete.constEnd(); ++it)
            QVERIFY2(KavTest::fileBytes(dir.filePath(it.key())) == it.value(), qPrintable(it.key()));
    }

    // Each of the three ways to save must fail at the first file it writes and name that kind of
    // file. The straight road is used because it has a route: with nothing to write,
    // saveRouteFile() would not touch the directory at all. The last check makes sure that no call
    // creates the missing path.
    void missingDirectory()
    {
        StandInSumo sumo;
        QTemporaryDir dir;
        Network net;
        build(&net, Fixture::StraightRoad);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        const QString missing = dir.filePath("no/such/dir");
        QVERIFY(!exporter->saveAsProject(missing, nullptr));
        QVERIFY(exporter->errorString().startsWith("Error save network file "));
        QVERIFY(!exporter->saveProjectFile(missing));
        QVERIFY(exporter->errorString().startsWith("Error save gui settings file "));
        QVERIFY(!exporter->saveRouteFile(missing));
        QVERIFY(exporter->errorString().startsWith("Error save routes file "));
        // A later success clears the message.
        QVERIFY(exporter->saveRouteFile(dir.path()));
        QCOMPARE(exporter->errorString(), QString());
        QVERIFY(!QFileInfo::exists(missing));
    }

private:
    // The bounds the items of a network file span: every edge and junction
    // grows them by the points it writes, as SUMO items do.
    static QRectF boundsOfNetworkFile(const QString &path)
    {
        // Works from the text of the file, so the result carries the same rounding as the written
        // coordinates. guiSettings() needs it to work out the zoom without asking the exporter for
        // its own bounds.
        QRectF bounds;
        const Element root = readFile(path);
        for (const Element &e : root.children) {
            // A new item for each element, so its rectangle covers that element alone and is then
            // united with the rest. A junction adds its centre and its shape, an edge only its
            // shape. A shape of "0,0 100.5,-3" gives the points (0, 0) and (100.5, -3); a missing
            // shape gives no pairs and adds nothing.
            SUMOItem item;
            if (e.name == QLatin1String("junction"))
                item.updateBound(QPointF(e.value("x").toDouble(), e.value("y").toDouble()));
            if (e.name == QLatin1String("junction") || e.name == QLatin1String("edge")) {
                const QStringList pairs = e.value("shape").split(' ', Qt::SkipEmptyParts);
                for (const QString &pair : pairs)
                    item.updateBound(QPointF(pair.section(',', 0, 0).toDouble(),
                                             pair.section(',', 1, 1).toDouble()));
            }
            bounds |= item.boundingRect();
        }
        return bounds;
    }
};

class TestSUMORouteFile : public QObject
{
    Q_OBJECT
private slots:
    // One vehicle type per vehicle class, with one class SUMO knows, an id
    // without blanks and a GUI shape only where SUMO has one.
    void vehicleTypes_data()
    {
        // The classes are a bit mask. A combination joins the class names in the id but gets a
        // single vClass, as with passenger and bus. The rows without a shape are the ones for
        // which vClassName() answers "unknown": the trolleybus, the combination and the empty
        // mask.
        QTest::addColumn<int>("classes");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("vClass");
        QTest::addColumn<QString>("guiShape");
        QTest::newRow("passenger") << int(Lane::vcPassenger) << "t_passenger" << "passenger"
                                   << "passenger";
        QTest::newRow("private") << int(Lane::vcPrivate) << "t_private" << "private"
                                 << "passenger";
        QTest::newRow("tram") << int(Lane::vcTram) << "t_tram" << "tram" << "rail";
        QTest::newRow("bus") << int(Lane::vcBus) << "t_bus" << "bus" << "bus";
        QTest::newRow("trolleybus")
            << int(Lane::vcTrolleybus) << "t_trolleybus" << "custom1" << QString();
        QTest::newRow("passenger and bus") << int(Lane::vcPassenger | Lane::vcBus)
                                           << "t_passenger_bus" << "passenger" << QString();
        QTest::newRow("no class") << 0 << "t_ignoring" << "ignoring" << QString();
    }
    void vehicleTypes()
    {
        QFETCH(int, classes);
        QFETCH(QString, id);
        QFETCH(QString, vClass);
        QFETCH(QString, guiShape);
        QTemporaryDir dir;
        Network net;
        Taz *zone = addZone(&net);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        // Two flows of the same classes but different begin times must share one vehicle type; a
        // type for each flow would make the list below twice as long.
        exporter->addFlow(zone, nullptr, 0, 100, classes);
        exporter->addFlow(zone, nullptr, 600, 50, classes);
        QVERIFY(exporter->saveRouteFile(dir.path()));

        const Element routes = readFile(dir.filePath("net.rou.xml"));
        const QList<Element> types = childrenNamed(routes, "vType");
        QCOMPARE(types.size(), 1);
        QStringList attributes{"id", "vClass"};
        // A null shape in the row means that the attribute must be absent, so the attribute names
        // are compared and not just the value.
        if (!guiShape.isNull())
            attributes << "guiShape";
        QCOMPARE(types.constFirst().attributeNames(), attributes);
        QCOMPARE(types.constFirst().value("id"), id);
        QCOMPARE(types.constFirst().value("vClass"), vClass);
        QCOMPARE(types.constFirst().value("guiShape"), guiShape);
        for (const Element &flow : childrenNamed(child(routes, "vehicles"), "flow"))
            QCOMPARE(flow.value("type"), id);
    }

    // Flows between zones: ordered by begin time, the newest of one begin
    // time first, each ending where the next begin time starts; empty flows
    // are left out without taking a number.
    void zoneFlows()
    {
        QTemporaryDir dir;
        Network net;
        Taz *a = addZone(&net);
        Taz *b = addZone(&net);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        exporter->setExperimentTime(3600);
        // The flows are added out of order on purpose. Two of the five must vanish: the one with
        // no vehicles and the one without an origin zone. What remains is numbered in written
        // order: f1 is the bus flow, added after the passenger flow of the same begin time, f2
        // that passenger flow, and f3 the one from 1800.
        exporter->addFlow(a, b, 1800, 300, Lane::vcPassenger);
        exporter->addFlow(a, b, 0, 100, Lane::vcPassenger);
        exporter->addFlow(b, nullptr, 0, 0, Lane::vcBus);
        exporter->addFlow(b, a, 0, 40, Lane::vcBus);
        exporter->addFlow(nullptr, a, 0, 500, Lane::vcTruck);
        QVERIFY(exporter->saveRouteFile(dir.path()));

        const Element routes = readFile(dir.filePath("net.rou.xml"));
        // There is no type for trucks, as the only truck flow was dropped. The types do not follow
        // the order of the flows: passenger stands first although f1 is a bus flow.
        QCOMPARE(namesOf(routes.children), QStringList({"vType", "vType", "vehicles"}));
        QCOMPARE(childrenNamed(routes, "vType").at(0).value("id"), QStringLiteral("t_passenger"));
        QCOMPARE(childrenNamed(routes, "vType").at(1).value("id"), QStringLiteral("t_bus"));
        const QList<Element> flows = child(routes, "vehicles").children;
        QCOMPARE(flows.size(), 3);
        const QString ida = QString::number(a->id());
        const QString idb = QString::number(b->id());
        using Attributes = QList<QPair<QString, QString>>;
        // Both flows that begin at 0 end at 1800, where the next begin time starts, and not at
        // each other's begin. The last flow has no successor and ends with the experiment time,
        // 3600. The order of the attributes is checked as well.
        QCOMPARE(flows.at(0).attributes,
                 (Attributes{{"id", "f1"},       {"begin", "0"},
                             {"end", "1800"},    {"vehsPerHour", "40"},
                             {"departLane", "random"}, {"type", "t_bus"},
                             {"fromTaz", idb},  {"toTaz", ida}}));
        QCOMPARE(flows.at(1).attributes,
                 (Attributes{{"id", "f2"},       {"begin", "0"},
                             {"end", "1800"},    {"vehsPerHour", "100"},
                             {"departLane", "random"}, {"type", "t_passenger"},
                             {"fromTaz", ida},  {"toTaz", idb}}));
        QCOMPARE(flows.at(2).value("id"), QStringLiteral("f3"));
        QCOMPARE(flows.at(2).value("begin"), QStringLiteral("1800"));
        QCOMPARE(flows.at(2).value("end"), QStringLiteral("3600"));
    }

    // Without a destination the attribute must be left out, not written empty, hence has() and not
    // a comparison of values. The flow itself is still written; a flow without an origin, as in
    // zoneFlows(), is not.
    void flowWithoutDestination()
    {
        QTemporaryDir dir;
        Network net;
        Taz *a = addZone(&net);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        exporter->addFlow(a, nullptr, 0, 60, Lane::vcPassenger);
        QVERIFY(exporter->saveRouteFile(dir.path()));
        const Element flow = child(child(readFile(dir.filePath("net.rou.xml")), "vehicles"), "flow");
        QCOMPARE(flow.value("fromTaz"), QString::number(a->id()));
        QVERIFY(!flow.has("toTaz"));
    }

    // Routes given to the export are named after their place in the list;
    // a route without edges keeps its name and is not recorded.
    void addedRoutes()
    {
        QTemporaryDir dir;
        Network net;
        const DemandTest::Chain chain = DemandTest::buildChain(&net, 3);
        Route *empty = new Route(&net);
        net.addItem(empty, 0);
        empty->setObjectName(QStringLiteral("keep"));
        // This route names the first and the last edge and skips the one between. The file must
        // list all three, so the gap is expected to be filled by the time the route is written.
        Route *a = addRoute(&net, {chain.edges.at(0), chain.edges.at(2)});
        Route *b = addRoute(&net, {chain.edges.at(1)});
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        exporter->addRoutes({empty, a, b});
        QCOMPARE(empty->objectName(), QStringLiteral("keep"));
        // The number is the place in the list counted from 1. The empty route takes place 1
        // without being renamed, so the first usable route becomes r2, not r1.
        QCOMPARE(a->objectName(), QStringLiteral("r2"));
        QCOMPARE(b->objectName(), QStringLiteral("r3"));
        QVERIFY(exporter->saveRouteFile(dir.path()));

        const QList<Element> routes = childrenNamed(readFile(dir.filePath("net.rou.xml")), "route");
        QMap<QString, QString> edgesById;
        for (const Element &route : routes)
            edgesById.insert(route.value("id"), route.value("edges"));
        const QString all = QStringList{idOf(chain.edges.at(0)), idOf(chain.edges.at(1)),
                                        idOf(chain.edges.at(2))}
                                .join(' ');
        // A route handed to addRoutes() appears twice in the file, under its new name and under
        // its id in the network, with the same edges both times.
        QCOMPARE(edgesById.value("r2"), all);
        QCOMPARE(edgesById.value("r3"), idOf(chain.edges.at(1)));
        // The routes of the model under their ids, the added ones after them
        // in the order of their names.
        QCOMPARE(edgesById.value(idOf(a)), all);
        QCOMPARE(edgesById.keys().mid(edgesById.size() - 2), QStringList({"r2", "r3"}));
        QVERIFY(!edgesById.contains(idOf(empty)));
    }

    // A route SUMO would refuse (no edges, or an edge without SUMO edge) is
    // left out with a warning; the others are written.
    void brokenRoutesLeftOut()
    {
        // Puts the edge lists straight into the model to get exactly the broken cases: r1 has a
        // good first edge and a null second one, r2 has none. r1 must be dropped whole, not
        // shortened to its good edge. Leaving routes out is no failure, so errorString stays
        // empty.
        QTemporaryDir dir;
        Network net;
        const DemandTest::Chain chain = DemandTest::buildChain(&net, 2);
        SUMONetPrivate model(&net);
        SUMOEdge *first = model.edgeMap.value(chain.edges.at(0));
        QVERIFY(first);
        model.routeEdges.insert("r1", {first, nullptr});
        model.routeEdges.insert("r2", {});
        model.routeEdges.insert("r3", {first});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("route r1 .* not written"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("route r2 .* not written"));
        model.saveRoutes(dir.filePath("routes.xml"));
        QCOMPARE(model.errorString, QString());
        const QList<Element> routes = childrenNamed(readFile(dir.filePath("routes.xml")), "route");
        QCOMPARE(routes.size(), 1);
        QCOMPARE(routes.constFirst().value("id"), QStringLiteral("r3"));
    }

    // The bus stops a route passes on lanes it may use, in order along each
    // lane; of two stops at one position the later one.
    void busStopsOnRoute()
    {
        QTemporaryDir dir;
        Network net;
        const StraightRoad road = buildStraightRoad(&net);
        // The stops are gathered lane by lane. Twin on lane 0 at 150 m is expected ahead of Early
        // on lane 1 at 40 m, although Early lies nearer the start of the road; positions are
        // compared only within one lane.
        PtStop *early = addStop(&net, road.eastbound->lane(1), "Early", 40);
        addStop(&net, road.eastbound->lane(0), "Twin", 150);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY(exporter->saveRouteFile(dir.path()));
        const Element route = child(readFile(dir.filePath("net.rou.xml")), "route");
        QCOMPARE(route.value("id"), idOf(road.route));
        QStringList stops;
        for (const Element &stop : childrenNamed(route, "stop")) {
            QCOMPARE(stop.attributeNames(), QStringList({"busStop", "duration"}));
            QCOMPARE(stop.value("duration"), QStringLiteral("20"));
            stops << stop.value("busStop");
        }
        QCOMPARE(stops, QStringList({"Twin", early->objectName()}));
    }

    // Nothing to write: no file, not even an empty one, and an old file of
    // that name stays as it was.
    void nothingToWrite()
    {
        // The chain has no routes, flows or counts, so the file stays unwritten even with the
        // counts switched on. saveRoutes() also leaves an old file alone; clearing away leftovers
        // belongs to the full export, as companionFiles() shows.
        QTemporaryDir dir;
        Network net;
        DemandTest::buildChain(&net, 2);
        SUMONetPrivate model(&net);
        model.saveMesDataToRoute = true;
        const QString path = dir.filePath("routes.xml");
        model.saveRoutes(path);
        QVERIFY(!QFile::exists(path));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        // Closed before the save, so that the bytes are on disk and the same QFile can be opened
        // again for reading afterwards.
        old.close();
        model.saveRoutes(path);
        QCOMPARE(model.errorString, QString());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    // Measured counts become flows between the network's border edges,
    // timed from the earliest interval; the simulated time grows to take in
    // the last of them.
    void measuredCounts()
    {
        QTemporaryDir dir;
        Network net;
        const DemandTest::Chain chain = DemandTest::buildChain(&net, 2);
        Edge *in = chain.edges.at(0);
        Edge *out = chain.edges.at(1);
        CustomObject *group = addDayGroup(chain.nodes.at(1));
        // Entered before the earlier interval of 7:00, so the order of the flows and the zero of
        // their time cannot simply come from the first count found.
        addCount(group, "7:15", "15", in, out, "30");
        addCount(group, "7:00", "15", in, out, "30");
        addCount(group, "8:00", "7.5", in, out, "9");
        // Not at the border: the count goes from the second edge onwards.
        addCount(group, "7:00", "15", out, out, "30");
        // Counts that give no rate.
        addCount(group, "7:30", "0", in, out, "10");
        // A length must be a positive number and the time must be readable. Each of these counts
        // is skipped with a warning that quotes the time and the length as they were entered,
        // which is what the expected messages below match.
        addCount(group, "7:30", "many", in, out, "10");
        addCount(group, "late", "15", in, out, "10");
        // Lengths whose seconds do not fit an int.
        addCount(group, "7:30", "35791395", in, out, "10");
        // The two lengths overflow at different points. 35791395 minutes are 2147483700 seconds,
        // 53 more than the largest 32-bit int, while 3e9 is too large even before it is turned
        // into seconds.
        addCount(group, "7:30", "3e9", in, out, "10");
        // Counted nothing readable.
        addCount(addDayGroup(chain.nodes.at(0)), "7:45", "15", in, out, "n/a");

        StandInSumo sumo;
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        // Shorter than the measured period on purpose, so that the end time in the configuration
        // shows whether the export extended it.
        exporter->setExperimentTime(1000);
        exporter->allowSaveMesDataToRoute(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("counts at '7:30' for '0' minutes skipped"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("counts at '7:30' for 'many' minutes skipped"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("counts at 'late' for '15' minutes skipped"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("counts at '7:30' for '35791395' minutes skipped"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("counts at '7:30' for '3e9' minutes skipped"));
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));

        const Element routes = readFile(dir.filePath("net.rou.xml"));
        // No vehicle types are written: these flows carry their class themselves, in vClass, where
        // flows between zones refer to a type.
        QCOMPARE(namesOf(routes.children), QStringList({"vehicles"}));
        const QList<Element> flows = child(routes, "vehicles").children;
        QStringList seen;
        for (const Element &flow : flows) {
            QCOMPARE(flow.attributeNames(), QStringList({"id", "from", "to", "begin", "end",
                                                         "vehsPerHour", "departLane", "vClass"}));
            QCOMPARE(flow.value("from"), idOf(in));
            QCOMPARE(flow.value("to"), idOf(out));
            QCOMPARE(flow.value("vClass"), QStringLiteral("private"));
            seen << QStringList{flow.value("id"), flow.value("begin"), flow.value("end"),
                                flow.value("vehsPerHour")}
                        .join(' ');
        }
        // Time 0 is 7:00, the earliest interval. 30 vehicles in 15 minutes make 120 an hour. The
        // unreadable count at 7:45 still gives a flow, with a rate of 0. At 8:00, 3600 s, the 9
        // vehicles in 7.5 minutes make 72 an hour, and the end at 4020 lies 7 whole minutes later.
        // f1 staying at 120 shows that the count from the second edge was not added to it.
        QCOMPARE(seen, QStringList({"f1 0 900 120", "f2 900 1800 120", "f3 2700 3600 0",
                                    "f4 3600 4020 72"}));
        // The configuration must reach the end of the last flow, 4020 s, instead of the 1000 s set
        // before the export.
        QCOMPARE(valueOf(child(readFile(dir.filePath("net.sumocfg")), "time"), "end"),
                 QStringLiteral("4020"));
    }

    // Counts are not written while the switch is off, nor beside routes.
    void measuredCountsLeftOut_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("withRoute");
        QTest::newRow("switch off") << false << false;
        QTest::newRow("routes present") << true << true;
    }
    void measuredCountsLeftOut()
    {
        QFETCH(bool, switchOn);
        QFETCH(bool, withRoute);
        QTemporaryDir dir;
        Network net;
        const DemandTest::Chain chain = DemandTest::buildChain(&net, 2);
        addCount(addDayGroup(chain.nodes.at(1)), "7:00", "15", chain.edges.at(0),
                 chain.edges.at(1), "30");
        if (withRoute)
            addRoute(&net, {chain.edges.at(0), chain.edges.at(1)});
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        exporter->allowSaveMesDataToRoute(switchOn);
        QVERIFY(exporter->saveRouteFile(dir.path()));
        const QString path = dir.filePath("net.rou.xml");
        // With the switch off and no route there is nothing to write, so the file must not exist,
        // which agrees with nothingToWrite().
        if (!withRoute) {
            QVERIFY(!QFile::exists(path));
            return;
        }
        const Element routes = readFile(path);
        QCOMPARE(namesOf(routes.children), QStringList({"route", "vehicles"}));
        // The vehicles element is written but stays empty. Counts held back because of a route are
        // reported by measuredCountsHeldBack() and not as unrouted pairs, so the two reports stay
        // apart.
        QVERIFY(child(routes, "vehicles").children.isEmpty());
        // The export can tell that the counts were held back.
        QVERIFY(exporter->measuredCountsHeldBack());
        QCOMPARE(exporter->unroutedMeasuredCounts(), QStringList());
    }

    // A count between border edges that no chain of links joins is left out
    // and its pair named (SUMO finds no route for its vehicles and quits);
    // a count that the links join is written.
    void unroutedMeasuredCounts_data()
    {
        QTest::addColumn<bool>("joined");
        QTest::newRow("along one road") << true;
        QTest::newRow("onto another road") << false;
    }
    void unroutedMeasuredCounts()
    {
        QFETCH(bool, joined);
        QTemporaryDir dir;
        Network net;
        const DemandTest::Chain road = DemandTest::buildChain(&net, 2);
        // A second road beside the first, joined to it by no link.
        DemandTest::Chain other;
        for (int i = 0; i <= 2; ++i)
            other.nodes.append(DemandTest::addNode(&net, QPointF(i * 100, 300)));
        for (int i = 0; i < 2; ++i)
            other.edges.append(DemandTest::addEdge(&net, other.nodes.at(i), other.nodes.at(i + 1)));
        DemandTest::addConnection(&net, other.edges.at(0)->lane(0), other.edges.at(1)->lane(0));
        Edge *in = road.edges.at(0);
        // In both rows the count runs from an edge where a road begins to an edge where a road
        // ends, so both are border edges. In the second row the edges belong to different roads,
        // and only the missing link keeps the count from being written.
        Edge *out = joined ? road.edges.at(1) : other.edges.at(1);
        in->setObjectName(QStringLiteral("Main in"));
        out->setObjectName(QStringLiteral("Out"));
        CustomObject *group = addDayGroup(road.nodes.at(1));
        addCount(group, "7:00", "15", in, out, "30");
        addCount(group, "7:15", "15", in, out, "30");
        // A count along the second road, which its own link joins, so it must be written in both
        // rows. It shows that one unrouted pair does not hold back the others.
        addCount(group, "7:00", "15", other.edges.at(0), other.edges.at(1), "15");
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        exporter->allowSaveMesDataToRoute(true);
        QVERIFY(exporter->saveRouteFile(dir.path()));
        QStringList seen;
        for (const Element &flow : child(readFile(dir.filePath("net.rou.xml")), "vehicles").children)
            seen << flow.value("from") + '>' + flow.value("to") + ' ' + flow.value("begin");
        const QString written = idOf(in) + '>' + idOf(out);
        const QString beside = idOf(other.edges.at(0)) + '>' + idOf(other.edges.at(1));
        // Flows are ordered by begin time. When both pairs are joined, two flows begin at 0 and
        // the one of the second road comes first, although its count was added last.
        QCOMPARE(seen, joined ? (QStringList{beside + " 0", written + " 0", written + " 900"})
                              : QStringList{beside + " 0"});
        // Named once, however many intervals count it.
        QCOMPARE(exporter->unroutedMeasuredCounts(),
                 joined ? QStringList() : QStringList{"Main in -> Out"});
        QVERIFY(!exporter->measuredCountsHeldBack());
    }

    // The names are those of the GUI shapes, not of the vehicle classes, so private and emergency
    // both give passenger and tram gives rail. Only a single known class has a name; a combination
    // such as bus and truck, or no class, gives "unknown".
    void vClassName_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("name");
        QTest::newRow("private") << int(Lane::vcPrivate) << "passenger";
        QTest::newRow("emergency") << int(Lane::vcEmergency) << "passenger";
        QTest::newRow("passenger") << int(Lane::vcPassenger) << "passenger";
        QTest::newRow("bus") << int(Lane::vcBus) << "bus";
        QTest::newRow("truck") << int(Lane::vcTruck) << "truck";
        QTest::newRow("tram") << int(Lane::vcTram) << "rail";
        QTest::newRow("motorcycle") << int(Lane::vcMotorcycle) << "motorcycle";
        QTest::newRow("bicycle") << int(Lane::vcBicycle) << "bicycle";
        QTest::newRow("pedestrian") << int(Lane::vcPedestrian) << "pedestrian";
        QTest::newRow("trolleybus") << int(Lane::vcTrolleybus) << "unknown";
        QTest::newRow("combination") << int(Lane::vcBus | Lane::vcTruck) << "unknown";
        QTest::newRow("none") << 0 << "unknown";
    }
    // The function is static and works on the flag alone, so no network or export is needed.
    void vClassName()
    {
        QFETCH(int, flag);
        QFETCH(QString, name);
        QCOMPARE(SUMONetPrivate::vClassName(flag), name);
    }
};

// Both classes have to be registered to be run. Since they use Q_OBJECT inside a source file, the
// moc output must be included after them, as the last line does; without it their meta-object code
// would be missing at link time.
KAV_TEST(TestSUMOProject)
KAV_TEST(TestSUMORouteFile)
#include "tst_sumoproject.moc"
