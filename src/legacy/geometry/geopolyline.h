// Legacy polyline value: points with the flat flag. Geometric members compute
// in the plane and answer in the value's own form.
#pragma once

#include "geopoints.h"

#include <QLineF>
#include <QList>

class GeoShape;

// Points passed in and given back are in the value's own form, while distances, offsets, widths
// and radii are in plane units. Another polyline or shape should be passed in the same form, as
// not every member converts it.
class KAVREL_EXPORT GeoPolyline : public GeoPoints
{
public:
    explicit GeoPolyline(bool flat = false) : GeoPoints(flat) {}
    GeoPolyline(const QVector<QPointF> &points, bool flat = false) : GeoPoints(points, flat) {}
    // The outline's points, in its form.
    explicit GeoPolyline(const GeoPoints &points) : GeoPoints(points) {}

    // Flag and conversions
    GeoPolyline flatted() const;
    GeoPolyline geo() const;
    void makeGeo();

    GeoPolyline &operator+=(const GeoPolyline &other);
    // Changes this polyline even where the lines cross: the result then is what the crossing
    // leaves, not both lines in full.
    GeoPolyline &join(const GeoPolyline &other);
    GeoPolyline &aestheticJoin(const GeoPolyline &other);
    // A polyline of fewer than 2 points gives an empty one.
    GeoPolyline parallel(double d, bool forward = true) const;
    // A closed ring around the line, w wide in all; empty for w = 0 or fewer than 2 points.
    GeoShape stroke(double w) const;
    GeoPolyline inverted() const;
    void invert();
    double length() const;

    // Metric queries
    QLineF lineAtPoint(const QPointF &p) const;
    QLineF lineAtDistance(double d, bool forward = true, QPointF *point = nullptr) const;
    QLineF bisectAtNode(int i) const;
    void trim(double d1, double d2);
    // The optional results stay unwritten when there are fewer than 2 points.
    QPointF pointOn(const QPointF &p, double *distance = nullptr, bool forward = true,
                    double *offset = nullptr, bool *onSegment = nullptr) const;
    QPointF pointOn1(const QPointF &p, int *index = nullptr) const;
    QList<double> pointToDistance(const QPointF &p, double maxOffset) const;
    // forward chooses the end from which distances along the line are counted.
    GeoPolyline part(const QPointF &p1, const QPointF &p2, bool forward = true) const;
    GeoPolyline part(double d1, double d2, bool forward = true) const;
    bool intersecs(const GeoPolyline &other, bool *side = nullptr) const;
    QVector<QPointF> intersection(const GeoPolyline &other) const;
    QVector<QPointF> intersection(const QLineF &line) const;
    GeoPolyline trimmed(const GeoShape &shape) const;

    // Curves appended in the plane
    void arcTo(double cx, double cy, double rx, double ry, double startAngle, double sweep);
    void cubicTo(const QPointF &c1, const QPointF &c2, const QPointF &end);

    // A null line when there are fewer than 2 points.
    QLineF firstLine() const;
    QLineF lastLine() const;

    // Text forms (the stored coordinates, 8 decimals)
    QString toWKT() const;
    QString toKmlPlacemark(const QString &name, double arrow = 0) const;
    // Both readers give geographic values; an empty one may mean unreadable text.
    static GeoPolyline fromString(const QString &text);
    static GeoPolyline fromWKT(const QString &text);

private:
    // Must run before the plane steps of both joins, which rely on its having settled the short
    // cases.
    bool joinTrivially(const GeoPolyline &other);
};
