// Element writers of the control, detection and stop classes and of free
// polygons, and the granule's dependency query, the same in both model
// generations; included through the generation's own headers. Each writer takes the values of one object and
// two callbacks of the object: its name, id and dynamic properties, and its
// base part (custom-object children and text).
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class QObject;
class QXmlStreamWriter;

KAV_GENERATION_BEGIN

struct ElementParts
{
    std::function<void()> dynamicProperties;
    std::function<void()> base;
    // The object whose element is written (named when a value is refused).
    const QObject *object = nullptr;
    // Whether the generation's readers read the worked-out "shape" and "pos"
    // of detectors, detector groups, stops and granules (full data), so that
    // the writer refuses numbers there that they would refuse.
    bool readsWorkedOutGeometry = true;
    // Whether the generation's readers refuse a point list (a polygon's
    // "shape") with a number they cannot take; the current ones leave such
    // a list out with a warning.
    bool refusesPointLists = false;
};

// "Detector": "length" when not 5 or with full data, "dist", with full data
// "shape" and "pos" (texts given by the caller), "tl_id" when not negative.
struct DetectorElement
{
    double length = 5.0;
    double distance = 0;
    int tlId = -1;
    QString shape;
    QString pos;
};
KAV_GENERATION_EXPORT void writeDetectorElement(QXmlStreamWriter &writer, const ElementParts &parts,
                                                const DetectorElement &element, bool fullData);

// "DetectorGroup": "allowed" when not every class or with full data, then the
// dynamic properties, "pos" with full data, one "Detector" text element per
// member id.
struct DetectorGroupElement
{
    int allowed = 0;
    int allClasses = 0;
    QString pos;
    QList<int> detectorIds;
};
KAV_GENERATION_EXPORT void writeDetectorGroupElement(QXmlStreamWriter &writer,
                                                     const ElementParts &parts,
                                                     const DetectorGroupElement &element,
                                                     bool fullData);

// Controller attributes of the detectors that feed a signal controller:
// "tl", "phase", "prog" and, with vorlex, "vorlexWI" and "vorlexWO", each
// when greater than 0, then "max_present_time" and "max_unconnected_time".
struct ControllerNumbers
{
    int tl = 0;
    int phase = 0;
    int prog = 0;
    int vorlexWI = 0;
    int vorlexWO = 0;
    int maxPresentTime = 180;
    int maxUnconnectedTime = 30;
    bool vorlex = true;
};
KAV_GENERATION_EXPORT void writeControllerNumbers(QXmlStreamWriter &writer,
                                                  const ControllerNumbers &numbers);

// "EmergencyDetector": "pos", "radius", "direction_angle", "sweep_angle",
// then the controller numbers.
struct EmergencyDetectorElement
{
    QString pos;
    double radius = 0;
    double directionAngle = 0;
    double sweepAngle = 0;
    ControllerNumbers numbers;
};
KAV_GENERATION_EXPORT void writeEmergencyDetectorElement(QXmlStreamWriter &writer,
                                                         const ElementParts &parts,
                                                         const EmergencyDetectorElement &element,
                                                         bool fullData);

// "PtStop": "dist", "length" when not 10 or with full data, "width" when not
// 2 or with full data, with full data "shape" and "pos", "allowed" always.
struct PtStopElement
{
    double distance = 0;
    double length = 10;
    double width = 2;
    int allowed = 0;
    QString shape;
    QString pos;
};
KAV_GENERATION_EXPORT void writePtStopElement(QXmlStreamWriter &writer, const ElementParts &parts,
                                              const PtStopElement &element, bool fullData);

// "Granule": "tl_id" when not negative, "pos" with full data, the signal
// groups (written by the callback), one "Node" text element per member id.
struct GranuleElement
{
    int tlId = -1;
    QString pos;
    std::function<void()> signalGroups;
    QList<int> nodeIds;
};
KAV_GENERATION_EXPORT void writeGranuleElement(QXmlStreamWriter &writer, const ElementParts &parts,
                                               const GranuleElement &element, bool fullData);

// "SignalGroup": "tl_id" when not negative, "connections" and "crosswalks"
// (ids joined by blanks) when there are any, "mid_vehicle_length" when not 8
// and "max_deceleration" when not 4.
struct SignalGroupElement
{
    int tlId = -1;
    QList<int> connectionIds;
    QList<int> crosswalkIds;
    bool hasCrosswalks = false;
    double midVehicleLength = 8.0;
    double maxDeceleration = 4.0;
};
KAV_GENERATION_EXPORT void writeSignalGroupElement(QXmlStreamWriter &writer,
                                                   const ElementParts &parts,
                                                   const SignalGroupElement &element,
                                                   bool fullData);

// "PolygonObject": "shape" when not empty, "background", "border".
struct PolygonElement
{
    QString shape;
    QString background;
    QString border;
};
KAV_GENERATION_EXPORT void writePolygonElement(QXmlStreamWriter &writer, const ElementParts &parts,
                                               const PolygonElement &element, bool fullData);

// The top-level objects a granule needs besides itself: its nodes and what
// its signal groups need.
template <class Object, class NodeClass, class GroupClass>
QSet<Object *> granuleNeeds(const QList<NodeClass *> &nodes, const QList<GroupClass *> &groups)
{
    QSet<Object *> needed;
    for (NodeClass *node : nodes)
        needed.insert(node);
    for (GroupClass *group : groups)
        needed.unite(group->neededToplevelObjects());
    return needed;
}

KAV_GENERATION_END
