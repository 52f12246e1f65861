// Fixtures of the traffic-state and demand-matrix dialog tests: an editor on
// the sample network or on two junctions of one name, shown in host views.
#pragma once

#include "dialogtestenv.h"

#include "genericgraphicsitem.h"
#include "netedit.h"
#include "networkg.h"
#include "testhostview.h"

#include "control/taz.h"
#include "road/connection.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"

#include <QGraphicsScene>
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QStyleOptionGraphicsItem>

#include <memory>

namespace DialogTest {

// An editor on a scene network in a host view. The view owns the editor.
struct EditorFixture
{
    // The network keeps a pointer to the scene, so the scene member is declared before it.
    EditorFixture() : net(&scene)
    {
        net.setProjectionBasePoint(30.3158, 59.9391);
    }
    ~EditorFixture()
    {
        // Runs before the members are destroyed, so the view and the editor it owns go while the
        // network and the scene still exist. Without open() the view is null and the delete does
        // nothing.
        delete view;
    }
    // Call once the network holds its objects.
    void open()
    {
        view = new TestHostView(&scene);
        edit = new Kavrelga::NetEdit(&net, view);
    }
    bool loadSample()
    {
        // On failure no view or editor is made and both pointers stay null, so callers check the
        // result before using them.
        if (!net.load(samplePath()))
            return false;
        open();
        return true;
    }

    Kavrela::Node *node(const QPointF &pos, Kavrela::Node::Type type, const QString &name = {})
    {
        auto *n = new Kavrela::Node(pos, &net);
        n->setType(type);
        n->setObjectName(name);
        net.addItem(n, 0);
        return n;
    }
    Kavrela::Edge *edge(Kavrela::Node *from, Kavrela::Node *to)
    {
        auto *e = new Kavrela::Edge(&net);
        e->setStart(from);
        e->setEnd(to);
        net.addItem(e, 0);
        e->setLanesCount(1);
        return e;
    }
    // Junctions "Twin" at (0, 0) and (100, 0), joined, each with arms north
    // and south and a dead end on its outer side.
    void buildTwins()
    {
        twinA = node(QPointF(0, 0), Kavrela::Node::Junction, QStringLiteral("Twin"));
        twinB = node(QPointF(100, 0), Kavrela::Node::Junction, QStringLiteral("Twin"));
        const QList<QPair<Kavrela::Node *, QPointF>> arms = {
            {twinA, QPointF(-100, 0)}, {twinA, QPointF(0, 100)},  {twinA, QPointF(0, -100)},
            {twinB, QPointF(200, 0)},  {twinB, QPointF(100, 100)}, {twinB, QPointF(100, -100)}};
        // Each arm gets one edge per direction. With the pair joining the twins, each twin has
        // four approaches and four exits, 14 edges in all.
        for (const auto &arm : arms) {
            Kavrela::Node *end = node(arm.second, Kavrela::Node::DeadEnd);
            edge(arm.first, end);
            edge(end, arm.first);
        }
        edge(twinA, twinB);
        edge(twinB, twinA);
        // Comes after the last edge, so that the turns cover the arms as well as the road between
        // the twins.
        twinA->makeConnections();
        twinB->makeConnections();
        // A without turnarounds: three turns per approach.
        for (Kavrela::Connection *c : twinA->connections()) {
            // A turnaround leads back to the node its approach came from: in from (-100, 0) and
            // out to (-100, 0). Twin B is left as makeConnections() built it.
            if (c->startLane() && c->endLane()
                && c->startLane()->edge()->start() == c->endLane()->edge()->end())
                delete c;
        }
        open();
    }

    QGraphicsScene scene;
    Kavrelga::Networkg net;
    TestHostView *view = nullptr;
    Kavrelga::NetEdit *edit = nullptr;
    Kavrela::Node *twinA = nullptr;
    Kavrela::Node *twinB = nullptr;
};

// Records the pen and brush colours (with alpha, gradient stops included)
// an item paints with.
class ColourEngine : public QPaintEngine
{
public:
    // With every feature claimed, the painter passes gradients and transparency on as they are
    // instead of emulating them.
    ColourEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        // The painter sends only what changed since the last update, so just the parts flagged
        // dirty are read.
        if (state.state() & DirtyPen)
            colours << state.pen().color().rgba();
        if (state.state() & DirtyBrush) {
            colours << state.brush().color().rgba();
            // A gradient brush's own colour says nothing about its stops, so each stop is recorded
            // too.
            if (const QGradient *gradient = state.brush().gradient()) {
                for (const QGradientStop &stop : gradient->stops())
                    colours << stop.second.rgba();
            }
        }
    }
    // The draw calls stay empty because colours are collected from the state alone. Colours inside
    // a pixmap are therefore not seen.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawLines(const QLineF *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    Type type() const override { return User; }
    // Grows over the engine's whole life and is not cleared between painters, so a separate answer
    // needs a new device.
    QSet<QRgb> colours;
};

class ColourDevice : public QPaintDevice
{
public:
    // The painter needs a writable engine from this const method, hence the mutable member.
    QPaintEngine *paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this metric by the same scale, giving a ratio of exactly 1. The default
            // of 1000 would shrink it to about 0.015.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 1000;
        }
    }
    mutable ColourEngine engine;
};

// Paints the item once on a new device and looks for an exact match, alpha included: a
// half-transparent red does not count as opaque red.
inline bool paintsWith(QGraphicsItem *item, const QColor &colour)
{
    ColourDevice device;
    {
        // The inner scope ends the painter before the colours are read and before its device goes.
        QPainter painter(&device);
        QStyleOptionGraphicsItem option;
        // Exposes the whole item, so that one painting only the exposed part leaves nothing out.
        option.exposedRect = item->boundingRect();
        item->paint(&painter, &option, nullptr);
    }
    return device.engine.colours.contains(colour.rgba());
}

inline QList<Kavrela::Taz *> sourceZones(Kavrela::Network &net)
{
    QList<Kavrela::Taz *> zones;
    // Searches the network's object tree at every depth, so a zone must be a descendant of the
    // network to be found.
    for (Kavrela::Taz *zone : net.findChildren<Kavrela::Taz *>()) {
        if (zone->hasSourceEdges())
            zones << zone;
    }
    return zones;
}

inline void flushDeletes()
{
    // A null receiver covers every object in this thread. Objects passed to deleteLater() are
    // destroyed here, without waiting for control to return to the event loop, so pointers to them
    // dangle afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace DialogTest
