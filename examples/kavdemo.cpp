// Example host of the model library: the export road without the editor.
//
// Loads a network document, asks the network for its SUMO model, writes the
// SUMO file set into a directory and lets SUMO simulate it. With --netconvert
// it also hands the network to SUMO's converter through the converter's
// input files, the way the editor's export does, and simulates the network
// the converter built. Every outside program is looked up with SUMONet's
// program lookup and started through Platform::startProgram with a list of
// arguments.
#include "control/taz.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/connection.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/stopline.h"
#include "sumo/platform.h"
#include "sumo/sumonet.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace Kavrela;

namespace {

const char sampleName[] = "four-arm-junction.xml";

// The demand joins every two zones, so that it grows with the square of
// their number: a document of more zones is refused.
const int maxZones = 200;

// Exit codes.
enum { Success = 0, Failure = 1, UsageError = 2 };

// How long netconvert may run, in milliseconds, and how long it then has to
// end when asked to before it and what it started are killed: the limits
// of the editor's export.
const int convertTimeout = 10000;
const int convertGrace = 2000;

void error(const QString &text)
{
    std::fprintf(stderr, "kavrela-demo: %s\n", qPrintable(text));
}

void print(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Library warnings go to stderr with the program's name.
void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "kavrela-demo: warning: %s\n", qPrintable(text));
}

// The sample document shipped with the example: beside the program in the
// build tree, under the data directory of an installation.
QString defaultDocument()
{
    const QDir appDir(QCoreApplication::applicationDirPath());
    const QStringList candidates = {
        appDir.filePath(QLatin1String(sampleName)),
        appDir.filePath(QStringLiteral(KAV_DEMO_DATADIR_FROM_BINDIR "/") +
                        QLatin1String(sampleName)),
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return QDir::cleanPath(candidates.constFirst());
}

// The program that startProgram() would start: a path with a directory when
// it is an executable file, a bare name as found in PATH; empty when neither.
QString resolveProgram(const QString &program)
{
    const QFileInfo file(program);
    if (file.fileName() != program)
        return file.isFile() && file.isExecutable() ? program : QString();
    return Platform::findInSearchPath(program);
}

// Runs the program in the directory and waits for its end: for ever with
// timeoutMs -1, else at most timeoutMs, the program then running in a
// process group of its own that is ended with it when the time is up. Its
// standard output goes to *output; a failure (not started, not ended in
// time, crashed, non-zero exit code) is reported on stderr with the
// program's error output.
bool run(const QString &program, const QStringList &arguments, const QString &directory,
         QByteArray *output, int timeoutMs = -1)
{
    const QString name = QFileInfo(program).fileName();
    const std::unique_ptr<QProcess> started(timeoutMs < 0 ? new QProcess
                                                          : new Platform::GroupProcess);
    QProcess &process = *started;
    process.setWorkingDirectory(directory);
    if (!Platform::startProgram(process, program, arguments) || !process.waitForStarted(30000)) {
        error(QStringLiteral("cannot start %1: %2").arg(program, process.errorString()));
        return false;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs) && process.state() != QProcess::NotRunning) {
        static_cast<Platform::GroupProcess &>(process).endGroup(convertGrace);
        error(QStringLiteral("%1 did not end within %2 ms and was stopped")
                  .arg(name)
                  .arg(timeoutMs));
        std::fprintf(stderr, "%s", process.readAllStandardError().constData());
        return false;
    }
    *output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (process.exitStatus() != QProcess::NormalExit)
            error(QStringLiteral("%1 crashed").arg(name));
        else
            error(QStringLiteral("%1 failed with exit code %2").arg(name).arg(process.exitCode()));
        std::fprintf(stderr, "%s", errors.constData());
        return false;
    }
    // Warnings of a run that succeeded: how many, and the first few.
    const QList<QByteArray> lines = errors.split('\n');
    int warnings = 0;
    for (const QByteArray &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        if (++warnings <= 5)
            std::fprintf(stderr, "  %s: %s\n", qPrintable(name), line.constData());
    }
    if (warnings > 5)
        std::fprintf(stderr, "  %s: ... %d more lines\n", qPrintable(name), warnings - 5);
    return true;
}

// The files of the directory with their sizes, by name.
void listFiles(const QString &directory)
{
    const QFileInfoList files =
        QDir(directory).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    print(QStringLiteral("wrote %1 files to %2:").arg(QString::number(files.size()), directory));
    for (const QFileInfo &file : files)
        print(QStringLiteral("  %1  %2 bytes")
                  .arg(file.fileName().leftJustified(28), QString::number(file.size())));
}

// The network reads the object elements of any root element; a document
// whose root is not a network's is refused here. Empty when the root is a
// network's or when the reader finds no root (the load then says why).
QString rootProblem(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // A document type declaration is expanded as the reader parses it: the
    // look does not start on a document that declares one, and the load
    // refuses it before it reads.
    if (!documentTypeError(&file).isEmpty())
        return QString();
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement)
        continue;
    if (!reader.isStartElement() || reader.name() == x_Network)
        return QString();
    return QStringLiteral("its root element is <%1>, not <%2>")
        .arg(reader.name().toString(), x_Network);
}

struct Options
{
    QString document;
    QString directory;
    int seconds = 600;
    int vehiclesPerHour = 150;
    bool netconvert = false;
    bool simulate = true;
};

// The edges cars reach from the source edges of the zone along the
// network's lane connections, the source edges among them.
QSet<Edge *> reachedEdges(Taz *from)
{
    QList<Edge *> open = from->sourceEdges();
    QSet<Edge *> seen(open.cbegin(), open.cend());
    while (!open.isEmpty()) {
        Edge *edge = open.takeFirst();
        for (Lane *lane : edge->lanes()) {
            if (!(lane->allowed() & Lane::vcPassenger) || !lane->hasStopline(nullptr)
                || !lane->stopline())
                continue;
            for (Connection *connection : lane->stopline()->connections()) {
                Lane *end = connection->endLane();
                Edge *next = end ? end->edge() : nullptr;
                if (next && !seen.contains(next)) {
                    seen.insert(next);
                    open.append(next);
                }
            }
        }
    }
    return seen;
}

// Whether one of the zone's sink edges is among the reached edges.
bool leadsTo(const QSet<Edge *> &reached, Taz *to)
{
    const QList<Edge *> sinks = to->sinkEdges();
    for (Edge *edge : sinks) {
        if (reached.contains(edge))
            return true;
    }
    return false;
}

// The export settings and the demand: a passenger car flow from every zone
// to every other zone its roads lead to. A flow from a zone to itself is
// left out: at a dead end it would have to turn back, and SUMO finds no
// route for it, nor for one between zones the lane connections do not join.
// The roads are searched once for each zone the flows leave from.
void configure(SUMONet *sumo, Network *net, const Options &options)
{
    sumo->setExperimentTime(options.seconds);
    const QList<Taz *> zones = net->findChildren<Taz *>();
    for (Taz *from : zones) {
        if (!from->hasSourceEdges())
            continue;
        const QSet<Edge *> reached = reachedEdges(from);
        for (Taz *to : zones) {
            if (to != from && to->hasSinkEdges() && leadsTo(reached, to))
                sumo->addFlow(from, to, 0, options.vehiclesPerHour, Lane::vcPassenger);
        }
    }
}

// netconvert on the converter input of the directory: a network file from
// the node, edge and connection files, in at most convertTimeout. netconvert
// writes the network file itself: a symbolic link at its name is removed
// first, so that it makes a new file there instead of writing through the
// link.
bool convert(const QString &netconvert, const SUMONet &sumo, const QString &directory)
{
    const QString network = QDir(directory).filePath(sumo.netFileName());
    QFile link(network);
    if (QFileInfo(network).isSymLink() && !link.remove()) {
        error(QStringLiteral("a symbolic link stands at the network file %1 and could not be "
                             "removed: %2")
                  .arg(network, link.errorString()));
        return false;
    }
    QByteArray output;
    return run(netconvert,
               {QStringLiteral("-n"), sumo.nodeFileName(), QStringLiteral("-e"),
                sumo.edgeFileName(), QStringLiteral("-x"), sumo.connectionFileName(),
                QStringLiteral("-o"), sumo.netFileName(), QStringLiteral("--no-turnarounds"),
                QStringLiteral("true")},
               directory, &output, convertTimeout);
}

// SUMO on the project of the directory; prints its summary.
bool simulate(const QString &sumoProgram, const SUMONet &sumo, const QString &directory)
{
    print(QStringLiteral("running %1 on %2")
              .arg(sumoProgram, QDir(directory).filePath(sumo.projectFileName())));
    QByteArray output;
    if (!run(sumoProgram,
             {QStringLiteral("-c"), sumo.projectFileName(), QStringLiteral("--no-step-log"),
              QStringLiteral("true"), QStringLiteral("--duration-log.statistics"),
              QStringLiteral("true")},
             directory, &output))
        return false;
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray &line : lines) {
        const QString text = QString::fromLocal8Bit(line);
        int end = text.size();
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        if (end > 0)
            print(QStringLiteral("  ") + text.left(end));
    }
    return true;
}

bool makeDirectory(const QString &directory)
{
    const QFileInfo info(directory);
    if (info.exists() && !info.isDir()) {
        error(QStringLiteral("cannot write to %1: it is not a directory").arg(directory));
        return false;
    }
    if (!QDir().mkpath(directory)) {
        error(QStringLiteral("cannot create the directory %1").arg(directory));
        return false;
    }
    return true;
}

int parseOptions(QCoreApplication &app, Options *options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the SUMO file set of a network document and runs SUMO on it."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("document"),
        QStringLiteral("Network document (default: the sample %1).").arg(defaultDocument()),
        QStringLiteral("[document]"));
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Directory of the SUMO files (default: kavrela-demo-sumo)."),
        QStringLiteral("directory"), QStringLiteral("kavrela-demo-sumo"));
    const QCommandLineOption time({QStringLiteral("t"), QStringLiteral("time")},
                                  QStringLiteral("Simulated time in seconds (default: 600)."),
                                  QStringLiteral("seconds"), QStringLiteral("600"));
    const QCommandLineOption flow(
        QStringLiteral("flow"),
        QStringLiteral("Cars per hour from each zone to each other zone (default: 150)."),
        QStringLiteral("vehicles"), QStringLiteral("150"));
    const QCommandLineOption netconvert(
        QStringLiteral("netconvert"),
        QStringLiteral("Also let netconvert build the network from the converter input "
                       "(written to <directory>/netconvert) and simulate that network too."));
    const QCommandLineOption noSumo(QStringLiteral("no-sumo"),
                                    QStringLiteral("Write the files only; do not run SUMO."));
    parser.addOptions({output, time, flow, netconvert, noSumo});
    if (!parser.parse(app.arguments())) {
        error(parser.errorText());
        return UsageError;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return Success;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        error(QStringLiteral("one document at most, not %1").arg(positional.size()));
        return UsageError;
    }
    bool ok = false;
    options->seconds = parser.value(time).toInt(&ok);
    if (!ok || options->seconds < 1) {
        error(QStringLiteral("--time needs a whole number of seconds above 0, not \"%1\"")
                  .arg(parser.value(time)));
        return UsageError;
    }
    options->vehiclesPerHour = parser.value(flow).toInt(&ok);
    if (!ok || options->vehiclesPerHour < 0) {
        error(QStringLiteral("--flow needs a whole number of vehicles, not \"%1\"")
                  .arg(parser.value(flow)));
        return UsageError;
    }
    options->document = positional.isEmpty() ? defaultDocument() : positional.constFirst();
    options->directory = parser.value(output);
    if (options->directory.isEmpty()) {
        error(QStringLiteral("--output needs a directory"));
        return UsageError;
    }
    options->netconvert = parser.isSet(netconvert);
    options->simulate = !parser.isSet(noSumo);
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef SIGXFSZ
    // A write past the file-size limit fails (the export reports the file
    // and keeps the one it held) instead of ending the program mid-export.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavrela-demo"));
    qInstallMessageHandler(messageHandler);

    Options options;
    const int parsed = parseOptions(app, &options);
    if (parsed >= 0)
        return parsed;

    // The outside programs first: nothing is written when one is missing.
    QString sumoProgram;
    if (options.simulate) {
        sumoProgram = resolveProgram(SUMONet::sumo_exe(false));
        if (sumoProgram.isEmpty()) {
            error(QStringLiteral("SUMO's simulator %1 was not found in SUMO_HOME or PATH; "
                                 "install SUMO or use --no-sumo")
                      .arg(Platform::programName(QStringLiteral("sumo"))));
            return Failure;
        }
    }
    QString netconvertProgram;
    if (options.netconvert) {
        netconvertProgram = resolveProgram(SUMONet::sumo_tool_path(QStringLiteral("netconvert")));
        if (netconvertProgram.isEmpty()) {
            error(QStringLiteral("SUMO's converter %1 was not found beside SUMO or in PATH")
                      .arg(Platform::programName(QStringLiteral("netconvert"))));
            return Failure;
        }
    }

    const QFileInfo document(options.document);
    if (!document.isFile()) {
        error(QStringLiteral("no network document %1").arg(options.document));
        return Failure;
    }
    Network net;
    const QString problem = rootProblem(document.absoluteFilePath());
    if (!problem.isEmpty() || !net.load(document.absoluteFilePath())) {
        error(QStringLiteral("cannot read the network document %1: %2")
                  .arg(options.document, problem.isEmpty() ? net.errorString() : problem));
        return Failure;
    }
    print(QStringLiteral("loaded %1 (%2 objects)")
              .arg(options.document, QString::number(net.findChildren<NetObject *>().size())));
    const int zones = net.findChildren<Taz *>().size();
    if (zones > maxZones) {
        error(QStringLiteral("the network document %1 has %2 zones; the demo adds a flow between "
                             "every two zones and takes at most %3")
                  .arg(options.document, QString::number(zones), QString::number(maxZones)));
        return Failure;
    }
    const QByteArray projection = QByteArray(net.geoUtil()->projectionStr());
    const char *projectionText = projection.isEmpty() ? nullptr : projection.constData();

    // SUMO's own network, written by the library; nothing is written when
    // the network has none.
    const QSharedPointer<SUMONet> sumo = net.toSUMO();
    if (!sumo) {
        error(QStringLiteral("no SUMO model of %1: %2").arg(options.document, net.errorString()));
        return Failure;
    }
    const QString directory = QDir::cleanPath(QDir(options.directory).absolutePath());
    if (!makeDirectory(directory))
        return Failure;
    configure(sumo.data(), &net, options);
    if (!sumo->saveAsProject(directory, projectionText)) {
        error(QStringLiteral("cannot write the SUMO files to %1: %2")
                  .arg(directory, sumo->errorString()));
        return Failure;
    }
    listFiles(directory);

    // The converter's network: its input files, a first run, the link
    // indices and shapes it reports taken over, the input written again and a
    // second run; then the zones and the project around it.
    QString converted;
    QSharedPointer<SUMONet> source;
    if (options.netconvert) {
        converted = QDir(directory).filePath(QStringLiteral("netconvert"));
        if (!makeDirectory(converted))
            return Failure;
        source = net.toSUMO();
        if (!source) {
            error(
                QStringLiteral("no SUMO model of %1: %2").arg(options.document, net.errorString()));
            return Failure;
        }
        configure(source.data(), &net, options);
        if (!source->saveAsSource(converted, projectionText)) {
            error(QStringLiteral("cannot write the converter input to %1: %2")
                      .arg(converted, source->errorString()));
            return Failure;
        }
        if (!convert(netconvertProgram, *source, converted))
            return Failure;
        if (!source->reprocessSource(converted, projectionText)) {
            error(QStringLiteral("cannot take over the network netconvert built in %1: %2")
                      .arg(converted, source->errorString().isEmpty()
                                          ? QStringLiteral("no network file")
                                          : source->errorString()));
            return Failure;
        }
        if (!convert(netconvertProgram, *source, converted))
            return Failure;
        if (!source->saveTazFile(converted) || !source->saveProjectFile(converted)) {
            error(QStringLiteral("cannot write the SUMO project to %1: %2")
                      .arg(converted, source->errorString()));
            return Failure;
        }
        listFiles(converted);
    }

    if (!options.simulate)
        return Success;
    if (!simulate(sumoProgram, *sumo, directory))
        return Failure;
    if (source && !simulate(sumoProgram, *source, converted))
        return Failure;
    return Success;
}
