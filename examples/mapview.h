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

    // The scene's units: degrees of longitude and latitude (degrees true),
    // drawn true to their lengths on the ground about the latitude given,
    // or metres (degrees false).
    void setGeographic(bool degrees, double latitude = 0);
    bool isGeographic() const { return m_degrees; }

    // The scale is a map-style zoom level: level z shows 2^z * 256 / 360
    // pixels per degree of longitude, on a metric scene as many pixels per
    // 111320 m. Between the whole levels the scale runs on: zoom() is the
    // whole level at or below it, level() the exact one.
    int zoom() const;
    void setZoom(int zoom);
    double level() const { return m_level; }
    void setLevel(double level);

    // The largest scale at which the rectangle with a small margin fits the
    // viewport, centred on it (a point keeps the scale). Until the user
    // zooms or scrolls, the rectangle stays fitted when the view's size
    // changes (as when the window first shows).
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
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    // Pixels per scene unit across (x) and up (y) at a zoom level.
    QSizeF pixelsPerUnit(double level) const;
    void applyZoom();
    void fit();

    double m_level = 17;
    bool m_degrees = true;
    // Degrees of latitude are longer on the ground than those of longitude
    // by this factor (1 / cos(latitude)).
    double m_latitudeStretch = 1;
    QPainterPath m_enabledPath;
    // The rectangle last fitted, while the view keeps it fitted.
    QRectF m_fitted;
    bool m_keepFitted = false;
    // The view moves itself (a fit, a resize): no user's move.
    bool m_moving = false;
};
