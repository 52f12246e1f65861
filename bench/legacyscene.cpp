// The legacy scene network on the legacy grid: a version 0.9 document loaded
// into Kavrelg until every item exists, against a plain Kavrel load of the
// same document; and one drag step of a node item (the model setter, the
// geometry pass it asks for and the refresh of the items it reports) against
// one whole-network pass.
#include "legacyfw.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/kavrelg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <memory>

namespace {

const QPointF base(30.5, 50.4);

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) * 1e-6;
}

// The grid's document. Making the automatic connections junction by
// junction asks the legacy model for a whole-network geometry pass per new
// connection, which grows with the fourth power of n; the document gets its
// connections written instead: every incoming lane of a junction to every
// outgoing lane of each of its other edges.
QByteArray gridDocument(int n, int *connections)
{
    Kavrel net;
    buildLegacyGrid(&net, n, false);
    QByteArray document;
    {
        QXmlStreamWriter writer(&document);
        net.save(writer, false, false);
    }
    int nextId = 0;
    for (NetObject *obj : net.findChildren<NetObject *>())
        nextId = std::min(nextId, obj->id());
    QByteArray elements;
    *connections = 0;
    for (Node *node : net.findChildren<Node *>()) {
        if (node->type() == Node::DeadEnd)
            continue;
        const QList<Edge *> edges = node->edges();
        for (Edge *from : edges) {
            for (Lane *in : from->lanes()) {
                if (in->endNode() != node)
                    continue;
                for (Edge *to : edges) {
                    if (to == from)
                        continue;
                    for (Lane *out : to->lanes()) {
                        if (out->startNode() != node)
                            continue;
                        elements += QStringLiteral("<Connection id=\"%1\" from=\"%2\" to=\"%3\"/>")
                                        .arg(--nextId)
                                        .arg(in->id())
                                        .arg(out->id())
                                        .toUtf8();
                        ++*connections;
                    }
                }
            }
        }
    }
    document.insert(document.lastIndexOf("</"), elements);
    return document;
}

bool load(Kavrel *net, const QByteArray &document)
{
    QXmlStreamReader reader(document);
    return net->load(reader, false);
}

// Moves every node by a few centimetres: the next pass recomputes the whole
// network.
void touchAllNodes(Kavrel *net, double dx)
{
    for (Node *node : net->findChildren<Node *>())
        node->setPos(translatePoint(node->pos(), dx, 0));
}

void runPass(Kavrel *net)
{
    QMetaObject::invokeMethod(net, "updateGeometry", Qt::DirectConnection);
}

} // namespace

bool legacySceneFigures(const LegacyBenchOutput &out, const QList<int> &sizes,
                        LegacySceneParts parts)
{
    const bool plainPart = parts != LegacySceneParts::Scene;
    const bool scenePart = parts != LegacySceneParts::Plain;
    bool ok = true;
    for (int n : sizes) {
        clearProjection();
        initProjection(base.x(), base.y());
        int connections = 0;
        const QByteArray document = gridDocument(n, &connections);

        QElapsedTimer timer;
        double plainMs = 0;
        if (plainPart) {
            Kavrel plain;
            timer.start();
            ok = load(&plain, document) && ok;
            plainMs = milliseconds(timer);
        }
        if (!scenePart) {
            out.figure("legacy_plain_load_ms", QString::number(plainMs, 'f', 1));
            continue;
        }

        QGraphicsScene scene;
        auto net = std::make_unique<Kavrelg>(&scene);
        timer.restart();
        ok = load(net.get(), document) && ok;
        const double sceneMs = milliseconds(timer);
        const QList<Node *> nodes = net->findChildren<Node *>();
        ok = ok && !nodes.isEmpty() && net->object2item(nodes.first());
        if (nodes.isEmpty())
            continue;
        // What an editor's event loop does next: the scene polishes the new
        // items (which also keeps the scene's teardown from searching its
        // list of unpolished items for each item it removes).
        QCoreApplication::processEvents();

        out.figure("legacy_scene_grid", QStringLiteral("%1x%1").arg(n));
        out.figure("legacy_scene_connections", QString::number(connections));
        out.figure("legacy_scene_items", QString::number(scene.items().size()));
        out.figure("legacy_scene_load_ms", QString::number(sceneMs, 'f', 1));
        if (plainPart) {
            out.figure("legacy_plain_load_ms", QString::number(plainMs, 'f', 1));
            out.figure("legacy_scene_load_ratio", plainMs > 0
                                                      ? QString::number(sceneMs / plainMs, 'f', 2)
                                                      : QStringLiteral("n/a"));
        }

        // One drag step of a node in the middle of the grid, against one
        // whole-network pass of the model.
        Node *middle = nodes.at(nodes.size() / 2);
        GenericGraphicsItem *item = net->object2item(middle);
        const int steps = 5;
        double stepMs = 0;
        for (int i = 1; i <= steps; ++i) {
            const QPointF to = translatePoint(middle->pos(), 0.5, 0.25);
            timer.restart();
            item->setPos(to);
            stepMs += milliseconds(timer);
        }
        stepMs /= steps;
        double passMs = 0;
        {
            Kavrel plain;
            ok = load(&plain, document) && ok;
            for (int i = 1; i <= steps; ++i) {
                touchAllNodes(&plain, i % 2 ? 0.05 : -0.05);
                timer.restart();
                runPass(&plain);
                passMs += milliseconds(timer);
            }
            passMs /= steps;
        }
        out.figure("legacy_drag_step_ms", QString::number(stepMs, 'f', 2));
        out.figure("legacy_whole_pass_ms", QString::number(passMs, 'f', 2));
        out.figure("legacy_drag_step_ratio",
                   passMs > 0 ? QString::number(stepMs / passMs, 'f', 3) : QStringLiteral("n/a"));
        net.reset();
    }
    return ok;
}
