// The property editor's vocabulary that both controllers share: property,
// type and value names shown under another text.

#include KAV_EDITOR_GENERATION_HEADER
#include "neteditcommon_p.h"

#include "propertyeditor/objecteditortree.h"

#include <QCoreApplication>

// Pairs of C strings hold a name as the code spells it and the English text to show for it, and
// one function hands them to a property editor tree. QT_TRANSLATE_NOOP leaves the literal as it is
// and marks it for Qt's lupdate, so the table stays constant data and the translation waits until
// the function runs. Property, type and value names share one flat table in which no name appears
// twice. Case counts: "Geometries" and "geometries" are separate rows with their own texts.
KAV_EDITOR_BEGIN

namespace {

// Name, text shown (translated in the controller's context).
const char *const commonNames[][2] = {
    {"walkingareas", QT_TRANSLATE_NOOP("NetEditPrivate", "walking areas")},
    {"fullLength", QT_TRANSLATE_NOOP("NetEditPrivate", "full length")},
    {"autoSkeleton", QT_TRANSLATE_NOOP("NetEditPrivate", "auto skeleton")},
    {"pos", QT_TRANSLATE_NOOP("NetEditPrivate", "position")},
    {"autoDistance", QT_TRANSLATE_NOOP("NetEditPrivate", "auto distance")},
    {"signalGroupName", QT_TRANSLATE_NOOP("NetEditPrivate", "signal group name")},
    {"QString", QT_TRANSLATE_NOOP("NetEditPrivate", "string")},
    {"QStringList", QT_TRANSLATE_NOOP("NetEditPrivate", "list of strings")},
    {"qreal", QT_TRANSLATE_NOOP("NetEditPrivate", "floating")},
    {"bool", QT_TRANSLATE_NOOP("NetEditPrivate", "boolean")},
    {"int", QT_TRANSLATE_NOOP("NetEditPrivate", "integer")},
    {"QPointF", QT_TRANSLATE_NOOP("NetEditPrivate", "point")},
    {"vcIgnoring", QT_TRANSLATE_NOOP("NetEditPrivate", "no one")},
    {"vcPrivate", QT_TRANSLATE_NOOP("NetEditPrivate", "private")},
    {"vcEmergency", QT_TRANSLATE_NOOP("NetEditPrivate", "emergency")},
    {"vcPassenger", QT_TRANSLATE_NOOP("NetEditPrivate", "passenger")},
    {"vcBus", QT_TRANSLATE_NOOP("NetEditPrivate", "bus")},
    {"vcTruck", QT_TRANSLATE_NOOP("NetEditPrivate", "truck")},
    {"vcTram", QT_TRANSLATE_NOOP("NetEditPrivate", "tram")},
    {"vcTrolleybus", QT_TRANSLATE_NOOP("NetEditPrivate", "trolleybus")},
    {"vcMotorcycle", QT_TRANSLATE_NOOP("NetEditPrivate", "motorcycle")},
    {"vcBicycle", QT_TRANSLATE_NOOP("NetEditPrivate", "bicycle")},
    {"vcPedestrian", QT_TRANSLATE_NOOP("NetEditPrivate", "pedestrian")},
    {"vcAll", QT_TRANSLATE_NOOP("NetEditPrivate", "all")},
    {"allowedVehicles", QT_TRANSLATE_NOOP("NetEditPrivate", "allowed vehicles")},
    {"midVehicleLength", QT_TRANSLATE_NOOP("NetEditPrivate", "middle vehicle length")},
    {"maxDeceleration", QT_TRANSLATE_NOOP("NetEditPrivate", "max deceleration")},
    {"detectorgroups", QT_TRANSLATE_NOOP("NetEditPrivate", "groups of detector")},
    {"compositedetectors", QT_TRANSLATE_NOOP("NetEditPrivate", "composite detectors")},
    {"emergencydetectors", QT_TRANSLATE_NOOP("NetEditPrivate", "emergency detectors")},
    {"marking", QT_TRANSLATE_NOOP("NetEditPrivate", "marking lines")},
    {"autoShape", QT_TRANSLATE_NOOP("NetEditPrivate", "auto shape")},
    {"extended", QT_TRANSLATE_NOOP("NetEditPrivate", "user data")},
    {"QVariantList", QT_TRANSLATE_NOOP("NetEditPrivate", "List")},
    {"Geometries", QT_TRANSLATE_NOOP("NetEditPrivate", "Geometry objects")},
    {"geometries", QT_TRANSLATE_NOOP("NetEditPrivate", "geometry objects")},
    {"QColor", QT_TRANSLATE_NOOP("NetEditPrivate", "color")},
    {"lanesOffset", QT_TRANSLATE_NOOP("NetEditPrivate", "lanes offset")},
    {"tlId", QT_TRANSLATE_NOOP("NetEditPrivate", "Number in RC")},
    {"giveWay", QT_TRANSLATE_NOOP("NetEditPrivate", "give way")},
    {"ptstops", QT_TRANSLATE_NOOP("NetEditPrivate", "Stops of PT")},
    {"signalGroupTlId", QT_TRANSLATE_NOOP("NetEditPrivate", "Signal group number in RC")},
    {"signalGroupsTlId", QT_TRANSLATE_NOOP("NetEditPrivate", "Signal group numbers in RC")},
    {"lanesAngle", QT_TRANSLATE_NOOP("NetEditPrivate", "Angle between lanes")},
    {"signalGroupsName", QT_TRANSLATE_NOOP("NetEditPrivate", "Signal group name")},
    {"signalGroupsNames", QT_TRANSLATE_NOOP("NetEditPrivate", "Signal group names")},
    {"startOffset", QT_TRANSLATE_NOOP("NetEditPrivate", "Starting offset")},
    {"endOffset", QT_TRANSLATE_NOOP("NetEditPrivate", "Ending offset")},
    {"tl", QT_TRANSLATE_NOOP("NetEditPrivate", "number of rc")},
    {"prog", QT_TRANSLATE_NOOP("NetEditPrivate", "program")},
    {"max_present_time", QT_TRANSLATE_NOOP("NetEditPrivate", "max. present time")},
    {"max_unconnected_time", QT_TRANSLATE_NOOP("NetEditPrivate", "max. unconnected time")},
    {"vorlexWI", QT_TRANSLATE_NOOP("NetEditPrivate", "input direction for VORLEX")},
    {"vorlexWO", QT_TRANSLATE_NOOP("NetEditPrivate", "output direction for VORLEX")},
    {"directionAngle", QT_TRANSLATE_NOOP("NetEditPrivate", "direction angle")},
    {"sweepAngle", QT_TRANSLATE_NOOP("NetEditPrivate", "sweep angle")},
    {"button1", QT_TRANSLATE_NOOP("NetEditPrivate", "button 1")},
    {"button2", QT_TRANSLATE_NOOP("NetEditPrivate", "button 2")},
    {"excludeFromNodeShape", QT_TRANSLATE_NOOP("NetEditPrivate", "exclude from node shape")},
};

} // namespace

// Registers the rows with the given editor in table order. The editor is used without a null
// check, so it must exist. The texts are looked up during the call: translators have to be
// installed before it, and strings already handed over keep their language when another translator
// is installed later. A text without a translation comes through as the English source, so "tlId"
// is then given as "Number in RC".
void addCommonNameDecorators(ObjectEditorTree *editor)
{
    // A new row needs its name in Latin-1, as fromLatin1 reads it, and its text inside
    // QT_TRANSLATE_NOOP with the context "NetEditPrivate". That context must equal the one passed
    // to translate below, or the lookup searches a context that does not hold the text and falls
    // back to English. For the row "pos", row[0] is passed unchanged while row[1], "position", is
    // translated first. The loop takes its count from the array, so adding a row needs no other
    // change here.
    for (const auto &row : commonNames)
        editor->addNameDecorator(QString::fromLatin1(row[0]),
                                 QCoreApplication::translate("NetEditPrivate", row[1]));
}

KAV_EDITOR_END
