// Model benchmark: builds an N x N grid of signalled junctions through the
// library's API, writes and reads it back, and measures the document paths,
// the derived geometry, the route search, the spatial index, the change
// propagation of one node move, the SUMO export against SUMO's own network
// converter, and the scene that the editor library builds and refreshes.
// Prints one "name: value" line per figure.
#include "control/detector.h"
#include "control/granule.h"
#include "control/route.h"
#include "control/signalgroup.h"
#include "geometry/geoindex.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "model/netobject.h"
#include "model/network.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"
#include "sumo/sumonet.h"

#include "genericgraphicsitem.h"
#include "layer.h"
#include "netedit.h"
#include "networkg.h"
#include "propertyeditor/objecteditortree.h"
#include "undocommands.h"

#include "legacyfw.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QPainterPath>
#include <QProcess>
#include <QTreeWidget>
#include <QRectF>
#include <QSet>
#include <QSharedPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUndoStack>
#include <QVector>
#include <QXmlStreamReader>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace Kavrela;

// The host's view as the editor connects to it: the signals it asks for.
class BenchView : public QGraphicsView
{
    Q_OBJECT

public:
    using QGraphicsView::QGraphicsView;

signals:
    void mouseReleased(int button, QPointF scenePos);
    void keyPressed(int key, int modifiers);
    void keyReleased(int key, int modifiers);
};

namespace {

// --- output ------------------------------------------------------------------

void figure(const char *name, const QString &value)
{
    std::printf("%s: %s\n", name, qPrintable(value));
    std::fflush(stdout);
}

void figure(const char *name, double value, int decimals = 3)
{
    figure(name, QString::number(value, 'f', decimals));
}

void figure(const char *name, qint64 value)
{
    figure(name, QString::number(value));
}

void figure(const char *name, bool value)
{
    figure(name, QString::fromLatin1(value ? "yes" : "no"));
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) * 1e-9;
}

// Library warnings are counted; the first few go to stderr.
int warningCount = 0;

void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    if (++warningCount <= 5)
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
}

// Peak resident set size in MB: VmHWM, else the rusage maximum.
double peakResidentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("VmHWM:")) {
                const QList<QByteArray> parts = line.mid(6).simplified().split(' ');
                return parts.value(0).toDouble() / 1024.0;
            }
        }
    }
    rusage usage;
    std::memset(&usage, 0, sizeof usage);
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Heap memory in use now, in MB (the resident size where the C library
// cannot tell).
double allocatedMB()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1048576.0;
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
#endif
}

// What the machine takes to hand out memory that was never touched: every
// page of a fresh 64 MB mapping written once, in milliseconds per MB.
double freshMemoryMsPerMB()
{
    const size_t size = size_t(64) << 20;
    void *block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return -1;
    QElapsedTimer timer;
    timer.start();
    auto *bytes = static_cast<volatile char *>(block);
    for (size_t i = 0; i < size; i += 4096)
        bytes[i] = 1;
    const double ms = double(timer.nsecsElapsed()) * 1e-6;
    munmap(block, size);
    return ms / 64;
}

void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// --- the network --------------------------------------------------------------

// Collects what the network reports while recording is on.
class BenchNetwork : public Network
{
public:
    bool recording = false;
    int reports = 0;
    QVector<NetObject *> touched;
    QSet<NetObject *> touchedSet;

protected:
    void objectChanged(NetObject *obj, int flags) override
    {
        Network::objectChanged(obj, flags);
        if (!recording)
            return;
        ++reports;
        if (!touchedSet.contains(obj)) {
            touchedSet.insert(obj);
            touched.append(obj);
        }
    }
};

constexpr double spacing = 100;
constexpr double laneWidth = 3.5;
constexpr int lanesPerDirection = 2;

// Directions of the arms of a junction, counter-clockwise from east.
const int armDx[4] = {1, 0, -1, 0};
const int armDy[4] = {0, 1, 0, -1};

struct Grid
{
    int size = 0;
    QVector<Node *> nodes;
    // Edge from a node towards its neighbour in direction k: outgoing[node * 4 + k].
    QVector<Edge *> outgoing;
    QVector<Edge *> incoming;

    int index(int column, int row) const { return row * size + column; }
    Node *node(int column, int row) const { return nodes.at(index(column, row)); }
    Edge *out(int column, int row, int k) const { return outgoing.at(index(column, row) * 4 + k); }
    Edge *in(int column, int row, int k) const { return incoming.at(index(column, row) * 4 + k); }
};

Edge *newEdge(Network *net, Node *from, Node *to)
{
    auto *edge = new Edge(net);
    edge->setStart(from);
    edge->setEnd(to);
    net->addItem(edge, 0);
    edge->setLanesCount(lanesPerDirection);
    for (Lane *lane : edge->lanes())
        lane->setWidth(laneWidth);
    return edge;
}

Grid buildGrid(Network *net, int size)
{
    Grid g;
    g.size = size;
    g.outgoing.fill(nullptr, size * size * 4);
    g.incoming.fill(nullptr, size * size * 4);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            auto *node = new Node(QPointF(column * spacing, row * spacing), net);
            node->setType(Node::Controlled);
            net->addItem(node, 0);
            g.nodes.append(node);
        }
    }

    // Roads to the east and to the north of every node: an edge group with
    // one two-lane edge each way.
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            for (int k = 0; k < 2; ++k) {
                const int c2 = column + armDx[k];
                const int r2 = row + armDy[k];
                if (c2 >= size || r2 >= size)
                    continue;
                Node *a = g.node(column, row);
                Node *b = g.node(c2, r2);
                auto *group = new EdgeGroup(net);
                group->setStart(a);
                group->setEnd(b);
                net->addItem(group, 0);
                group->setSplitLaneWidth(1);
                Edge *forward = newEdge(net, a, b);
                Edge *reverse = newEdge(net, b, a);
                group->addEdge(forward);
                group->addEdge(reverse);
                const int back = (k + 2) % 4;
                g.outgoing[g.index(column, row) * 4 + k] = forward;
                g.incoming[g.index(column, row) * 4 + k] = reverse;
                g.outgoing[g.index(c2, r2) * 4 + back] = reverse;
                g.incoming[g.index(c2, r2) * 4 + back] = forward;
            }
        }
    }

    for (Node *node : qAsConst(g.nodes))
        node->makeConnections();

    // A crosswalk over every arm, a walking area at every corner between two
    // arms, a granule with one signal group per approach and one for the
    // pedestrians, detectors on the approach lanes.
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            Node *node = g.node(column, row);
            CrossWalk *crosswalks[4] = {nullptr, nullptr, nullptr, nullptr};
            for (int k = 0; k < 4; ++k) {
                Edge *in = g.in(column, row, k);
                Edge *out = g.out(column, row, k);
                if (!in || !out)
                    continue;
                auto *crosswalk = new CrossWalk(net);
                crosswalk->setJunction(node);
                crosswalk->setLane1(in->lane(0));
                crosswalk->setOffset1(10);
                crosswalk->setLane2(out->lane(0));
                crosswalk->setOffset2(10);
                net->addItem(crosswalk, 0);
                crosswalks[k] = crosswalk;
            }
            for (int k = 0; k < 4; ++k) {
                const int next = (k + 1) % 4;
                if (!crosswalks[k] || !crosswalks[next])
                    continue;
                auto *area = new WalkingArea(net);
                net->addItem(area, 0);
                // The corner between arm k and the next arm counter-clockwise
                // lies beside the incoming lanes of arm k and the outgoing
                // lanes of the next arm.
                area->addCrossWalk(crosswalks[k], g.in(column, row, k)->lane(0), true);
                area->addCrossWalk(crosswalks[next], g.out(column, row, next)->lane(0), false);
            }

            auto *granule = new Granule(QList<Node *>{node}, net);
            granule->setObjectName(QStringLiteral("J%1_%2").arg(column).arg(row));
            granule->setTlId(g.index(column, row) + 1);
            net->addItem(granule, 0);
            int tlId = 0;
            for (int k = 0; k < 4; ++k) {
                Edge *in = g.in(column, row, k);
                if (!in)
                    continue;
                auto *group = new SignalGroup(granule);
                group->setObjectName(QStringLiteral("K%1").arg(++tlId));
                group->setTlId(tlId);
                for (Lane *lane : in->lanes()) {
                    for (Connection *connection : lane->stopline()->connections())
                        group->addConnection(connection);
                }
                net->addItem(group, 0);
            }
            auto *pedestrians = new SignalGroup(granule);
            pedestrians->setObjectName(QStringLiteral("P1"));
            pedestrians->setTlId(++tlId);
            for (CrossWalk *crosswalk : crosswalks) {
                if (crosswalk)
                    pedestrians->addCrossWalk(crosswalk);
            }
            net->addItem(pedestrians, 0);
        }
    }

    int detectorId = 0;
    for (int i = 0; i < g.incoming.size(); ++i) {
        Edge *in = g.incoming.at(i);
        if (!in)
            continue;
        for (Lane *lane : in->lanes()) {
            auto *detector = new Detector(lane);
            detector->setLength(5);
            detector->setDistance(-30);
            detector->setTlId(++detectorId);
            net->addItem(detector, 0);
        }
    }

    // Long routes: both diagonals corner to corner, the middle row and the
    // middle column.
    if (size >= 2) {
        const int last = size - 1;
        const int middle = size / 2;
        const QList<QPair<Edge *, Edge *>> legs = {
            {g.out(0, 0, 0), g.in(last, last, 2)},
            {g.out(0, last, 0), g.in(last, 0, 2)},
            {g.out(0, middle, 0), g.in(last, middle, 2)},
            {g.out(middle, 0, 1), g.in(middle, last, 3)},
        };
        int n = 0;
        for (const auto &leg : legs) {
            auto *route = new Route(net);
            route->setObjectName(QStringLiteral("R%1").arg(++n));
            net->addItem(route, 0);
            route->addControlEdge(leg.first);
            route->addControlEdge(leg.second);
        }
    }
    return g;
}

// Computes every derived value the objects keep.
void computeGeometry(const QList<NetObject *> &objects)
{
    for (NetObject *obj : objects) {
        obj->shape();
        obj->skeleton();
        obj->pos();
        if (auto *edge = qobject_cast<Edge *>(obj)) {
            edge->length();
            edge->carriagewaySkeleton();
        } else if (auto *node = qobject_cast<Node *>(obj)) {
            node->defaultStoplinesOffset();
        } else if (auto *lane = qobject_cast<Lane *>(obj)) {
            lane->length();
        } else if (auto *line = qobject_cast<Stopline *>(obj)) {
            line->line();
        } else if (auto *connection = qobject_cast<Connection *>(obj)) {
            connection->length();
        } else if (auto *crosswalk = qobject_cast<CrossWalk *>(obj)) {
            crosswalk->line1();
        } else if (auto *group = qobject_cast<EdgeGroup *>(obj)) {
            group->length();
        } else if (auto *route = qobject_cast<Route *>(obj)) {
            route->routeEdges();
        }
    }
}

// --- the linear scan ----------------------------------------------------------

// A closed axis-parallel box.
struct Box
{
    double x0, y0, x1, y1;

    bool meets(const Box &o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    bool covers(const QPointF &p) const
    {
        return p.x() >= x0 && p.x() <= x1 && p.y() >= y0 && p.y() <= y1;
    }
};

Box boxOf(const QRectF &rect)
{
    const QRectF r = rect.normalized();
    return Box{r.left(), r.top(), r.right(), r.bottom()};
}

bool finite(const Box &b)
{
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

// Whether the segment meets the closed box (Liang-Barsky clipping).
bool segmentMeetsBox(const QPointF &a, const QPointF &b, const Box &box)
{
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.x0, box.x1 - a.x(), a.y() - box.y0, box.y1 - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    return true;
}

// Even-odd test of a point against a ring (closed or not).
bool pointInRing(const QPointF &p, const QVector<QPointF> &ring)
{
    bool inside = false;
    const int n = ring.size();
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const QPointF &a = ring.at(i);
        const QPointF &b = ring.at(j);
        if ((a.y() > p.y()) != (b.y() > p.y())
            && p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
            inside = !inside;
    }
    return inside;
}

bool ringMeetsBox(const QVector<QPointF> &ring, const Box &box)
{
    const int n = ring.size();
    for (int i = 0; i < n; ++i) {
        if (segmentMeetsBox(ring.at(i), ring.at((i + 1) % n), box))
            return true;
    }
    return pointInRing(QPointF(box.x0, box.y0), ring);
}

// The exact test of a rectangle query: the outline, else the centre line,
// else the anchor point of the object meets the box.
bool objectMeetsBox(NetObject *obj, const Box &box)
{
    const GeoShape &shape = obj->shape();
    if (!shape.isEmpty())
        return ringMeetsBox(shape, box);
    const QVector<QPointF> &skeleton = obj->skeleton().points();
    if (skeleton.size() == 1)
        return box.covers(skeleton.constFirst());
    if (!skeleton.isEmpty()) {
        for (int i = 1; i < skeleton.size(); ++i) {
            if (segmentMeetsBox(skeleton.at(i - 1), skeleton.at(i), box))
                return true;
        }
        return false;
    }
    const QPointF &p = obj->pos();
    return std::isnan(p.x()) || box.covers(p);
}

// Every object with a place, under the box the index files it under.
struct ScanEntry
{
    Box box;
    NetObject *obj;
};

std::vector<ScanEntry> scanEntries(const QList<NetObject *> &objects)
{
    std::vector<ScanEntry> entries;
    entries.reserve(size_t(objects.size()));
    for (NetObject *obj : objects) {
        QRectF rect;
        const GeoShape &shape = obj->shape();
        if (!shape.isEmpty()) {
            rect = shape.boundingRect();
        } else {
            const GeoPolyline &skeleton = obj->skeleton();
            if (!skeleton.isEmpty()) {
                rect = skeleton.boundingRect();
            } else {
                const QPointF &p = obj->pos();
                if (std::isnan(p.x()))
                    continue;
                rect = QRectF(p.x() - 0.5, p.y() - 0.5, 1, 1);
            }
        }
        const Box box = boxOf(rect);
        if (finite(box))
            entries.push_back(ScanEntry{box, obj});
    }
    return entries;
}

QList<NetObject *> scanQuery(const std::vector<ScanEntry> &entries, const QRectF &rect)
{
    const Box box = boxOf(rect);
    QList<NetObject *> result;
    for (const ScanEntry &entry : entries) {
        if (entry.box.meets(box) && objectMeetsBox(entry.obj, box))
            result.append(entry.obj);
    }
    return result;
}

// The box of the object's geometry; false for an object without place.
bool geometryBox(NetObject *obj, Box *box)
{
    const GeoShape &shape = obj->shape();
    const GeoPolyline &skeleton = obj->skeleton();
    QRectF rect;
    if (!shape.isEmpty()) {
        rect = shape.boundingRect();
    } else if (!skeleton.isEmpty()) {
        rect = skeleton.boundingRect();
    } else {
        const QPointF &p = obj->pos();
        if (std::isnan(p.x()))
            return false;
        rect = QRectF(p.x() - 0.5, p.y() - 0.5, 1, 1);
    }
    *box = boxOf(rect);
    return true;
}

// --- SUMO's network converter ---------------------------------------------------

// A finished child program.
struct ChildRun
{
    bool started = false;
    int status = 0;
    double seconds = 0;
    double peakResidentMB = 0;
    QString errors;

    bool succeeded() const { return started && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    QString how() const
    {
        return WIFEXITED(status) ? QStringLiteral("exit code %1").arg(WEXITSTATUS(status))
                                 : QStringLiteral("signal %1").arg(WTERMSIG(status));
    }
};

// The absolute path of an existing program, or empty.
QString programPath(const QString &program)
{
    const QString path =
        QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    return !path.isEmpty() && QFileInfo(path).isExecutable() ? path : QString();
}

// Runs the program in the directory and waits for it; its output goes to
// the null device, its error output to a file whose start is kept. The child
// is started with posix_spawn, which does not mark this process's memory
// copy-on-write as fork does: after a fork every page the benchmark writes
// later faults once, which would be charged to the figures that follow.
ChildRun runChild(const QString &program, const QStringList &arguments, const QString &directory)
{
    ChildRun run;
    const QByteArray path = QFile::encodeName(program);
    QList<QByteArray> args{path};
    for (const QString &argument : arguments)
        args.append(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const QString errorFile = QDir(directory).filePath(QStringLiteral("child-errors.txt"));
    const QByteArray errors = QFile::encodeName(errorFile);
    const QByteArray workingDirectory = QFile::encodeName(directory);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        run.errors = QString::fromLocal8Bit(std::strerror(failed));
        return run;
    }
    run.started = true;
    // The child's peak memory is its VmHWM, read while it runs: its
    // resource usage counts the memory of this process, whose pages the
    // child had until it started the program.
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    for (;;) {
        const pid_t done = waitpid(pid, &run.status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            run.started = false;
            run.errors = QStringLiteral("lost the child");
            return run;
        }
        QFile file(status);
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = file.readAll().split('\n');
            for (const QByteArray &line : lines) {
                if (line.startsWith("VmHWM:")) {
                    const double mb = line.mid(6).simplified().split(' ').value(0).toDouble() / 1024.0;
                    run.peakResidentMB = std::max(run.peakResidentMB, mb);
                }
            }
        }
        usleep(5000);
    }
    run.seconds = seconds(timer);
    QFile log(errorFile);
    if (log.open(QIODevice::ReadOnly))
        run.errors = QString::fromLocal8Bit(log.read(2000));
    return run;
}

struct ConverterRun
{
    enum Outcome { NotFound, Failed, Done } outcome = NotFound;
    double seconds = 0;
    QString message;
};

// netconvert building a network from the node, edge and connection files in
// the directory, as the export's converter road runs it.
ConverterRun runNetconvert(const QString &directory, const SUMONet &sumo)
{
    ConverterRun result;
    const QString program = programPath(SUMONet::sumo_tool_path(QStringLiteral("netconvert")));
    if (program.isEmpty())
        return result;
    const QStringList arguments = {QStringLiteral("-n"),
                                   sumo.nodeFileName(),
                                   QStringLiteral("-e"),
                                   sumo.edgeFileName(),
                                   QStringLiteral("-x"),
                                   sumo.connectionFileName(),
                                   QStringLiteral("-o"),
                                   QStringLiteral("converted.net.xml"),
                                   QStringLiteral("--no-turnarounds"),
                                   QStringLiteral("true")};
    result.outcome = ConverterRun::Failed;
    const ChildRun run = runChild(program, arguments, directory);
    if (!run.started) {
        result.message = QStringLiteral("%1 did not start: %2").arg(program, run.errors);
        return result;
    }
    result.seconds = run.seconds;
    if (!run.succeeded()) {
        result.message = QStringLiteral("%1 failed (%2): %3").arg(program, run.how(), run.errors);
        return result;
    }
    result.outcome = ConverterRun::Done;
    return result;
}

struct SimulatorRun
{
    enum Outcome { NotFound, Failed, Done } outcome = NotFound;
    double seconds = 0;
    double peakResidentMB = 0;
    QString message;
};

// SUMO's simulator loading the network file and stopping at once, with its
// peak memory.
SimulatorRun runSimulatorLoad(const QString &netFile)
{
    SimulatorRun result;
    const QString program = programPath(SUMONet::sumo_exe(false));
    if (program.isEmpty())
        return result;
    result.outcome = SimulatorRun::Failed;
    const QFileInfo net(netFile);
    const ChildRun run = runChild(
        program, {QStringLiteral("-n"), net.fileName(), QStringLiteral("--end"), QStringLiteral("0")},
        net.absolutePath());
    if (!run.started) {
        result.message = QStringLiteral("%1 did not start: %2").arg(program, run.errors);
        return result;
    }
    result.seconds = run.seconds;
    if (!run.succeeded()) {
        result.message =
            QStringLiteral("%1 failed on %2 (%3): %4").arg(program, netFile, run.how(), run.errors);
        return result;
    }
    result.peakResidentMB = run.peakResidentMB;
    result.outcome = SimulatorRun::Done;
    return result;
}

// Removes 100 junctions of the grid in one step as the editor's removal
// does (the command's snapshot, then the deletion), on the scene network of
// an editor, then undoes and redoes the step. Before each step the scene is
// brought where an editor's event loop brings it in between, untimed: its
// queued calls delivered and its index brought up to date, as a view's next
// paint does. Until then the scene keeps every item it was given in a list of
// items to polish and in a list of items not yet indexed, and searches both
// lists for each item that goes.
void settleScene(QGraphicsScene *scene)
{
    QCoreApplication::sendPostedEvents();
    scene->items(QRectF(0, 0, 1, 1));
}

void benchUndoRemoval(int size)
{
    QGraphicsScene scene;
    auto net = std::make_unique<Kavrelga::Networkg>(&scene);
    const Grid g = buildGrid(net.get(), size);
    flushDeferredDeletes();
    settleScene(&scene);

    // Row by row from the middle row on, wrapping to the first row.
    QList<NetObject *> victims;
    const int count = qMin(100, size * size);
    for (int i = 0; victims.size() < count; ++i) {
        const int row = (size / 2 + i / size) % size;
        victims.append(g.node(i % size, row));
    }
    const int before = net->findChildren<NetObject *>().size();

    QUndoStack stack;
    QElapsedTimer timer;
    timer.start();
    auto *cmd = new Kavrelga::RemoveCommand(net.get(), victims);
    stack.push(cmd);
    for (NetObject *obj : qAsConst(victims))
        delete obj;
    flushDeferredDeletes();
    const double pushSeconds = seconds(timer);
    const int removed = before - net->findChildren<NetObject *>().size();
    const qint64 bytes = cmd->snapshotSize();

    settleScene(&scene);
    timer.start();
    stack.undo();
    flushDeferredDeletes();
    const double undoSeconds = seconds(timer);
    const bool restored = net->findChildren<NetObject *>().size() == before;

    settleScene(&scene);
    timer.start();
    stack.redo();
    flushDeferredDeletes();
    const double redoSeconds = seconds(timer);
    const bool removedAgain = before - net->findChildren<NetObject *>().size() == removed;

    const double largest = std::max({pushSeconds, undoSeconds, redoSeconds});
    figure("undo_remove_100_nodes_push_s", pushSeconds);
    figure("undo_remove_100_nodes_undo_s", undoSeconds);
    figure("undo_remove_100_nodes_redo_s", redoSeconds);
    figure("undo_remove_100_nodes_s", largest);
    figure("undo_bytes_per_removed_object", removed > 0 ? double(bytes) / removed : 0.0, 1);
    if (!restored || !removedAgain)
        std::fprintf(stderr, "undo of the removal did not give the objects back\n");
    figure("target_undo_remove_within_1s", restored && removedAgain && largest < 1.0);
    stack.clear();
    net.reset();
    flushDeferredDeletes();
}

// The editor's own selection and removal on a grid document opened as the
// host opens one: a scene network with the editor, its object tree, property
// tree and undo stack. Every lane is selected with a rubber band over the
// whole map while only the lanes are shown, then the selection is dropped;
// then the junctions of the first rows (a tenth of them) are selected and
// deleted as the Delete key does. Times in ms, each with what the editor's
// slots do in it and the deferred deletions after it; each step is taken a
// few times (the removal undone in between) and the best time kept, the
// first one beside it (the first selection also grows the heap).
struct EditorFigures
{
    double selectMs = -1;
    double deselectMs = -1;
    double removeMs = -1;
    double firstSelectMs = -1;
    double firstDeselectMs = -1;
    double firstRemoveMs = -1;
    int lanes = 0;
    int shownLanes = 0;
    int junctions = 0;
    int removedJunctions = 0;
};

// The editor's removal of its selection and the deletions it leaves queued;
// a function of its own, so that a profile can be limited to it.
__attribute__((noinline)) void removeSelection(Kavrelga::NetEdit *edit)
{
    QMetaObject::invokeMethod(edit, "removeSelectedItems", Qt::DirectConnection);
    flushDeferredDeletes();
    QCoreApplication::sendPostedEvents();
}

// Rounds of each editor figure in one process; the best is kept. On a
// machine shared with other work a single round of a few hundred ms easily
// runs twice as long as the next one: what others do to the caches and the
// scheduler, not the editor's own work.
const int editorRounds = 5;
// The median of values (the mean of the middle two for an even count); -1
// for none.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Processes per size for the editor figures (an odd number: the growth is
// the median of their pairs' ratios).
const int editorProcesses = 5;

bool benchEditor(const QString &document, int size, EditorFigures *out)
{
    QGraphicsScene scene;
    auto net = std::make_unique<Kavrelga::Networkg>(&scene);
    auto view = std::make_unique<BenchView>(&scene);
    auto *edit = new Kavrelga::NetEdit(net.get(), view.get());
    QUndoStack *undo = edit->createUndoStack();
    edit->beforeLoad();
    if (!net->load(document)) {
        std::fprintf(stderr, "editor load failed: %s\n", qPrintable(net->errorString()));
        return false;
    }
    for (QObject *child : net->children()) {
        if (auto *obj = qobject_cast<NetObject *>(child))
            edit->objectAdded(obj);
    }
    edit->afterLoad();
    scene.setSceneRect(net->boundingRect().adjusted(-1, -1, 1, 1));
    settleScene(&scene);
    const auto showOnly = [&](const QString &name) {
        for (Kavrelga::Layer *layer : net->layers())
            edit->setLayerVisible(layer->objectName(), layer->objectName() == name);
    };
    QElapsedTimer timer;

    showOnly(Kavrelga::Networkg::layerLanes);
    QPainterPath everything;
    everything.addRect(scene.sceneRect());
    for (int round = 0; round < editorRounds; ++round) {
        timer.start();
        scene.setSelectionArea(everything, Qt::IntersectsItemShape, view->transform());
        QCoreApplication::sendPostedEvents();
        const double selectMs = double(timer.nsecsElapsed()) * 1e-6;
        out->selectMs = round == 0 ? selectMs : std::min(out->selectMs, selectMs);
        if (round == 0)
            out->firstSelectMs = selectMs;
        out->lanes = scene.selectedItems().size();
        out->shownLanes = edit->objectEditor()->objects().size();

        timer.start();
        scene.clearSelection();
        QCoreApplication::sendPostedEvents();
        const double deselectMs = double(timer.nsecsElapsed()) * 1e-6;
        out->deselectMs = round == 0 ? deselectMs : std::min(out->deselectMs, deselectMs);
        if (round == 0)
            out->firstDeselectMs = deselectMs;
        if (!edit->objectEditor()->objects().isEmpty())
            std::fprintf(stderr, "the property tree kept objects after the deselection\n");
    }

    // The junctions of the first rows: their items' rectangle, which reaches
    // no junction of the next row.
    showOnly(Kavrelga::Networkg::layerNodes);
    const int rows = std::max(1, size / 10);
    QRectF band;
    for (NetObject *obj : net->findChildren<Node *>()) {
        auto *node = static_cast<Node *>(obj);
        const int row = qRound(node->pos().y() / spacing);
        if (row >= rows)
            continue;
        if (Kavrelga::GenericGraphicsItem *item = net->object2item(node))
            band |= item->sceneBoundingRect();
    }
    QPainterPath area;
    area.addRect(band);
    for (int round = 0; round < editorRounds; ++round) {
        if (round > 0) {
            // The removal undone: the same junctions come back for the next
            // round.
            undo->undo();
            flushDeferredDeletes();
            QCoreApplication::sendPostedEvents();
            // Restored items are drawn again by the next refresh.
            net->updateGeometry();
            settleScene(&scene);
        }
        scene.setSelectionArea(area, Qt::IntersectsItemShape, view->transform());
        QCoreApplication::sendPostedEvents();
        const int selected = scene.selectedItems().size();
        const int before = net->findChildren<Node *>().size();
        settleScene(&scene);
        timer.start();
        removeSelection(edit);
        const double removeMs = double(timer.nsecsElapsed()) * 1e-6;
        const int removed = before - net->findChildren<Node *>().size();
        if (round == 0) {
            out->junctions = selected;
            out->removedJunctions = removed;
            out->removeMs = removeMs;
            out->firstRemoveMs = removeMs;
        } else if (selected != out->junctions || removed != out->removedJunctions) {
            // Only a round that removed what the first one did counts.
            std::fprintf(stderr, "removal round %d removed %d junctions of %d, not counted\n",
                         round, removed, selected);
            break;
        } else {
            out->removeMs = std::min(out->removeMs, removeMs);
        }
        if (removed != selected)
            break;
    }

    view.reset(); // and the editor with it
    net.reset();
    flushDeferredDeletes();
    return true;
}

// The "name: value" lines of a child run of this program with args; false
// when it failed.
bool childFigures(const QStringList &args, QList<QPair<QByteArray, QByteArray>> *figures)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    const bool finished = child.waitForFinished(-1);
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const int colon = line.indexOf(": ");
        if (colon > 0)
            figures->append({line.left(colon), line.mid(colon + 2)});
    }
    return finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// One size's legacy scene network figures. The plain load and the scene
// network's load each run in a fresh process of their own (this program with
// --legacy-scene-run), after the same preparation: a load that reuses memory
// an earlier network left behind costs less than one that takes it from the
// system, and which of the two loads came second would otherwise decide part
// of their ratio.
bool legacySceneApart(int size)
{
    QList<QPair<QByteArray, QByteArray>> plain;
    QList<QPair<QByteArray, QByteArray>> scene;
    const QString n = QString::number(size);
    const bool ok = childFigures({QStringLiteral("--legacy-scene-run"), n, QStringLiteral("plain")},
                                 &plain)
                    && childFigures({QStringLiteral("--legacy-scene-run"), n, QStringLiteral("scene")},
                                    &scene);
    const QByteArray plainName("legacy_plain_load_ms");
    double plainMs = 0;
    for (const auto &figure : qAsConst(plain)) {
        if (figure.first == plainName)
            plainMs = figure.second.toDouble();
    }
    // The scene run's figures in their order, the plain load and the ratio
    // after the scene load's.
    for (const auto &line : qAsConst(scene)) {
        figure(line.first.constData(), QString::fromLatin1(line.second));
        if (line.first == "legacy_scene_load_ms") {
            const double sceneMs = line.second.toDouble();
            figure(plainName.constData(), QString::number(plainMs, 'f', 1));
            figure("legacy_scene_load_ratio", plainMs > 0 ? QString::number(sceneMs / plainMs, 'f', 2)
                                                          : QStringLiteral("n/a"));
        }
    }
    if (!ok)
        std::fprintf(stderr, "legacy scene run of %d x %d failed\n", size, size);
    return ok;
}

// One size's editor figures, measured in a process of its own (this program
// with --editor-run): the heap the model's parts and the other size leave
// behind would otherwise weigh on one size more than on the other.
bool benchEditorApart(const QString &document, int size, EditorFigures *out)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--editor-run"), document, QString::number(size)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        std::fprintf(stderr, "editor run of %d x %d failed\n", size, size);
        return false;
    }
    const QStringList values =
        QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (values.size() != 10) {
        std::fprintf(stderr, "editor run of %d x %d gave no figures\n", size, size);
        return false;
    }
    out->selectMs = values.at(0).toDouble();
    out->deselectMs = values.at(1).toDouble();
    out->removeMs = values.at(2).toDouble();
    out->lanes = values.at(3).toInt();
    out->shownLanes = values.at(4).toInt();
    out->junctions = values.at(5).toInt();
    out->removedJunctions = values.at(6).toInt();
    out->firstSelectMs = values.at(7).toDouble();
    out->firstDeselectMs = values.at(8).toDouble();
    out->firstRemoveMs = values.at(9).toDouble();
    return true;
}

// Loads a document of objects without ids twice, once with its next new id
// in the range of ids and once at the end of the range (every new id is then
// the free one nearest the lowest), and prints the ratio of the two loads,
// which stays near 1 when a new id costs amortised constant time. False when
// a load failed or the ids came out otherwise.
bool idsPastTheEndFigures(int objects)
{
    const int lowest = -(1 << 30);
    // The quicker of three loads of each document.
    const auto load = [objects, lowest](bool pastTheEnd, double *best) {
        QByteArray body;
        if (pastTheEnd)
            body += "<Memo id=\"" + QByteArray::number(lowest) + "\"/>\n";
        for (int i = 0; i < objects; ++i)
            body += "<Memo n=\"" + QByteArray::number(i) + "\"/>\n";
        const QByteArray text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.11\"" +
            QByteArray(pastTheEnd ? " new_item_id=\"-1073741825\"" : "") + ">\n" + body +
            "</Network>\n";
        *best = std::numeric_limits<double>::infinity();
        for (int round = 0; round < 3; ++round) {
            Network net;
            QXmlStreamReader reader(text);
            QElapsedTimer timer;
            timer.start();
            if (!net.load(reader, false))
                return false;
            *best = std::min(*best, seconds(timer));
            // A custom object read takes a fresh id, the one at the lowest too.
            const int last = pastTheEnd ? lowest + objects : -objects;
            if (!net.findObject(last) ||
                net.findChildren<NetObject *>().size() != objects + int(pastTheEnd))
                return false;
        }
        return true;
    };
    double inRange = 0;
    double pastTheEnd = 0;
    const bool ok = load(false, &inRange) && load(true, &pastTheEnd);
    figure("ids_past_end_objects", qint64(objects));
    figure("ids_in_range_load_s", inRange);
    figure("ids_past_end_load_s", pastTheEnd);
    figure("ids_past_end_load_ratio",
           ok && inRange > 0 ? QString::number(pastTheEnd / inRange, 'f', 2) : QStringLiteral("n/a"));
    return ok;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: kavrela-bench [--size N] [--queries Q] [--only PARTS]\n"
                 "                     [--legacy | --legacy-only | --legacy-scene-only |\n"
                 "                      --legacy-tree-only | --legacy-pass-only |\n"
                 "                      --legacy-hover-only | --legacy-undo-only]\n"
                 "  --size N       grid of N x N junctions (default 100)\n"
                 "  --queries Q    rectangle queries (default 10000)\n"
                 "  --only PARTS   after the build, save, load and derived geometry, only\n"
                 "                 these parts, comma-separated: full (the full document's\n"
                 "                 load), route, rect, move, export, scene, undo, editor;\n"
                 "                 the targets\n"
                 "                 are then not printed\n"
                 "  --legacy       also the legacy network's geometry pass (grids of 15 x 15,\n"
                 "                 30 x 30 and 60 x 60 junctions), all-pairs routes and SUMO\n"
                 "                 model (15 x 15 and 30 x 30), and its scene network (50 x 50\n"
                 "                 and 100 x 100) with its demand-matrix dialog and the\n"
                 "                 legacy editor's pointer moves, and the legacy editor's\n"
                 "                 undo (30 x 30 and 60 x 60), at the end\n"
                 "  --legacy-only  only those\n"
                 "  --legacy-scene-only  only the legacy scene network and the legacy\n"
                 "                 editor's object tree and pointer moves, on the grid of\n"
                 "                 --size (50 x 50 and 100 x 100 without it), and the\n"
                 "                 demand-matrix dialog (25 x 25 and 50 x 50)\n"
                 "  --legacy-tree-only  only the legacy editor's object tree and pointer\n"
                 "                 moves, likewise\n"
                 "  --legacy-hover-only  only the legacy editor's pointer moves, on the\n"
                 "                 grid of --size (50 x 50 and 100 x 100 without it)\n"
                 "  --legacy-pass-only  only one legacy grid of --size built through the API\n"
                 "                 and its document loaded into the legacy scene network\n"
                 "                 (for profiles at one size)\n"
                 "  --legacy-undo-only  only the legacy editor's undo\n");
}

} // namespace

int main(int argc, char **argv)
{
    // The scene and the undo commands need a widget application; no window
    // is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(messageHandler);

    int size = 100;
    int queries = 10000;
    bool legacy = false;
    bool legacyOnly = false;
    bool legacySceneOnly = false;
    bool legacyTreeOnly = false;
    bool legacyHoverOnly = false;
    bool legacyUndoOnly = false;
    bool legacyPassOnly = false;
    bool sizeGiven = false;
    QStringList only;
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--editor-run")) {
        // One size's editor figures for the run that started this one.
        EditorFigures figures;
        if (!benchEditor(args.at(2), args.at(3).toInt(), &figures))
            return 1;
        std::printf("%.1f %.1f %.1f %d %d %d %d %.1f %.1f %.1f\n", figures.selectMs,
                    figures.deselectMs, figures.removeMs, figures.lanes, figures.shownLanes,
                    figures.junctions, figures.removedJunctions, figures.firstSelectMs,
                    figures.firstDeselectMs, figures.firstRemoveMs);
        return 0;
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("--legacy-scene-run")) {
        // One size's plain load or scene network figures for the run that
        // started this one.
        LegacyBenchOutput out;
        out.figure = [](const char *name, const QString &value) { figure(name, value); };
        const LegacySceneParts parts = args.at(3) == QLatin1String("plain")
                                           ? LegacySceneParts::Plain
                                           : LegacySceneParts::Scene;
        return legacySceneFigures(out, {args.at(2).toInt()}, parts) ? 0 : 1;
    }
    for (int i = 1; i < args.size(); ++i) {
        bool ok = false;
        if (args.at(i) == QLatin1String("--legacy-only")) {
            legacyOnly = ok = true;
        } else if (args.at(i) == QLatin1String("--legacy")) {
            legacy = ok = true;
        } else if (args.at(i) == QLatin1String("--legacy-scene-only")) {
            legacySceneOnly = ok = true;
        } else if (args.at(i) == QLatin1String("--legacy-tree-only")) {
            legacyTreeOnly = ok = true;
        } else if (args.at(i) == QLatin1String("--legacy-hover-only")) {
            legacyHoverOnly = ok = true;
        } else if (args.at(i) == QLatin1String("--legacy-undo-only")) {
            legacyUndoOnly = ok = true;
        } else if (args.at(i) == QLatin1String("--legacy-pass-only")) {
            legacyPassOnly = ok = true;
        } else if (args.at(i) == QLatin1String("--size") && i + 1 < args.size()) {
            size = args.at(++i).toInt(&ok);
            ok = ok && size >= 2;
            sizeGiven = true;
        } else if (args.at(i) == QLatin1String("--queries") && i + 1 < args.size()) {
            queries = args.at(++i).toInt(&ok);
            ok = ok && queries >= 1;
        } else if (args.at(i) == QLatin1String("--only") && i + 1 < args.size()) {
            only = args.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts);
            ok = !only.isEmpty();
        }
        if (!ok) {
            usage();
            return 2;
        }
    }

    // The legacy routes, timed on fresh grids of their own; their peak memory
    // is measured from a reset of the process's peak.
    LegacyBenchOutput legacyOut;
    legacyOut.figure = [](const char *name, const QString &value) { figure(name, value); };
    legacyOut.peakMB = [] { return peakResidentMB(); };
    legacyOut.resetPeak = [] {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    };
    const auto legacyRoutes = [&legacyOut] {
        if (!legacyGeometryPassFigures(legacyOut)) {
            std::fprintf(stderr, "legacy geometry pass: a grid came out without geometry\n");
            return false;
        }
        if (!legacyRoutingFigures(legacyOut)) {
            std::fprintf(stderr, "legacy routes: a run gave no routes or differing route sets\n");
            return false;
        }
        if (!legacyToSumoFigures(legacyOut)) {
            std::fprintf(stderr, "legacy SUMO model: a grid gave no model\n");
            return false;
        }
        if (!legacyIdsPastTheEndFigures(legacyOut, 20000)) {
            std::fprintf(stderr, "legacy ids past the end: a load failed or gave other ids\n");
            return false;
        }
        return true;
    };
    const QList<int> sceneSizes = sizeGiven ? QList<int>{size} : QList<int>{50, 100};
    // Each size in a process of its own, but the single size of a profile run
    // in this one.
    const auto legacyScene = [&legacyOut, &sceneSizes, legacyPassOnly] {
        bool ok = true;
        if (legacyPassOnly) {
            ok = legacySceneFigures(legacyOut, sceneSizes);
        } else {
            for (int n : sceneSizes)
                ok = legacySceneApart(n) && ok;
        }
        if (!ok)
            std::fprintf(stderr, "legacy scene network: a grid did not load\n");
        return ok;
    };
    const auto legacyTree = [&legacyOut, &sceneSizes] {
        if (!legacyTreeFigures(legacyOut, sceneSizes)) {
            std::fprintf(stderr, "legacy object tree: a grid did not load\n");
            return false;
        }
        if (!legacyMatrixDialogFigures(legacyOut)) {
            std::fprintf(stderr, "legacy demand matrix: a grid's matrix missed edges\n");
            return false;
        }
        if (!legacyHoverFigures(legacyOut, sceneSizes)) {
            std::fprintf(stderr, "legacy hover: a grid did not load\n");
            return false;
        }
        return true;
    };
    const auto legacyUndo = [&legacyOut] {
        if (!legacyUndoFigures(legacyOut)) {
            std::fprintf(stderr, "legacy undo: a grid did not load or a step failed\n");
            return false;
        }
        return true;
    };
    if (legacyTreeOnly)
        return legacyTree() ? 0 : 1;
    if (legacyHoverOnly)
        return legacyHoverFigures(legacyOut, sceneSizes) ? 0 : 1;
    if (legacyUndoOnly)
        return legacyUndo() ? 0 : 1;
    if (legacyPassOnly)
        return legacyBuildFigure(legacyOut, size) && legacyScene() ? 0 : 1;
    if (legacySceneOnly)
        return legacyScene() && legacyTree() ? 0 : 1;
    if (legacyOnly)
        return legacyRoutes() && legacyScene() && legacyTree() && legacyUndo() ? 0 : 1;
    auto wanted = [&only](const char *part) {
        return only.isEmpty() || only.contains(QLatin1String(part));
    };

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        return 1;
    }
    const QString plainFile = dir.filePath(QStringLiteral("grid.xml"));
    const QString fullFile = dir.filePath(QStringLiteral("grid-full.xml"));
    QElapsedTimer timer;
    QElapsedTimer total;
    total.start();

    // Build, then write the document with and without full data.
    auto built = std::make_unique<BenchNetwork>();
    timer.start();
    buildGrid(built.get(), size);
    const double buildSeconds = seconds(timer);
    const int objects = built->findChildren<NetObject *>().size();
    figure("grid_size", QStringLiteral("%1x%1").arg(size));
    figure("objects", qint64(objects));
    figure("build_s", buildSeconds);
    figure("fresh_memory_ms_per_mb", freshMemoryMsPerMB(), 2);

    timer.start();
    if (!built->save(plainFile, false, false)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(built->errorString()));
        return 1;
    }
    const double saveSeconds = seconds(timer);
    timer.start();
    if (!built->save(fullFile, false, true)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(built->errorString()));
        return 1;
    }
    const double saveFullSeconds = seconds(timer);
    const double plainMB = double(QFileInfo(plainFile).size()) / 1e6;
    const double fullMB = double(QFileInfo(fullFile).size()) / 1e6;
    const double saveRate = plainMB / saveSeconds;
    figure("document_mb", plainMB);
    figure("save_s", saveSeconds);
    figure("save_mb_per_s", saveRate, 1);
    figure("document_full_mb", fullMB);
    figure("save_full_s", saveFullSeconds);
    figure("save_full_mb_per_s", fullMB / saveFullSeconds, 1);

    timer.start();
    built.reset();
    flushDeferredDeletes();
    figure("destroy_s", seconds(timer));

    // The floor: one QXmlStreamReader pass over the document, then the load.
    auto xmlFloor = [](const QString &fileName, qint64 *elements) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return -1.0;
        QElapsedTimer t;
        t.start();
        QXmlStreamReader reader(&file);
        qint64 count = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                ++count;
        }
        const double s = seconds(t);
        *elements = reader.hasError() ? -1 : count;
        return s;
    };

    qint64 elements = 0;
    double fullLoadSeconds = 0;
    double fullLoadMB = 0;
    const double floorSeconds = xmlFloor(plainFile, &elements);
    auto net = std::make_unique<BenchNetwork>();
    const double residentBefore = allocatedMB();
    timer.start();
    if (!net->load(plainFile)) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(net->errorString()));
        return 1;
    }
    const double loadSeconds = seconds(timer);
    const double loadedMB = allocatedMB() - residentBefore;
    const QList<NetObject *> loaded = net->findChildren<NetObject *>();
    const double loadRatio = loadSeconds / floorSeconds;
    figure("xml_elements", elements);
    figure("xml_floor_s", floorSeconds);
    figure("load_s", loadSeconds);
    figure("load_ratio_to_xml_floor", loadRatio, 2);
    figure("loaded_objects", qint64(loaded.size()));
    figure("loaded_network_mb", loadedMB, 1);
    figure("loaded_bytes_per_object", loadedMB * 1048576.0 / std::max(1, loaded.size()), 0);
    if (!idsPastTheEndFigures(std::min(20000, std::max(1000, 2 * size * size)))) {
        std::fprintf(stderr, "ids past the end: a load failed or gave other ids\n");
        return 1;
    }

    if (wanted("full")) {
        qint64 fullElements = 0;
        const double fullFloor = xmlFloor(fullFile, &fullElements);
        BenchNetwork full;
        const double before = allocatedMB();
        timer.start();
        if (!full.load(fullFile)) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(full.errorString()));
            return 1;
        }
        const double fullLoad = seconds(timer);
        fullLoadSeconds = fullLoad;
        fullLoadMB = allocatedMB() - before;
        figure("xml_floor_full_s", fullFloor);
        figure("load_full_s", fullLoad);
        figure("load_full_ratio_to_xml_floor", fullLoad / fullFloor, 2);
    }
    flushDeferredDeletes();

    // Every derived geometry of the plainly loaded network, first and again.
    timer.start();
    computeGeometry(loaded);
    figure("derived_geometry_first_s", seconds(timer));
    timer.start();
    computeGeometry(loaded);
    figure("derived_geometry_cached_s", seconds(timer));

    bool found = false;
    double routeMs = -1;
    if (wanted("route")) {
        // Corner to corner.
        Node *corner = nullptr;
        Node *opposite = nullptr;
        for (Node *node : net->findChildren<Node *>()) {
            if (node->pos() == QPointF(0, 0))
                corner = node;
            else if (node->pos() == QPointF((size - 1) * spacing, (size - 1) * spacing))
                opposite = node;
        }
        Edge *first = nullptr;
        Edge *lastEdge = nullptr;
        for (Edge *edge : corner->edges()) {
            if (edge->start() == corner && edge->end()->pos().y() == 0)
                first = edge;
        }
        for (Edge *edge : opposite->edges()) {
            if (edge->end() == opposite && edge->start()->pos().y() == opposite->pos().y())
                lastEdge = edge;
        }
        // The search takes its candidates from a walk over every object.
        timer.start();
        const int edgeCount = net->findChildren<Edge *>().size();
        const double candidatesMs = seconds(timer) * 1e3;
        timer.start();
        const QList<Edge *> route = net->findRoute2({first, lastEdge}, Lane::VehicleClasses(), &found);
        routeMs = seconds(timer) * 1e3;
        timer.start();
        net->findRoute2({first, lastEdge}, Lane::VehicleClasses(), nullptr);
        const double routeAgainMs = seconds(timer) * 1e3;
        figure("route_found", found);
        figure("route_edges", qint64(route.size()));
        figure("route_ms", routeMs, 2);
        figure("route_again_ms", routeAgainMs, 2);
        // The least of a few more searches, and the edges found as a
        // checksum of their ids, to compare routes between builds.
        double routeLeastMs = routeAgainMs;
        for (int i = 0; i < 5; ++i) {
            timer.start();
            net->findRoute2({first, lastEdge}, Lane::VehicleClasses(), nullptr);
            routeLeastMs = std::min(routeLeastMs, seconds(timer) * 1e3);
        }
        figure("route_least_of_6_ms", routeLeastMs, 2);
        quint64 routeSum = 14695981039346656037ull;
        for (Edge *edge : route)
            routeSum = (routeSum ^ quint64(edge->id())) * 1099511628211ull;
        figure("route_id_checksum", QString::number(routeSum, 16));
        figure("route_candidate_edges", qint64(edgeCount));
        figure("route_candidate_walk_ms", candidatesMs, 2);
    }

    double speedup = 0;
    int mismatches = 0;
    if (wanted("rect")) {
        // The spatial index against a linear scan of the same queries.
        timer.start();
        const QSharedPointer<GeoIndex> index = net->buildIndex();
        figure("index_build_s", seconds(timer));

        std::mt19937 random(20240601u);
        const double lo = -spacing * 0.5;
        const double hi = (size - 1) * spacing + spacing * 0.5;
        std::uniform_real_distribution<double> coordinate(lo, hi);
        // Sides from a pick box of a metre to a block of a road length,
        // log-uniform.
        const double minSide = 1;
        const double maxSide = spacing;
        std::uniform_real_distribution<double> exponent(std::log(minSide), std::log(maxSide));
        QVector<QRectF> rects;
        rects.reserve(queries);
        for (int i = 0; i < queries; ++i) {
            const double w = std::exp(exponent(random));
            const double h = std::exp(exponent(random));
            rects.append(QRectF(coordinate(random) - w / 2, coordinate(random) - h / 2, w, h));
        }

        QVector<QList<NetObject *>> indexResults(queries);
        timer.start();
        for (int i = 0; i < queries; ++i)
            indexResults[i] = index->items(rects.at(i));
        const double indexSeconds = seconds(timer);

        const std::vector<ScanEntry> entries = scanEntries(loaded);
        QVector<QList<NetObject *>> scanResults(queries);
        timer.start();
        for (int i = 0; i < queries; ++i)
            scanResults[i] = scanQuery(entries, rects.at(i));
        const double scanSeconds = seconds(timer);

        qint64 hits = 0;
        for (int i = 0; i < queries; ++i) {
            QList<NetObject *> a = indexResults.at(i);
            QList<NetObject *> b = scanResults.at(i);
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            hits += a.size();
            if (a != b)
                ++mismatches;
        }
        speedup = scanSeconds / indexSeconds;
        figure("rect_queries", qint64(queries));
        figure("rect_side_m", QStringLiteral("%1-%2").arg(minSide).arg(maxSide));
        figure("rect_hits_per_query", double(hits) / queries, 1);
        figure("rect_query_index_us", indexSeconds / queries * 1e6, 2);
        figure("rect_query_scan_us", scanSeconds / queries * 1e6, 2);
        figure("rect_query_speedup", speedup, 1);
        figure("rect_query_mismatches", qint64(mismatches));
    }

    int outside = 0;
    if (wanted("move")) {
        // One node in the middle moves: what the network hears of, and the time
        // to bring the geometry of those objects up to date again.
        Node *moved = nullptr;
        const QPointF centre((size / 2) * spacing, (size / 2) * spacing);
        for (Node *node : net->findChildren<Node *>()) {
            if (node->pos() == centre)
                moved = node;
        }
        net->recording = true;
        timer.start();
        moved->setPos(centre + QPointF(3, 2));
        computeGeometry(QList<NetObject *>(net->touched.begin(), net->touched.end()));
        const double moveMs = seconds(timer) * 1e3;
        net->recording = false;
        // The neighbourhood: the square reaching one and a half road lengths
        // from the node on every side; an object touched outside it does not
        // depend on the node.
        const Box neighbourhood{centre.x() - 1.5 * spacing, centre.y() - 1.5 * spacing,
                                centre.x() + 1.5 * spacing, centre.y() + 1.5 * spacing};
        for (NetObject *obj : qAsConst(net->touched)) {
            Box box;
            if (geometryBox(obj, &box) && !box.meets(neighbourhood))
                ++outside;
        }
        figure("node_move_change_reports", qint64(net->reports));
        figure("node_move_objects_touched", qint64(net->touched.size()));
        figure("node_move_touched_outside_neighbourhood", qint64(outside));
        figure("node_move_ms", moveMs, 3);
    }

    // The SUMO export of the loaded network (its derived geometry computed,
    // as in the editor): the model, the network file with its companions,
    // the converter input; then netconvert building a network from that
    // input. Our share is the model and the network file set.
    bool exportFailed = false;
    if (wanted("export")) {
        const QString projectDir = dir.filePath(QStringLiteral("sumo-project"));
        const QString sourceDir = dir.filePath(QStringLiteral("sumo-source"));
        QDir().mkpath(projectDir);
        QDir().mkpath(sourceDir);
        const QByteArray projection(net->geoUtil()->projectionStr());
        const char *projectionText = projection.isEmpty() ? nullptr : projection.constData();
        timer.start();
        QSharedPointer<SUMONet> sumo = net->toSUMO();
        const double toSumoSeconds = seconds(timer);
        double exportSeconds = -1;
        if (!sumo) {
            std::fprintf(stderr, "toSUMO failed: %s\n", qPrintable(net->errorString()));
            figure("to_sumo_s", QStringLiteral("failed"));
            exportFailed = true;
        } else {
            figure("to_sumo_s", toSumoSeconds);
            timer.start();
            const bool projectWritten = sumo->saveAsProject(projectDir, projectionText);
            const double projectSeconds = seconds(timer);
            if (projectWritten) {
                figure("save_as_project_s", projectSeconds);
                figure("sumo_net_mb",
                       double(QFileInfo(QDir(projectDir).filePath(sumo->netFileName())).size()) / 1e6);
                exportSeconds = toSumoSeconds + projectSeconds;
            } else {
                std::fprintf(stderr, "saveAsProject failed: %s\n", qPrintable(sumo->errorString()));
                figure("save_as_project_s", QStringLiteral("failed"));
                figure("sumo_net_mb", QStringLiteral("n/a"));
                exportFailed = true;
            }
            timer.start();
            const bool sourceWritten = sumo->saveAsSource(sourceDir, projectionText);
            const double sourceSeconds = seconds(timer);
            if (sourceWritten) {
                figure("save_as_source_s", sourceSeconds);
            } else {
                std::fprintf(stderr, "saveAsSource failed: %s\n", qPrintable(sumo->errorString()));
                figure("save_as_source_s", QStringLiteral("failed"));
                exportFailed = true;
            }
            if (exportSeconds >= 0) {
                figure("export_s", exportSeconds);
                figure("export_us_per_junction", exportSeconds / (double(size) * size) * 1e6, 1);
            } else {
                figure("export_s", QStringLiteral("n/a"));
                figure("export_us_per_junction", QStringLiteral("n/a"));
            }
            ConverterRun converter;
            if (sourceWritten)
                converter = runNetconvert(sourceDir, *sumo);
            else
                converter.outcome = ConverterRun::Failed;
            double exportRatio = -1;
            switch (converter.outcome) {
            case ConverterRun::NotFound:
                figure("netconvert_s", QStringLiteral("not found"));
                figure("export_ratio_to_netconvert", QStringLiteral("n/a (netconvert not found)"));
                break;
            case ConverterRun::Failed:
                if (!converter.message.isEmpty())
                    std::fprintf(stderr, "%s\n", qPrintable(converter.message));
                figure("netconvert_s", QStringLiteral("failed"));
                figure("export_ratio_to_netconvert", QStringLiteral("n/a (netconvert failed)"));
                break;
            case ConverterRun::Done:
                figure("netconvert_s", converter.seconds);
                if (exportSeconds >= 0) {
                    exportRatio = exportSeconds / converter.seconds;
                    figure("export_ratio_to_netconvert", exportRatio, 3);
                } else {
                    figure("export_ratio_to_netconvert", QStringLiteral("n/a (export failed)"));
                }
                break;
            }
            figure("target_export_within_half_of_netconvert",
                   exportRatio < 0 ? QStringLiteral("n/a")
                                   : QString::fromLatin1(exportRatio <= 0.5 ? "yes" : "no"));
            // SUMO's simulator loading our network file; when it cannot, the
            // network that netconvert built from our converter input, the same
            // grid through SUMO's own converter.
            SimulatorRun simulator;
            QString simulatorNet = QStringLiteral("n/a (export failed)");
            if (projectWritten) {
                simulator = runSimulatorLoad(QDir(projectDir).filePath(sumo->netFileName()));
                simulatorNet = QStringLiteral("export");
                if (simulator.outcome == SimulatorRun::Failed && converter.outcome == ConverterRun::Done) {
                    std::fprintf(stderr, "%s\n", qPrintable(simulator.message));
                    simulator = runSimulatorLoad(QDir(sourceDir).filePath(QStringLiteral("converted.net.xml")));
                    simulatorNet = QStringLiteral("netconvert output (sumo failed on the export)");
                }
            }
            figure("sumo_load_net", simulatorNet);
            switch (simulator.outcome) {
            case SimulatorRun::NotFound:
                figure("sumo_load_s", projectWritten ? QStringLiteral("not found") : QStringLiteral("n/a"));
                figure("sumo_peak_rss_mb", QStringLiteral("n/a"));
                figure("load_ratio_to_sumo", QStringLiteral("n/a"));
                break;
            case SimulatorRun::Failed:
                if (!simulator.message.isEmpty())
                    std::fprintf(stderr, "%s\n", qPrintable(simulator.message));
                figure("sumo_load_s", QStringLiteral("failed"));
                figure("sumo_peak_rss_mb", QStringLiteral("n/a"));
                figure("load_ratio_to_sumo", QStringLiteral("n/a (sumo failed)"));
                break;
            case SimulatorRun::Done:
                figure("sumo_load_s", simulator.seconds);
                figure("sumo_peak_rss_mb", simulator.peakResidentMB, 1);
                figure("load_ratio_to_sumo", loadSeconds / simulator.seconds, 2);
                break;
            }
            timer.start();
            sumo.reset();
            figure("sumo_model_destroy_s", seconds(timer));
        }
    }

    // The scene: the full document loaded into a scene network, the items
    // built after the load, and one drag step of a junction near the centre.
    double sceneRatio = -1;
    double dragMs = -1;
    if (wanted("scene")) {
        QGraphicsScene scene;
        const double before = allocatedMB();
        auto sceneNet = std::make_unique<Kavrelga::Networkg>(&scene);
        QElapsedTimer clock;
        qint64 readDone = 0;
        // The read reports its character offset; the item build that follows
        // the read reports none.
        QObject::connect(sceneNet.get(), &Network::loadProgress, sceneNet.get(),
                         [&](qlonglong offset, int, int) {
                             if (offset > 0)
                                 readDone = clock.nsecsElapsed();
                         });
        clock.start();
        if (!sceneNet->load(fullFile)) {
            std::fprintf(stderr, "scene load failed: %s\n", qPrintable(sceneNet->errorString()));
            return 1;
        }
        const double buildSeconds = double(clock.nsecsElapsed() - readDone) * 1e-9;
        // As a map host does: a fixed scene rectangle, so that the scene does
        // not unite the rectangles of all its items after every change.
        scene.setSceneRect(sceneNet->boundingRect().adjusted(-1000, -1000, 1000, 1000));
        const QList<NetObject *> objects = sceneNet->findChildren<NetObject *>();
        int items = 0;
        for (NetObject *obj : objects)
            items += sceneNet->object2item(obj) ? 1 : 0;
        const double sceneMB = allocatedMB() - before - fullLoadMB;
        sceneRatio = buildSeconds / fullLoadSeconds;
        figure("scene_items", qint64(items));
        figure("scene_build_s", buildSeconds);
        figure("scene_build_ratio_to_load", sceneRatio, 3);

        // The junction nearest to the grid's centre.
        const QPointF centre((size - 1) * spacing / 2, (size - 1) * spacing / 2);
        Node *middle = nullptr;
        for (NetObject *obj : objects) {
            auto *node = qobject_cast<Node *>(obj);
            if (node && (!middle || QLineF(node->pos(), centre).length() <
                                        QLineF(middle->pos(), centre).length()))
                middle = node;
        }
        Kavrelga::GenericGraphicsItem *item = middle ? sceneNet->object2item(middle) : nullptr;
        std::vector<double> steps;
        std::vector<double> refreshSteps;
        if (item) {
            const QPointF home = middle->pos();
            for (int i = 0; i < 20; ++i) {
                const QPointF target = home + QPointF(i % 2 ? 0 : 3, i % 2 ? 0 : 2);
                const QPointF scenePos = item->geoPos(target);
                QElapsedTimer step;
                step.start();
                // What the view does on a mouse move: the item moves, writes
                // the node back, and every item the node touches is
                // refreshed (queued ones counted, their timer's wait not).
                item->setPos(scenePos);
                refreshSteps.push_back(double(step.nsecsElapsed()) * 1e-6);
                QCoreApplication::sendPostedEvents();
                steps.push_back(double(step.nsecsElapsed()) * 1e-6);
            }
            std::sort(steps.begin(), steps.end());
            std::sort(refreshSteps.begin(), refreshSteps.end());
            dragMs = steps.at(steps.size() / 2);
        }
        figure("drag_step_ms", dragMs, 3);
        // The part before the scene's deferred processing: the model update
        // and the refresh of every touched item. The rest is the scene's
        // dirty-item pass, which visits the groups of each layer that holds
        // a changed item and every item of the groups that hold one.
        figure("drag_step_refresh_ms", refreshSteps.empty() ? -1.0 : refreshSteps.at(refreshSteps.size() / 2), 3);
        figure("scene_bytes_per_object",
               sceneMB * 1048576.0 / std::max(1, int(objects.size())), 0);
        sceneNet.reset();
        flushDeferredDeletes();
    }

    if (wanted("undo"))
        benchUndoRemoval(size);

    // The editor's selection and removal at the grid's size and at half of it.
    bool editorLinear = false;
    if (wanted("editor")) {
        const int half = std::max(2, size / 2);
        const QString halfFile = dir.filePath(QStringLiteral("grid-half.xml"));
        {
            BenchNetwork halfGrid;
            buildGrid(&halfGrid, half);
            if (!halfGrid.save(halfFile, false, false)) {
                std::fprintf(stderr, "save failed: %s\n", qPrintable(halfGrid.errorString()));
                return 1;
            }
        }
        flushDeferredDeletes();
        // Each size in fresh processes, the two sizes taking turns, the best
        // of each figure kept: on a machine shared with other work one run
        // of a size can take half as long again as the next, and a growth
        // figure from two single runs would tell more of what the others
        // did at the time than of the editor. The first rounds' figures are
        // those of the first process.
        //
        // The growth is the median of the ratios of the runs that follow
        // each other (a whole grid, then its half), not the ratio of the two
        // best times: a shared machine also drifts for minutes at a time,
        // and the best time of each size, taken at different moments, mixes
        // that drift into the ratio (the same code gave 3.6 to 5.7 that
        // way); two runs seconds apart see nearly the same machine.
        EditorFigures whole;
        EditorFigures halved;
        const auto keepBest = [](EditorFigures *best, const EditorFigures &run) {
            best->selectMs = std::min(best->selectMs, run.selectMs);
            best->deselectMs = std::min(best->deselectMs, run.deselectMs);
            if (run.removedJunctions == best->removedJunctions)
                best->removeMs = std::min(best->removeMs, run.removeMs);
        };
        std::vector<double> selectGrowths;
        std::vector<double> deselectGrowths;
        std::vector<double> removeGrowths;
        const auto growth = [](double full, double halfMs) {
            return full / std::max(halfMs, 1.0);
        };
        for (int run = 0; run < editorProcesses; ++run) {
            EditorFigures wholeRun;
            EditorFigures halvedRun;
            if (!benchEditorApart(plainFile, size, &wholeRun)
                || !benchEditorApart(halfFile, half, &halvedRun))
                return 1;
            if (run == 0) {
                whole = wholeRun;
                halved = halvedRun;
            } else {
                keepBest(&whole, wholeRun);
                keepBest(&halved, halvedRun);
            }
            selectGrowths.push_back(growth(wholeRun.selectMs, halvedRun.selectMs));
            deselectGrowths.push_back(growth(wholeRun.deselectMs, halvedRun.deselectMs));
            if (wholeRun.removedJunctions == whole.removedJunctions
                && halvedRun.removedJunctions == halved.removedJunctions)
                removeGrowths.push_back(growth(wholeRun.removeMs, halvedRun.removeMs));
        }
        if (whole.shownLanes != whole.lanes || halved.shownLanes != halved.lanes)
            std::fprintf(stderr, "the property tree does not show every selected lane\n");
        if (whole.removedJunctions != whole.junctions
            || halved.removedJunctions != halved.junctions)
            std::fprintf(stderr, "the deletion did not remove the selected junctions\n");
        figure("selected_lanes", qint64(whole.lanes));
        figure("select_all_lanes_ms", whole.selectMs, 1);
        figure("deselect_all_lanes_ms", whole.deselectMs, 1);
        figure("removed_junctions", qint64(whole.removedJunctions));
        figure("remove_selected_1000_junctions_ms", whole.removeMs, 1);
        figure("selected_lanes_half", qint64(halved.lanes));
        figure("select_all_lanes_ms_half", halved.selectMs, 1);
        figure("deselect_all_lanes_ms_half", halved.deselectMs, 1);
        figure("removed_junctions_half", qint64(halved.removedJunctions));
        figure("remove_selected_1000_junctions_ms_half", halved.removeMs, 1);
        figure("select_all_lanes_first_ms", whole.firstSelectMs, 1);
        figure("deselect_all_lanes_first_ms", whole.firstDeselectMs, 1);
        figure("remove_selected_1000_junctions_first_ms", whole.firstRemoveMs, 1);
        figure("select_all_lanes_first_ms_half", halved.firstSelectMs, 1);
        figure("deselect_all_lanes_first_ms_half", halved.firstDeselectMs, 1);
        figure("remove_selected_1000_junctions_first_ms_half", halved.firstRemoveMs, 1);
        const double selectGrowth = median(selectGrowths);
        const double deselectGrowth = median(deselectGrowths);
        const double removeGrowth = median(removeGrowths);
        figure("select_all_lanes_growth", selectGrowth, 2);
        figure("deselect_all_lanes_growth", deselectGrowth, 2);
        figure("remove_selected_1000_junctions_growth", removeGrowth, 2);
        // Each pair's ratio, in the order of the runs: how far the machine
        // moved them.
        const auto pairs = [](const std::vector<double> &growths) {
            QStringList texts;
            for (double g : growths)
                texts << QString::number(g, 'f', 2);
            return texts.isEmpty() ? QStringLiteral("-") : texts.join(QLatin1Char(' '));
        };
        figure("select_all_lanes_growth_pairs", pairs(selectGrowths));
        figure("deselect_all_lanes_growth_pairs", pairs(deselectGrowths));
        figure("remove_selected_1000_junctions_growth_pairs", pairs(removeGrowths));
        // The ratios of the best times, for comparison.
        figure("select_all_lanes_best_ratio", growth(whole.selectMs, halved.selectMs), 2);
        figure("deselect_all_lanes_best_ratio", growth(whole.deselectMs, halved.deselectMs), 2);
        figure("remove_selected_1000_junctions_best_ratio",
               growth(whole.removeMs, halved.removeMs), 2);
        const auto within = [](double full, double growthFactor) {
            return full < 2000 && growthFactor > 0 && growthFactor <= 4.5;
        };
        editorLinear = within(whole.selectMs, selectGrowth)
                       && within(whole.deselectMs, deselectGrowth)
                       && within(whole.removeMs, removeGrowth);
    }

    figure("peak_rss_mb", peakResidentMB(), 1);
    figure("library_warnings", qint64(warningCount));

    // The targets, as ratios of this run.
    if (only.isEmpty()) {
    figure("target_load_within_3x_floor", loadRatio <= 3);
    figure("target_save_25_mb_per_s", saveRate >= 25);
    figure("target_route_under_50_ms", found && routeMs < 50);
    figure("target_query_100x_faster_than_scan", speedup >= 100 && mismatches == 0);
    figure("target_node_move_local", outside == 0);
    figure("target_scene_build_within_load", sceneRatio >= 0 && sceneRatio <= 1.0);
    figure("target_drag_step_under_16_ms", dragMs >= 0 && dragMs < 16);
    figure("target_editor_selection_under_2_s_and_linear", editorLinear);
    }

    timer.start();
    net.reset();
    flushDeferredDeletes();
    figure("destroy_loaded_s", seconds(timer));
    figure("total_s", seconds(total), 1);
    if (legacy && !(legacyRoutes() && legacyScene() && legacyTree() && legacyUndo()))
        return 1;
    return exportFailed ? 1 : 0;
}

#include "kavbench.moc"
