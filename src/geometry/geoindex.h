// Spatial index of network objects: an R-tree of bounding boxes followed by
// an exact geometric test on each candidate.
#pragma once

#include "kavrela_export.h"

#include <QList>
#include <QRectF>
#include <QtGlobal>

namespace Kavrela {

class GeoPolyline;
class GeoShape;
class NetObject;
struct GeoIndexTree;

// Each object is filed under a key box taken from its geometry when it is
// added: the bounding rectangle of its shape, else of its skeleton, else the
// 1 x 1 square centred on its position. An object with a NaN position and no
// geometry is not filed. The index does not own the objects and does not
// follow their changes: a query tests each candidate with the geometry it has
// at query time, but finds it only through the box it was filed under.
// Results come in the order the tree returns them.
class KAVRELA_EXPORT GeoIndex
{
public:
    GeoIndex();
    ~GeoIndex();

    // Files the object under its key box; a null pointer is ignored.
    void addObject(NetObject *obj);

    // Objects in or touching the rectangle (a rectangle of negative size
    // stands for its normalised form).
    QList<NetObject *> items(const QRectF &rect) const;
    // Objects meeting the polyline.
    QList<NetObject *> items(const GeoPolyline &line) const;
    // Objects meeting the polygon.
    QList<NetObject *> items(const GeoShape &shape) const;

private:
    Q_DISABLE_COPY(GeoIndex)

    GeoIndexTree *m_tree;
};

} // namespace Kavrela
