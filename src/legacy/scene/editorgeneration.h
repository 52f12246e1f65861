// Generation header of the legacy editor library (qt5qkavrelg): the sources
// of the common/ folders that it shares with the current editor declare
// their names in the global namespace and export them from this library; the
// model they bind to is the legacy model (qt5qkavrel). See
// scene/editorgeneration.h for the whole mechanism.
//
// The legacy editor's headers include this header before the shared header
// they stand for (legacy/scene/layer.h includes scene/common/layer.h), and
// include each other with their folder, as the legacy model's do.
#pragma once

// One generation per unit (see scene/editorgeneration.h).
#if defined(KAV_EDITOR_LEGACY) && !KAV_EDITOR_LEGACY
#error "the current editor generation is already in this unit: its shared editor headers and the legacy editor's (legacy/scene/layer.h, ...) cannot be included together"
#endif

#include "kavrelg_export.h"

#define KAV_EDITOR_EXPORT KAVRELG_EXPORT
#define KAV_EDITOR_BEGIN
#define KAV_EDITOR_END
#define KAV_EDITOR_NAMESPACE
#define KAV_EDITOR_LEGACY 1

class CompositeDetector;
class Connection;
class CrossWalk;
class CustomObject;
class Detector;
class DetectorGroup;
class Edge;
class EmergencyDetector;
class GeoPolyline;
class GeoShape;
class Granule;
class Kavrel;
class Kavrelg;
class Lane;
class NetObject;
class Node;
class PolygonObject;
class PriorityDetector;
class PtStop;
class Route;
class SignalGroup;
class Stopline;
class WalkingArea;

using ModelNetwork = Kavrel;
using SceneNetwork = Kavrelg;

// The legacy generation names the shared dialogs without the current
// generation's trailing "a".
#define IntensityDlga IntensityDlg
#define SignalGroupContenta SignalGroupContent

// The model headers that shared declarations need whole: the network, the
// walking area (its items) and the node (its types).
#define KAV_EDITOR_NETWORK_HEADER "legacy/model/kavrel.h"
#define KAV_EDITOR_WALKINGAREA_HEADER "legacy/road/walkingarea.h"
#define KAV_EDITOR_NODE_HEADER "legacy/road/node.h"

// The name of a shared class as a string literal (the legacy generation
// renames some of them).
#define KAV_EDITOR_NAME(name) KAV_EDITOR_NAME_TEXT(name)
#define KAV_EDITOR_NAME_TEXT(name) #name
