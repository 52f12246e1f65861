// The layout both legacy geometry values share: a point vector and a flat
// flag (true: plane metres of the process-wide projection; false: geographic
// degrees, x = longitude, y = latitude).
#pragma once

#include "generation.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class KAVREL_EXPORT GeoPoints
{
public:
    explicit GeoPoints(bool flat = false) : m_flat(flat) {}
    GeoPoints(const QVector<QPointF> &points, bool flat) : m_points(points), m_flat(flat) {}

    bool isFlat() const { return m_flat; }
    const QVector<QPointF> &points() const { return m_points; }
    int count() const { return m_points.size(); }
    int size() const { return m_points.size(); }
    bool isEmpty() const { return m_points.isEmpty(); }
    const QPointF &at(int i) const { return m_points.at(i); }
    const QPointF &constFirst() const { return m_points.constFirst(); }
    const QPointF &constLast() const { return m_points.constLast(); }
    QVector<QPointF>::const_iterator begin() const { return m_points.constBegin(); }
    QVector<QPointF>::const_iterator end() const { return m_points.constEnd(); }

    void append(const QPointF &p) { m_points.append(p); }
    void prepend(const QPointF &p) { m_points.prepend(p); }
    void insert(int i, const QPointF &p) { m_points.insert(i, p); }
    void remove(int i) { m_points.remove(i); }
    void setPoint(int i, const QPointF &p) { m_points[i] = p; }
    void clear() { m_points.clear(); }
    // Gives back the room the points were grown with (for values kept long).
    void squeeze() { m_points.squeeze(); }

    // The smallest rectangle around the stored points; null when empty.
    QRectF boundingRect() const;
    // x,y pairs with 8 decimals separated by one blank; with z each pair is
    // followed by ",0".
    QString toString(bool z = false) const;
    // Whether every stored coordinate is a finite number (what the readers
    // accept); geometry worked out beyond the projection's reach is not.
    bool isFinite() const;
    // Geographic to plane in place, from the last point to the first; a flat
    // value is left alone.
    void makeFlat();
    // The stored points converted to the plane first to last, whatever the
    // flag says (fewer than 2 points come back as they are): what geoToXY
    // gives for them. A conversion is kept beside the points, and shared
    // with the copies made after it, until the points or the plane change.
    QVector<QPointF> planePoints() const;
    // Point i in the plane, as geoToXY(at(i)) gives it; from the kept
    // conversion when there is one.
    QPointF planeAt(int i) const;
    // The line from point i to point j in the plane, as geoToXY of that line
    // gives it.
    QLineF planeLine(int i, int j) const;

protected:
    // The plane form of a geographic value: its points when it is flat.
    QVector<QPointF> plane() const { return m_flat ? m_points : planePoints(); }

    QVector<QPointF> m_points;
    bool m_flat;

private:
    bool planeKept() const;

    struct PlaneCopy;
    // Holds a copy of the points it was converted from: while it does, the
    // points cannot change in place, and equal data means the same points.
    mutable QSharedPointer<PlaneCopy> m_plane;
};
