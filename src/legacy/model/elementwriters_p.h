// The element writers shared with the current generation, in this library's
// (global) namespace, and the legacy text of a geographic point.
#pragma once

#include "legacy/geometry/generation.h"
#include "model/common/elementwriters.h"

#include <QPointF>
#include <QString>

class NetObject;
class QObject;
class QXmlStreamWriter;

// "x,y" with eight decimals each (degrees keep their centimetres).
QString legacyPointText(const QPointF &p);

// The dynamic-property and base-part callbacks of a legacy object.
ElementParts legacyElementParts(NetObject *object, QXmlStreamWriter &writer, bool full);

// The network object with the id among the descendants of root, depth first;
// null when none.
NetObject *findDescendant(QObject *root, int id);

// Equal within a relative 1e-12 (so 0 equals only 0).
bool fuzzyEqual(double a, double b);
bool fuzzyEqual(const QPointF &a, const QPointF &b);
