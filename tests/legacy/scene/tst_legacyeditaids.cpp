// The legacy item base and edit aids: the scene rectangle of pixel-sized
// items, tool tips, the geometry editor, the rubber-band line and the drag
// marker, all in the model's degrees.
#include "legacyscenefixture.h"
#include "shownlabeltext.h"
#include "testregistry.h"

#include "legacy/scene/connectionline.h"
#include "legacy/scene/dragdropmarker.h"
#include "legacy/scene/geometryeditor.h"

#include "legacy/geometry/geoshape.h"
#include "legacy/model/xmlreaders.h"
#include "legacy/road/edge.h"
#include "legacy/road/node.h"

#include <QXmlStreamReader>
#include <QtTest>

using namespace LegacySceneTest;

namespace {

// An item that edits a polyline or shape and keeps what it is told.
class EditedItem : public GenericGraphicsItem, public GeometryEditor
{
public:
    // GenericGraphicsItem is the first base and so is already constructed when GeometryEditor
    // receives this as its item.
    explicit EditedItem(QGraphicsItem *parent) : GenericGraphicsItem(parent), GeometryEditor(this)
    {
    }
    // Two scene units each way, which are degrees here; itemBase relies on this being far larger
    // than 1 m.
    QRectF boundingRect() const override { return QRectF(-1, -1, 2, 2); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    void objectChanged() override {}
    void shapeChanged(const GeoShape &shape) override { shapes.append(shape); }
    void polylineChanged(const GeoPolyline &polyline) override { polylines.append(polyline); }

    // Each report is appended, so a test can count the reports as well as read the last one.
    QList<GeoShape> shapes;
    QList<GeoPolyline> polylines;
};

} // namespace

// Checks what scene items share: the tool tip built from class and name, the base item's flags and
// scene rectangle, the geometry editor with its vertex markers, the connection line and the drag
// marker. EditedItem stands in for a real item and records what the editor reports when a marker
// moves. Expected positions are given in metres through at() and compared in degrees, or turned
// back to metres where a length matters. Items on the stack are declared after their SceneNet, so
// they leave the scene before it goes.
class TestLegacyEditAids : public QObject
{
    Q_OBJECT

private slots:
    // An item's tool tip: the class name, a space and the object's printable
    // name (its name, or its id in decimal without one).
    void toolTipText_data()
    {
        // The id is kept as text because it is used twice: as the attribute to load and as the
        // expected end of the tool tip.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("id") << "123456789" << QString();
        QTest::newRow("zero id") << "0" << QString();
        QTest::newRow("negative id") << "-7" << QString();
        QTest::newRow("lowest id") << QString::number(lowestObjectId) << QString();
        // The largest value of a 32-bit int, which has to come out in plain decimal digits.
        QTest::newRow("largest id") << "2147483647" << QString();
        QTest::newRow("name") << "5" << "North";
        QTest::newRow("other script") << "-3" << QString::fromUtf8("Север 1");
    }

    // Gives a node and an edge their id and name the way attributes are loaded, then refreshes the
    // tool tip and compares it.
    void toolTipText()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        SceneNet s;
        Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *b = addNode(*s.net, 50, 0, Node::DeadEnd);
        Edge *edge = addEdge(*s.net, a, b, 1, 1);
        s.net->forceUpdateGeometry();
        QXmlStreamAttributes attributes;
        attributes.append(QStringLiteral("id"), id);
        // Without a name the attribute is left out altogether, which makes the printable name fall
        // back to the id.
        if (!name.isEmpty())
            attributes.append(QStringLiteral("name"), name);
        // The casts give both entries one type, which the braced list needs for the loop to
        // compile.
        for (NetObject *obj : {static_cast<NetObject *>(a), static_cast<NetObject *>(edge)}) {
            QXmlStreamReader reader;
            obj->loadUnknownAttributes(reader, attributes, QStringList());
            GenericGraphicsItem *item = s.net->object2item(obj);
            QVERIFY(item);
            item->updateTooltip();
            QCOMPARE(item->toolTip(), QLatin1String(obj->metaObject()->className())
                                          + QLatin1Char(' ') + obj->printableName());
            // The check before this one uses printableName itself and would pass if that were
            // wrong; this one compares with the row's own text.
            QCOMPARE(item->toolTip().endsWith(QLatin1Char(' ') + (name.isEmpty() ? id : name)),
                     true);
        }
    }

    // A name is shown as the text it is: markup in it is neither read nor
    // does it load anything.
    void toolTipShowsNameAsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("image") << QStringLiteral("<img src='missing-image.png'>");
        QTest::newRow("bold") << QStringLiteral("<b>bold</b> and  two blanks");
        QTest::newRow("entity") << QStringLiteral("&lt;x&gt; &amp;");
        QTest::newRow("plain") << QStringLiteral("A < B & C");
    }

    // The tool tip string may contain escapes, so the test compares what a label would show for
    // it, not the string itself.
    void toolTipShowsNameAsText()
    {
        QFETCH(QString, name);
        SceneNet s;
        Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *b = addNode(*s.net, 50, 0, Node::DeadEnd);
        Edge *edge = addEdge(*s.net, a, b, 1, 1);
        s.net->forceUpdateGeometry();
        for (NetObject *obj : {static_cast<NetObject *>(a), static_cast<NetObject *>(edge)}) {
            obj->setObjectName(name);
            GenericGraphicsItem *item = s.net->object2item(obj);
            QVERIFY(item);
            item->updateTooltip();
            const ShownLabelText shown = shownLabelText(item->toolTip());
            // The name has to come back character for character, including the two blanks in a row
            // and entities such as &lt; that were typed as text.
            QCOMPARE(shown.text, QLatin1String(obj->metaObject()->className()) + QLatin1Char(' ') + name);
            // An image tag taken as markup would ask for its file and appear in this list.
            QCOMPARE(shown.resources, QStringList());
        }
    }

    // Covers the defaults of an item that has no network object behind it.
    void itemBase()
    {
        SceneNet s;
        EditedItem item(s.net->layer(Kavrelg::layerNodes));
        QCOMPARE(item.type(), int(GenericGraphicsItem::Type));
        QVERIFY(!item.networkObject());
        QVERIFY(!item.isChanged());
        QVERIFY(!item.isReadOnly());
        item.setReadOnly(true);
        QVERIFY(item.isReadOnly());
        item.setToolTip(QStringLiteral("kept"));
        item.updateTooltip();
        // With no network object there is nothing to build a tip from, so updateTooltip leaves the
        // existing one alone.
        QCOMPARE(item.toolTip(), QStringLiteral("kept"));
        item.setWireframe(true);
        // Wireframe mode hides this item altogether, and leaving it shows the item again.
        QVERIFY(!item.isVisible());
        item.setWireframe(false);
        QVERIFY(item.isVisible());
        // Drawn in pixels: the 1 m square around the position.
        item.setPos(at(10, 10));
        // Without the flag the rectangle is the item's own, 2 by 2 degrees. With
        // ItemIgnoresTransformations that size means pixels, so the scene rectangle becomes the 1
        // m square.
        QVERIFY(item.sceneBoundingRect() != GeoShape::unitRect(item.pos()));
        item.setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
        const QRectF unit = item.sceneBoundingRect();
        QCOMPARE(unit, GeoShape::unitRect(item.pos()));
        const QRectF metric = geoToXY(unit);
        QVERIFY(qAbs(metric.width() - 1) < 0.01 && qAbs(metric.height() - 1) < 0.01);
    }

    // While an edit is running, further startEdit calls are ignored, for a polyline as well as for
    // a shape; endEdit removes the markers and ends it.
    void editorStartsOnce()
    {
        SceneNet s;
        EditedItem item(s.net->layer(Kavrelg::layerEdges));
        GeoPolyline line({at(0, 0), at(10, 0), at(20, 5)});
        item.startEdit(line);
        QVERIFY(item.edited());
        QCOMPARE(item.markers().size(), 3);
        item.startEdit(GeoPolyline({at(0, 0), at(1, 1)}));
        item.startEdit(GeoShape({at(0, 0), at(1, 0), at(1, 1)}));
        QCOMPARE(item.markers().size(), 3);
        // The count alone would not prove it, as a closed three-point shape could also give 3
        // markers. The last marker still at the first line's end does.
        QCOMPARE(item.markers().at(2)->pos(), at(20, 5));
        // A marker drag reports the vertex in degrees, as dragged.
        item.markers().at(1)->setPos(at(10, 3));
        QCOMPARE(item.polylines.size(), 1);
        QCOMPARE(item.polylines.last().at(1), at(10, 3));
        // The reported polyline keeps the flat setting of the one the edit began with.
        QCOMPARE(item.polylines.last().isFlat(), line.isFlat());
        // Two points are the least a polyline keeps.
        item.markers().at(0)->removePoint();
        // The first removal goes from 3 points to 2; the second is refused and the count stays at
        // 2.
        QCOMPARE(item.markers().size(), 2);
        item.markers().at(0)->removePoint();
        QCOMPARE(item.markers().size(), 2);
        item.endEdit();
        QVERIFY(!item.edited());
        QVERIFY(item.markers().isEmpty());
    }

    // The first and the closing point of a shape are one vertex to the user, so moving the first
    // marker has to move both or the ring would open.
    void shapeVertexZeroMovesClosingPoint()
    {
        SceneNet s;
        EditedItem item(s.net->layer(Kavrelg::layerNodes));
        item.startEdit(GeoShape({at(0, 0), at(10, 0), at(10, 10), at(0, 10)}));
        // One marker per point, not for the closing one.
        QCOMPARE(item.markers().size(), 4);
        item.markers().first()->setPos(at(-2, -2));
        const GeoShape reported = item.shapes.last();
        // Four points went in and five come out: the shape closes itself by repeating the first.
        QCOMPARE(reported.size(), 5);
        QCOMPARE(reported.at(0), at(-2, -2));
        QCOMPARE(reported.constLast(), at(-2, -2));
        item.endEdit();
        // A one-point shape has one marker, an empty one none.
        item.startEdit(GeoShape({at(0, 0)}));
        QCOMPARE(item.markers().size(), 1);
        item.endEdit();
        item.startEdit(GeoShape());
        QCOMPARE(item.markers().size(), 0);
    }

    void connectionLine()
    {
        // One point: the arrow lies along the x axis, 3 m long, 2 m wide.
        ConnectionLine line(at(0, 0), nullptr);
        // The single start point serves as the end point too until setEnd gives another.
        QCOMPARE(line.points().size(), 2);
        const QPolygonF arrow = line.arrow();
        QCOMPARE(arrow.size(), 3);
        // Index 1 is the tip and 0 and 2 are the back corners. They are compared in metres, as a
        // degree is not the same length in both directions.
        const QPointF a = geoToXY(arrow.at(0)) - geoToXY(at(0, 0));
        const QPointF b = geoToXY(arrow.at(2)) - geoToXY(at(0, 0));
        QVERIFY(qAbs(a.x() + 3) < 0.01 && qAbs(b.x() + 3) < 0.01);
        // The corners lie 1 m to either side of the line, so their y values cancel out and the
        // arrow is 2 m wide.
        QVERIFY(qAbs(qAbs(a.y()) - 1) < 0.01 && qAbs(a.y() + b.y()) < 0.01);
        QCOMPARE(arrow.at(1), at(0, 0));
        // A later end point turns the arrow along the line.
        line.setEnd(at(0, 20));
        QCOMPARE(line.points().constLast(), at(0, 20));
        const QPointF c = geoToXY(line.arrow().at(0)) - geoToXY(at(0, 20));
        // The line now runs 20 m along y, so the corners lie 3 m behind the tip in y instead of x.
        QVERIFY(qAbs(c.y() + 3) < 0.01);
        QVERIFY(line.boundingRect().contains(at(0, 10)));
    }

    // A marker made for an item in a scene hangs on the markers layer, not on its owner, and
    // carries the map it was given unchanged.
    void dragMarker()
    {
        SceneNet s;
        EditedItem owner(s.net->layer(Kavrelg::layerLanes));
        QVariantMap map{{QStringLiteral("lane1"), 1}};
        DragDropMarker marker(at(1, 1), map, &owner);
        QCOMPARE(marker.type(), int(QGraphicsItem::UserType + 15));
        QCOMPARE(marker.parentItem(), s.net->layer(Kavrelg::layerMarkers));
        // These are pixels, not degrees, because the marker ignores transformations: it stays 20
        // by 20 pixels at any zoom.
        QCOMPARE(marker.boundingRect(), QRectF(-10, -10, 20, 20));
        QCOMPARE(marker.map, map);
        QVERIFY(marker.flags() & QGraphicsItem::ItemIgnoresTransformations);
        QCOMPARE(marker.cursor().shape(), Qt::OpenHandCursor);
        QCOMPARE(marker.toolTip(), QStringLiteral("Control marker"));
        // An owner outside any scene becomes the parent.
        EditedItem loose(nullptr);
        DragDropMarker child(at(0, 0), QVariantMap(), &loose);
        QCOMPARE(child.parentItem(), &loose);
        child.setParentItem(nullptr);
    }
};

KAV_TEST(TestLegacyEditAids)
#include "tst_legacyeditaids.moc"
