// Fixtures of the dialog tests: settings in a temporary place, an answerer
// of modal windows, the sample network and the simulator's stand-in.
#pragma once

#include "../sumo/sumotestenv.h"
#include "modalanswerer.h"

#include "networkg.h"
#include "sumoexportdlga.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace DialogTest {

// The application's settings live in a temporary directory while it lives,
// which is also the current directory (relative export directories end up
// there).
class SettingsSandbox
{
public:
    SettingsSandbox() : m_current(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("KavrelaTests"));
        QCoreApplication::setApplicationName(QStringLiteral("dialogs"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QSettings().clear();
    }
    ~SettingsSandbox()
    {
        QSettings().clear();
        QDir::setCurrent(m_current);
    }
    SettingsSandbox(const SettingsSandbox &) = delete;
    SettingsSandbox &operator=(const SettingsSandbox &) = delete;

private:
    QTemporaryDir m_dir;
    QString m_current;
};

inline QString samplePath()
{
    return QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml");
}

// The sample network on a scene of its own.
struct SampleNetwork
{
    SampleNetwork() : network(&scene) {}
    bool load(const QString &path = samplePath()) { return network.load(path); }

    QGraphicsScene scene;
    Kavrelga::Networkg network;
};

// Puts the simulator's stand-in first on PATH; it writes what it was started
// with to output().
class StandinSimulator
{
public:
    StandinSimulator()
    {
        SumoTest::EnvironmentGuard::set(QStringLiteral(KAV_STANDIN_DIR) + QDir::listSeparator()
                                            + QString::fromLocal8Bit(qgetenv("PATH")),
                                        QStringLiteral("/usr/share/sumo"));
        qputenv("KAV_STANDIN_OUT", QFile::encodeName(output()));
    }
    ~StandinSimulator() { qunsetenv("KAV_STANDIN_OUT"); }

    QString output() const { return m_dir.filePath(QStringLiteral("started")); }
    // The working directory, then the arguments; empty when it did not run.
    QStringList started() const
    {
        QFile file(output());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> parts = file.readAll().split('\0');
        parts.removeLast();
        QStringList words;
        for (const QByteArray &part : parts)
            words << QString::fromUtf8(part);
        return words;
    }

private:
    SumoTest::EnvironmentGuard m_guard;
    QTemporaryDir m_dir;
};

inline QAbstractButton *okButton(QDialog &dialog)
{
    return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
        ->button(QDialogButtonBox::Ok);
}

template <class W> W *widget(QDialog &dialog, const char *name)
{
    W *w = dialog.findChild<W *>(QLatin1String(name));
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

// Sets the export directory as the user would, without the question about
// its widget-state file a second later.
inline void setExportDir(QDialog &dialog, const QString &path)
{
    widget<QLineEdit>(dialog, "exportDir")->setText(path);
    widget<QTimer>(dialog, "exportDirChangedTimer")->stop();
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace DialogTest

#include "control/odmatrix.h"
#include "control/taz.h"
#include "road/edge.h"

namespace DialogTest {

// Demand on the sample: a second zone beside "Surroundings" (id 137) and
// the matrices of the export dialog's list, in this order.
struct SampleDemand
{
    Kavrela::Taz *surroundings = nullptr;
    Kavrela::Taz *north = nullptr;
    QList<Kavrela::OdMatrix *> matrices;
};

inline Kavrela::OdMatrix *addMatrix(Kavrela::Network &net, const QString &name,
                                    Kavrela::Lane::VehicleClass type)
{
    auto *matrix = new Kavrela::OdMatrix(&net);
    matrix->setObjectName(name);
    matrix->setVehiclesType(type);
    net.addItem(matrix, 0);
    return matrix;
}

inline SampleDemand addDemand(Kavrela::Network &net)
{
    SampleDemand demand;
    demand.surroundings = qobject_cast<Kavrela::Taz *>(net.findObject(137));
    auto *north = new Kavrela::Taz(&net);
    north->setObjectName(QStringLiteral("North"));
    north->setPos(QPointF(0, 160));
    north->addEdge(qobject_cast<Kavrela::Edge *>(net.findObject(36)), 10, true);
    north->addEdge(qobject_cast<Kavrela::Edge *>(net.findObject(26)), 140, false);
    net.addItem(north, 0);
    demand.north = north;
    return demand;
}

} // namespace DialogTest
