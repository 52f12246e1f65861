// The map view of the editor host: north up, a map-style zoom level, the
// mouse and key signals the editor connects to, and the enabled-path
// operations the editor invokes by name.
#pragma once

#include <QGraphicsView>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class MapView : public QGraphicsView
{
    Q_OBJECT
    Q_PROPERTY(int zoom READ zoom WRITE setZoom NOTIFY zoomChanged)

public:
    static constexpr int minZoom = 1;
    static constexpr int maxZoom = 24;

    explicit MapView(QGraphicsScene *scene, QWidget *parent = nullptr);

    // Zoom level z shows 2^z * 256 / 360 pixels per degree (per scene unit).
    int zoom() const { return m_zoom; }
    void setZoom(int zoom);

    // The largest zoom level at which the rectangle fits the viewport,
    // centred on it.
    Q_INVOKABLE void fitInView(const QRectF &rect);
    Q_INVOKABLE void fitInViewZ(const QRectF &rect, int zoom);
    // The part of the scene drawn as enabled (outlined over the items).
    Q_INVOKABLE void setEnabledPath(const QPainterPath &path);
    Q_INVOKABLE void uniteEnabledPath(const QPainterPath &path);
    Q_INVOKABLE QPainterPath enabledPath() const { return m_enabledPath; }

signals:
    void mouseReleased(int button, QPointF scenePos);
    void keyPressed(int key, int modifiers);
    void keyReleased(int key, int modifiers);
    void zoomChanged(int zoom);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    static double pixelsPerUnit(int zoom);
    void applyZoom();

    int m_zoom = 17;
    QPainterPath m_enabledPath;
};
