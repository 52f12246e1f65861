// The panorama marker: its cone, the heading it reports when turned and the
// position it reports when dragged.
#include "testregistry.h"

#include "panoramagraphicsitem.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>
#include <QtTest>

using namespace Kavrelga;

namespace {

// Builds one mouse event and hands it straight to the item through QGraphicsScene::sendEvent, so
// the scene does no hit testing or mouse grabbing: the caller picks the receiver. The same point
// serves as current, last and button-down position, so a handler that measured a drag from those
// fields would see a distance of zero.
void send(QGraphicsScene *scene, QGraphicsItem *item, QEvent::Type type, Qt::MouseButton button,
          const QPointF &scenePos)
{
    QGraphicsSceneMouseEvent event(type);
    event.setButton(button);
    // buttons() tells what is still held after the event, so a release carries none, while press
    // and move carry the given button.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    event.setScenePos(scenePos);
    // The local position depends on the receiver, since the cone has coordinates of its own, so it
    // is mapped for each event and not kept from an earlier one.
    event.setPos(item->mapFromScene(scenePos));
    event.setLastScenePos(scenePos);
    event.setButtonDownScenePos(button, scenePos);
    scene->sendEvent(item, &event);
}

} // namespace

class TestPanorama : public QObject
{
    Q_OBJECT

private slots:
    void coneOfAngleZeroPointsEast()
    {
        // The marker stands at (100, 100), yet the points tested lie around the origin: the cone
        // is given in the marker's own coordinates.
        PanoramaGraphicsItem marker(QPointF(100, 100), nullptr, 0, nullptr);
        QVERIFY(marker.cone().contains(QPointF(15, 0)));
        QVERIFY(!marker.cone().contains(QPointF(-15, 0)));
        QVERIFY(!marker.cone().contains(QPointF(0, 15)));
        // The whole flag set is compared, so a flag added to the marker fails here just as a
        // missing one does.
        QCOMPARE(marker.flags(), QGraphicsItem::GraphicsItemFlags(65));
        QCOMPARE(marker.cursor().shape(), Qt::SizeAllCursor);
        QCOMPARE(QString::fromLatin1(marker.metaObject()->className()),
                 QStringLiteral("Kavrelga::PanoramaGraphicsItem"));
    }

    void headings_data()
    {
        QTest::addColumn<QPointF>("towards");
        QTest::addColumn<double>("heading");
        // Headings run clockwise from north, with scene y growing northwards. North is reported as
        // 360, not 0.
        QTest::newRow("north") << QPointF(0, 10) << 360.0;
        QTest::newRow("east") << QPointF(10, 0) << 90.0;
        QTest::newRow("south") << QPointF(0, -10) << 180.0;
        QTest::newRow("west") << QPointF(-10, 0) << 270.0;
        // The reported value is not folded back below 360. Here atan(1.763 / 10) is about 9.9985
        // degrees, so the report is about 369.9985, within the 0.01 that the test allows of 370.
        QTest::newRow("slightly east of north") << QPointF(1.763, 10) << 370.0;
    }

    void headings()
    {
        QFETCH(QPointF, towards);
        QFETCH(double, heading);
        QGraphicsScene scene;
        // The starting angle of 45 differs from the heading in every row, so each row is a real
        // turn.
        auto *marker = new PanoramaGraphicsItem(QPointF(0, 0), nullptr, 45, nullptr);
        scene.addItem(marker);
        QSignalSpy turned(marker, &PanoramaGraphicsItem::angChanged);
        // The events go to the cone and not to the marker: dragging the cone turns the marker,
        // dragging the marker itself moves it.
        ViewAreaItem *cone = marker->viewArea();
        send(&scene, cone, QEvent::GraphicsSceneMousePress, Qt::LeftButton, QPointF(10, 10));
        send(&scene, cone, QEvent::GraphicsSceneMouseMove, Qt::LeftButton, towards);
        send(&scene, cone, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, towards);
        // Press, move and release together make a single report.
        QCOMPARE(turned.count(), 1);
        QVERIFY2(qAbs(turned.first().first().toDouble() - heading) < 0.01,
                 qPrintable(turned.first().first().toString()));
        QCOMPARE(marker->pos(), QPointF(0, 0));
    }

    void sameAngleRebuildsNothing()
    {
        PanoramaGraphicsItem marker(QPointF(0, 0), nullptr, 30, nullptr);
        const QPainterPath before = marker.cone();
        // The emptied path is a probe: a rebuild would fill it again, so if it is still empty
        // after setAngle(30) nothing was rebuilt. One degree more must fill it.
        marker.viewArea()->setPath(QPainterPath());
        marker.setAngle(30);
        QVERIFY(marker.viewArea()->path().isEmpty());
        marker.setAngle(31);
        QVERIFY(!marker.viewArea()->path().isEmpty());
        QVERIFY(marker.cone() != before);
    }

    void dragReportsOnce()
    {
        QGraphicsScene scene;
        auto *marker = new PanoramaGraphicsItem(QPointF(30, 60), nullptr, 0, nullptr);
        scene.addItem(marker);
        QSignalSpy moved(marker, &PanoramaGraphicsItem::posChanged);
        // A click: no report.
        send(&scene, marker, QEvent::GraphicsSceneMousePress, Qt::LeftButton, QPointF(30, 60));
        send(&scene, marker, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, QPointF(30, 60));
        QCOMPARE(moved.count(), 0);
        // A drag: one report, latitude (y) first.
        send(&scene, marker, QEvent::GraphicsSceneMousePress, Qt::LeftButton, QPointF(30, 60));
        // The test moves the marker by hand between press and move. The report is then compared
        // with wherever the marker stands, not with (31, 61).
        marker->setPos(31, 61);
        send(&scene, marker, QEvent::GraphicsSceneMouseMove, Qt::LeftButton, QPointF(31, 61));
        send(&scene, marker, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, QPointF(31, 61));
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.first().at(0).toDouble(), marker->pos().y());
        QCOMPARE(moved.first().at(1).toDouble(), marker->pos().x());
    }

    void rightButtonTurnsNothing()
    {
        QGraphicsScene scene;
        auto *marker = new PanoramaGraphicsItem(QPointF(0, 0), nullptr, 0, nullptr);
        scene.addItem(marker);
        QSignalSpy turned(marker, &PanoramaGraphicsItem::angChanged);
        ViewAreaItem *cone = marker->viewArea();
        // This is a drag from east to north, which with the left button would report a heading of
        // 360.
        send(&scene, cone, QEvent::GraphicsSceneMousePress, Qt::RightButton, QPointF(10, 0));
        send(&scene, cone, QEvent::GraphicsSceneMouseMove, Qt::RightButton, QPointF(0, 10));
        send(&scene, cone, QEvent::GraphicsSceneMouseRelease, Qt::RightButton, QPointF(0, 10));
        QCOMPARE(marker->angle(), 0.0);
        QCOMPARE(turned.count(), 0);
    }
};

KAV_TEST(TestPanorama)
#include "tst_panorama.moc"
