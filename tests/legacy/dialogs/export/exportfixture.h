// Fixtures of the legacy export dialog's tests: a small legacy network on a
// scene with matrices as custom objects, a SUMO root of Debian's programs
// and stand-ins, the environment they need, and the dialog's messages.
#pragma once

#include "../../road/roadfixture.h"
#include "modalanswerer.h"

#include "legacy/dialogs/sumoexportdlg.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/customobject.h"
#include "legacy/scene/kavrelg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

namespace LegacyExportTest {

using ModalTest::SeenWindow;
using ModalTest::SettingsSandbox;

// Answers the windows the export dialog opens, Ok where it can.
class Answerer : public ModalTest::ModalAnswerer
{
public:
    Answerer() : ModalTest::ModalAnswerer("SUMOExportDlg", QMessageBox::Ok) {}
};

// Restores the environment variables the tests change.
class EnvironmentGuard
{
public:
    EnvironmentGuard()
    {
        for (const char *name : names)
            m_saved << (qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }
    ~EnvironmentGuard()
    {
        for (int i = 0; i < 4; ++i) {
            if (m_saved.at(i).isNull())
                qunsetenv(names[i]);
            else
                qputenv(names[i], m_saved.at(i));
        }
    }
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

private:
    static constexpr const char *names[4] = {"PATH", "SUMO_HOME", "KAV_STANDIN_OUT",
                                             "KAV_GUI_OUT"};
    QList<QByteArray> m_saved;
};

inline bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("#!/bin/sh\n" + body + '\n');
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// The words a stand-in recorded: its working directory, then its
// arguments; empty when it did not run.
inline QStringList recorded(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> parts = file.readAll().split('\0');
    parts.removeLast();
    QStringList words;
    for (const QByteArray &part : qAsConst(parts))
        words << QString::fromUtf8(part);
    return words;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A SUMO root: links to Debian's sumo, netconvert and od2trips (and SUMO's
// data), a stand-in sumo-gui that records how it was started, and the
// scripts given in place of programs (an empty script removes the
// program). SUMO_HOME names it; the companion simulator's stand-in leads
// PATH; both stand-ins record into files of the root's own.
class SumoRoot
{
public:
    explicit SumoRoot(const QMap<QString, QByteArray> &scripts = {})
    {
        const QString root = m_dir.path();
        QFile::link(QStringLiteral("/usr/share/sumo/data"), root + QStringLiteral("/data"));
        for (const char *program : {"sumo", "netconvert", "od2trips"}) {
            const QString name = QLatin1String(program);
            if (scripts.contains(name)) {
                if (!scripts.value(name).isEmpty())
                    writeScript(root + QLatin1Char('/') + name, scripts.value(name));
                continue;
            }
            const QString target = QStandardPaths::findExecutable(name);
            if (!target.isEmpty())
                QFile::link(target, root + QLatin1Char('/') + name);
        }
        writeScript(root + QStringLiteral("/sumo-gui"),
                    "out=$KAV_GUI_OUT\n"
                    "{ printf '%s\\0' \"$PWD\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; }"
                    " > \"$out.partial\" && mv \"$out.partial\" \"$out\"");
        qputenv("SUMO_HOME", QFile::encodeName(root));
        qputenv("PATH", QByteArray(KAV_STANDIN_DIR) + ':' + m_path);
        qputenv("KAV_GUI_OUT", QFile::encodeName(guiRecord()));
        qputenv("KAV_STANDIN_OUT", QFile::encodeName(simulatorRecord()));
    }

    QString path() const { return m_dir.path(); }
    QString guiRecord() const { return m_records.filePath(QStringLiteral("gui")); }
    QString simulatorRecord() const { return m_records.filePath(QStringLiteral("simulator")); }
    // PATH without the simulator's stand-in.
    void dropSimulator() { qputenv("PATH", m_path); }

private:
    EnvironmentGuard m_guard;
    QByteArray m_path = qgetenv("PATH");
    QTemporaryDir m_dir;
    QTemporaryDir m_records;
};

// West dead end, junction, east dead end; two lanes each way on both arms.
// With sidewalks, the outer lanes are sidewalks: the west arm's forward one, both of the
// east arm; each gets a pedestrian zone of the export.
struct LegacyNet
{
    explicit LegacyNet(bool sidewalks = true)
    {
        clearProjection();
        initProjection(RoadFixture::kBase.x(), RoadFixture::kBase.y());
        west = RoadFixture::addNode(*net, -120, 0, Node::DeadEnd);
        centre = RoadFixture::addNode(*net, 0, 0, Node::Junction);
        east = RoadFixture::addNode(*net, 120, 0, Node::DeadEnd);
        westEdge = RoadFixture::addEdge(*net, west, centre, 2, 2);
        eastEdge = RoadFixture::addEdge(*net, centre, east, 2, 2);
        if (sidewalks) {
            for (Lane *lane : {westEdge->lane(0), eastEdge->lane(0), eastEdge->lane(3)})
                lane->setAllowed(Split::VehicleClasses(Split::vcPedestrian));
        }
        centre->makeConnections();
        RoadFixture::update(*net);
    }
    ~LegacyNet() { net.reset(); }

    QString ids(const QList<NetObject *> &objects) const
    {
        QStringList list;
        for (NetObject *obj : objects)
            list << QString::number(obj->id());
        return list.join(QLatin1Char(' '));
    }

    // A matrix tree as the matrix dialogs keep it: kind "ODMatrix" with
    // "EdgeList", or "PedestrianMatrix" with "LaneList"; a null text leaves
    // that child out.
    CustomObject *addMatrix(const char *kind, const QString &name, const QString &list,
                            const QString &content)
    {
        auto *matrix = new CustomObject(net.get());
        matrix->setObjectName(QLatin1String(kind));
        if (!name.isNull())
            matrix->setProperty("matrix_name", name);
        const bool demand = qstrcmp(kind, "ODMatrix") == 0;
        const auto child = [matrix](const char *part, const QString &text) {
            if (text.isNull())
                return;
            auto *c = new CustomObject(matrix);
            c->setObjectName(QLatin1String(part));
            c->setProperty("#text", text);
        };
        child(demand ? "EdgeList" : "LaneList", list);
        child("Content", content);
        return matrix;
    }

    // Measured counts as the counts dialog keeps them: a day group below
    // the network with one interval at the centre, 7:00 for 60 minutes,
    // counting count vehicles from each pair's first edge to its second.
    CustomObject *addCounts(const QList<QPair<Edge *, Edge *>> &pairs, int count)
    {
        const auto custom = [](QObject *parent, const char *name) {
            auto *object = new CustomObject(parent);
            object->setObjectName(QLatin1String(name));
            return object;
        };
        CustomObject *group = custom(net.get(), "DayGroup");
        group->setProperty("group_name", QStringLiteral("Weekdays"));
        CustomObject *interval = custom(group, "Intensity");
        interval->setProperty("time", QStringLiteral("07:00"));
        interval->setProperty("duration", QStringLiteral("60"));
        interval->setProperty("node", centre->id());
        for (const QPair<Edge *, Edge *> &pair : pairs) {
            CustomObject *from = custom(interval, "FromEdge");
            from->setProperty("edge_id", pair.first->id());
            CustomObject *to = custom(from, "ToEdge");
            to->setProperty("edge_id", pair.second->id());
            to->setProperty("#text", QString::number(count));
        }
        return group;
    }

    QGraphicsScene scene;
    std::unique_ptr<Kavrelg> net{new Kavrelg(&scene)};
    Node *west = nullptr;
    Node *centre = nullptr;
    Node *east = nullptr;
    Edge *westEdge = nullptr;
    Edge *eastEdge = nullptr;
};

// The dialog's messages, "critical: ..." or "warning: ...".
struct Messages : QObject
{
    QStringList texts;
    void connectTo(SUMOExportDlg &dialog)
    {
        QObject::connect(&dialog, &SUMOExportDlg::logMessage, this,
                         [this](const QString &text, QtMsgType type) {
                             const char *kind = type == QtCriticalMsg  ? "critical: "
                                                : type == QtWarningMsg ? "warning: "
                                                                       : "other: ";
                             texts << QLatin1String(kind) + text;
                         });
    }
};

template <class W> W *widget(QDialog &dialog, const char *name)
{
    W *w = dialog.findChild<W *>(QLatin1String(name));
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

// The array's entries in index order, each as its keys and values.
inline QList<QVariantMap> storedEntries()
{
    QSettings settings;
    settings.setIniCodec("UTF-8");
    QList<QVariantMap> entries;
    const int count = settings.beginReadArray(QStringLiteral("SUMOExport2"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        QVariantMap keys;
        const QStringList names = settings.childKeys();
        for (const QString &name : names)
            keys.insert(name, settings.value(name));
        entries << keys;
    }
    settings.endArray();
    return entries;
}

inline QByteArray md5(const QString &key)
{
    return QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5);
}

} // namespace LegacyExportTest
