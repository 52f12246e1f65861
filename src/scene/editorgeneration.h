// Generation header of the current editor library (qt5qkavrelga).
//
// Both editor libraries build the sources of the common/ folders
// (scene/common, editor/common, dialogs/common; each lists them in its
// sources.cmake), as both model libraries build geometry/common,
// model/common and sumo/common. What differs between the generations is
// decided here and in the legacy editor's legacy/scene/editorgeneration.h:
// - KAV_EDITOR_BEGIN and KAV_EDITOR_END open and close the namespace of the
//   shared names (Kavrelga here, the global namespace in the legacy editor);
//   a shared class that stays in the global namespace in both generations
//   (SignalGroupContenta) names the shared types KAV_EDITOR_NAMESPACE::X;
// - KAV_EDITOR_EXPORT exports them from the library;
// - KAV_EDITOR_LEGACY is 0 here and 1 in the legacy editor, for the few
//   declarations that only one generation has (#if KAV_EDITOR_LEGACY);
// - inside the namespace the shared text names the model classes without
//   qualification (NetObject, Node, GeoPolyline, ...) and the two networks
//   by their roles: ModelNetwork (Kavrela::Network here, Kavrel there) and
//   SceneNetwork (Networkg here, Kavrelg there);
// - the legacy generation names some shared dialogs differently
//   (IntensityDlga there is IntensityDlg); KAV_EDITOR_NAME(x) gives such a
//   name as text.
//
// Shared sources. Every shared source includes the generation's sources
// header first (#include KAV_EDITOR_GENERATION_HEADER: editorgeneration_p.h
// here, legacy/scene/editorgeneration_p.h there, set by kav_editor_generation
// in src/CMakeLists.txt) and includes nothing of one generation itself: the
// sources header brings the model, scene-network, controller and dialog
// classes, and defines the hooks where the generations' code differs (scene
// and plane conversions, snapshot reading, walking-area items, the export
// dialog, resource names). A member whose code differs keeps one definition
// that calls a hook, not two copies. Shared headers include each other by
// their flat name within a folder and as "scene/common/x.h" across folders.
// The scene networks and the controllers' private parts declare the members
// that shared definitions reach once, in fragments included in both class
// bodies (scene/common/scenenetworkmembers.h, editor/common/
// neteditprivatemembers_p.h); the scene networks' private parts name them alike.
//
// Shared headers. A shared header includes this header itself unless a
// generation header came first: the current library's headers keep their
// flat names and can be included on their own, while the legacy library's
// headers (legacy/scene, legacy/editor, legacy/dialogs) include their
// generation header before the shared header they stand for. One
// translation unit sees the shared declarations of one generation; the
// scene-network and controller headers of both generations (networkg.h,
// netedit.h, legacy/scene/kavrelg.h, legacy/editor/netedit.h) can be
// included together. The probe in legacy/probe compiles the shared sources
// in the legacy generation.
#pragma once

// The shared declarations of one generation per unit: a shared header seen
// once is not read again, so the other generation's would be missing.
#if defined(KAV_EDITOR_LEGACY) && KAV_EDITOR_LEGACY
#error "the legacy editor generation is already in this unit: its shared editor headers and the current editor's (layer.h, genericgraphicsitem.h, ...) cannot be included together"
#endif

#include "kavrelga_export.h"

#define KAV_EDITOR_EXPORT KAVRELGA_EXPORT
#define KAV_EDITOR_BEGIN namespace Kavrelga {
#define KAV_EDITOR_END }
#define KAV_EDITOR_NAMESPACE Kavrelga
#define KAV_EDITOR_LEGACY 0

namespace Kavrela {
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
class GeoUtil;
class Granule;
class Lane;
class NetObject;
class Network;
class Node;
class PolygonObject;
class PtStop;
class Route;
class SignalGroup;
class Stopline;
class WalkingArea;
} // namespace Kavrela

namespace Kavrelga {

using Kavrela::CompositeDetector;
using Kavrela::Connection;
using Kavrela::CrossWalk;
using Kavrela::CustomObject;
using Kavrela::Detector;
using Kavrela::DetectorGroup;
using Kavrela::Edge;
using Kavrela::EmergencyDetector;
using Kavrela::GeoPolyline;
using Kavrela::GeoShape;
using Kavrela::Granule;
using Kavrela::Lane;
using Kavrela::NetObject;
using Kavrela::Node;
using Kavrela::PolygonObject;
using Kavrela::PtStop;
using Kavrela::Route;
using Kavrela::SignalGroup;
using Kavrela::Stopline;
using Kavrela::WalkingArea;

class Networkg;
using ModelNetwork = Kavrela::Network;
using SceneNetwork = Networkg;

} // namespace Kavrelga

// The model headers that shared declarations need whole: the network, the
// walking area (its items) and the node (its types).
#define KAV_EDITOR_NETWORK_HEADER "model/network.h"
#define KAV_EDITOR_WALKINGAREA_HEADER "road/walkingarea.h"
#define KAV_EDITOR_NODE_HEADER "road/node.h"

// The name of a shared class as a string literal (the legacy generation
// renames some of them).
#define KAV_EDITOR_NAME(name) KAV_EDITOR_NAME_TEXT(name)
#define KAV_EDITOR_NAME_TEXT(name) #name
