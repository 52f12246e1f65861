// Polyline value type of the model: an ordered list of points with a cached
// bounding rectangle and metric queries.
#pragma once

#include "kavrela_export.h"

#include <QLineF>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

namespace Kavrela {

// Declares a polyline that owns a private block with its points and cached bounding box, so each
// object can be changed independently of its copies. Edits made through the mutators keep the box
// current or mark it stale, and boundingRect() settles it when asked. Writing through the raw
// pointers bypasses this bookkeeping. Metric queries, construction and text conversion are offered
// on top of the same list of points.
class GeoShape;
class GeoUtil;
struct GeoPolylinePrivate;

class KAVRELA_EXPORT GeoPolyline
{
public:
    GeoPolyline();
    GeoPolyline(const GeoPolyline &other);
    // Not explicit, so a point vector converts silently wherever a GeoPolyline is expected; the
    // same holds for a QLineF.
    GeoPolyline(const QVector<QPointF> &points);
    GeoPolyline(const QLineF &line);
    ~GeoPolyline();
    // Returns nothing, so assignments cannot be chained.
    void operator=(const GeoPolyline &other);

    // Access
    int count() const;
    int size() const { return count(); }
    bool isEmpty() const;
    // The index is not checked beyond what QVector::at() does: it must lie in 0 .. count() - 1.
    // Likewise, constFirst() and constLast() need a non-empty line.
    const QPointF &at(int i) const;
    const QPointF &constFirst() const;
    const QPointF &constLast() const;
    // Refers to the live storage: later edits show through it, and it must not outlive the
    // polyline.
    const QVector<QPointF> &points() const;
    // Raw pointers over the points. Whoever writes through them must call
    // updateBound() afterwards.
    QPointF *begin() const;
    // Both pointers become invalid once the list is resized or reallocated, so fetch them again
    // after adding or removing points.
    QPointF *end() const;
    // Gives the first match, or -1 when there is none.
    int indexOf(const QPointF &p) const;
    // With fewer than two points this and lastLine() return the zero line (0,0)-(0,0), so test
    // count() if that could pass for a real segment.
    QLineF firstLine() const;
    QLineF lastLine() const;
    // An empty line gives a zero rectangle at the origin, which is not distinguishable from a
    // single point lying there.
    QRectF boundingRect() const;
    void updateBound();
    // Summed anew over all segments on each call, so keep the result when using it in a loop; it
    // is 0 for fewer than two points.
    double length() const;

    // Mutation
    void append(const QPointF &p);
    void prepend(const QPointF &p);
    void insert(int i, const QPointF &p);
    void remove(int i);
    // An index out of range is ignored, unlike in at(), and so is a point equal to the present
    // one.
    void setPoint(int i, const QPointF &p);
    void clear();
    void translate(const QPointF &v);
    void offset(const QPointF &v);
    void invert();
    GeoPolyline inverted() const;
    // Appends the other line's points, merging the joint when the ends nearly touch; an empty
    // operand changes nothing.
    GeoPolyline &operator+=(const GeoPolyline &other);
    GeoPolyline &join(const GeoPolyline &other);
    bool operator==(const GeoPolyline &other) const;
    // Defined as the negation of ==, so it shares that operator's tolerance.
    bool operator!=(const GeoPolyline &other) const { return !(*this == other); }

    // Metric queries
    QLineF lineAtDistance(double d, bool forward = true, QPointF *point = nullptr) const;
    QLineF lineAtPoint(const QPointF &p, double tolerance) const;
    QPointF pointOn(const QPointF &p, double *distance = nullptr, bool forward = true,
                    double *offset = nullptr, bool *onSegment = nullptr) const;
    QPointF pointOn1(const QPointF &p, int *index = nullptr) const;
    QList<double> pointToDistance(const QPointF &p, double maxOffset) const;
    QList<double> pointToDistance2(const QPointF &p, double maxOffset, bool bounded) const;
    GeoPolyline part(double d1, double d2, bool forward = true) const;
    GeoPolyline part(const QPointF &p1, const QPointF &p2, bool forward = true) const;
    void trim(double d1, double d2);
    QLineF bisectAtNode(int i);

    // Construction algorithms
    GeoPolyline parallel(double d, bool forward = true) const;
    GeoShape stroke(double w) const;
    GeoPolyline &aestheticJoin(const GeoPolyline &other);
    void arcTo(double cx, double cy, double rx, double ry, double startAngle, double sweep);
    void cubicTo(const QPointF &c1, const QPointF &c2, const QPointF &end);
    bool intersecs(const GeoPolyline &other, bool *side = nullptr) const;
    QPointF intersection(const GeoPolyline &other, bool *side) const;
    QVector<QPointF> intersection(const GeoPolyline &other) const;
    QVector<QPointF> intersection(const QLineF &line) const;
    QVector<QPointF> intersection(const QPointF &centre, double r) const;
    QVector<QPointF> intersection2(const QPointF &centre, double r,
                                   QVector<double> *distances) const;
    GeoPolyline simplified(double tolerance) const;
    GeoPolyline trimmed(const GeoShape &shape) const;

    // Text forms
    QString toString(bool z = false) const;
    QString toString2(int precision, bool z = false) const;
    static GeoPolyline fromString(const QString &text);
    static GeoPolyline fromGeoString(const QString &text, GeoUtil *util);
    QString toWKT() const;
    QString toWKT2(int precision) const;
    static GeoPolyline fromWKT(const QString &text);
    QString toGeoJson() const;
    QString toKmlPlacemark(const QString &name, double arrowSize = 0) const;
    QString toKmlPlacemark2(int precision, const QString &name, double arrowSize = 0) const;

private:
    void recalcBound() const;
    void extendBound(const QPointF &p);

    // Owned: allocated by every constructor, deleted by the destructor and never shared between
    // two objects.
    GeoPolylinePrivate *d;
};

} // namespace Kavrela

// Lets the type travel in a QVariant, which requires the public default constructor, copy
// constructor and destructor. The macro must stay outside the namespace.
Q_DECLARE_METATYPE(Kavrela::GeoPolyline)
