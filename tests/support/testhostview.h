// The host application's graphics view as the editor library expects it:
// north up, a map-style zoom level, the mouse and key signals the editor
// connects by name, and the enabled-path operations. Every call of the
// invokables is recorded.
#pragma once

#include <QGraphicsView>
#include <QPainterPath>
#include <QRectF>
#include <QStringList>

class TestHostView : public QGraphicsView
{
    Q_OBJECT
    Q_PROPERTY(int zoom READ zoom WRITE setZoom NOTIFY zoomChanged)

public:
    explicit TestHostView(QGraphicsScene *scene = nullptr, QWidget *parent = nullptr);

    // Zoom level z: 2^z * 256 / 360 pixels per degree.
    int zoom() const { return m_zoom; }
    void setZoom(int z);
    static double pixelsPerDegree(int z);

    Q_INVOKABLE void fitInView(const QRectF &rect);
    Q_INVOKABLE void fitInViewZ(const QRectF &rect, int zoom);
    Q_INVOKABLE void setEnabledPath(const QPainterPath &path);
    Q_INVOKABLE void uniteEnabledPath(const QPainterPath &path);
    Q_INVOKABLE QPainterPath enabledPath() const { return m_enabledPath; }

    // "fitInView", "fitInViewZ", "setEnabledPath", "uniteEnabledPath",
    // "enabledPath" in call order.
    QStringList calls;
    QRectF lastRect;

signals:
    void mouseReleased(int button, QPointF scenePos);
    void keyPressed(int key, int modifiers);
    void keyReleased(int key, int modifiers);
    void zoomChanged(int zoom);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void applyZoom();

    int m_zoom = 17;
    QPainterPath m_enabledPath;
};
