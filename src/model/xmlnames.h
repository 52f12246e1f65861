// Names of the elements and attributes of the network document.
//
// Each constant holds exactly the text after its "x_" prefix. The attribute
// names double as the keys of the variant-map form of the network objects.
// Some of the names are kept for compatibility and are used by no element.
#pragma once

#include "kavrela_export.h"

#include <QString>

namespace Kavrela {

// Element names
KAVRELA_EXPORT extern QString x_Cell;
// These are declarations only: each name also needs one definition in a source file of the
// library, or code that uses it will not link. XML names are case-sensitive, so this one and
// x_connection further down are not interchangeable.
KAVRELA_EXPORT extern QString x_Connection;
KAVRELA_EXPORT extern QString x_Connections;
// The capital W counts: "CrossWalk" and "CrossWalks" here, but "crosswalks" in the attribute and
// key group.
KAVRELA_EXPORT extern QString x_CrossWalk;
KAVRELA_EXPORT extern QString x_CrossWalks;
KAVRELA_EXPORT extern QString x_Detector;
KAVRELA_EXPORT extern QString x_Edge;
KAVRELA_EXPORT extern QString x_Edges;
KAVRELA_EXPORT extern QString x_Flow;
KAVRELA_EXPORT extern QString x_Granule;
KAVRELA_EXPORT extern QString x_Granules;
KAVRELA_EXPORT extern QString x_Item;
KAVRELA_EXPORT extern QString x_Lane;
KAVRELA_EXPORT extern QString x_Network;
KAVRELA_EXPORT extern QString x_Node;
KAVRELA_EXPORT extern QString x_Nodes;
KAVRELA_EXPORT extern QString x_Phases;
KAVRELA_EXPORT extern QString x_RemovedObjects;
KAVRELA_EXPORT extern QString x_Route;
KAVRELA_EXPORT extern QString x_Routes;
KAVRELA_EXPORT extern QString x_SignalGroup;
KAVRELA_EXPORT extern QString x_SignalGroups;
KAVRELA_EXPORT extern QString x_Split;

// Attribute and map-key names
KAVRELA_EXPORT extern QString x_all_edges;
// The strings are not const, so an assignment to one would change the name for all its users. They
// are also objects set up at run time: another file's static initialiser must not read them, as
// the order of initialisation between files is not fixed.
KAVRELA_EXPORT extern QString x_allowed;
KAVRELA_EXPORT extern QString x_auto_distance;
KAVRELA_EXPORT extern QString x_auto_shape;
KAVRELA_EXPORT extern QString x_auto_skeleton;
// PolygonObject::load() falls back to its default fill when this attribute is absent, and puts
// back a missing "#" before a leading digit.
KAVRELA_EXPORT extern QString x_background;
// Read by PolygonObject::load() in the same way as the background, with opaque black as the
// fallback.
KAVRELA_EXPORT extern QString x_border;
KAVRELA_EXPORT extern QString x_bound;
KAVRELA_EXPORT extern QString x_button1;
KAVRELA_EXPORT extern QString x_button2;
KAVRELA_EXPORT extern QString x_carriageway_skeleton;
KAVRELA_EXPORT extern QString x_connection;
KAVRELA_EXPORT extern QString x_connections;
KAVRELA_EXPORT extern QString x_cps;
// This spelling and x_vorlex_wi are two different names, "vorlexWI" and "vorlex_wi". A lookup with
// one does not find a value stored under the other, and the compiler cannot notice the mix-up.
KAVRELA_EXPORT extern QString x_vorlexWI;
KAVRELA_EXPORT extern QString x_vorlexWO;
KAVRELA_EXPORT extern QString x_vorlex_wi;
KAVRELA_EXPORT extern QString x_vorlex_wo;
KAVRELA_EXPORT extern QString x_crosswalks;
KAVRELA_EXPORT extern QString x_cw;
KAVRELA_EXPORT extern QString x_def_tlsr;
KAVRELA_EXPORT extern QString x_detectors;
KAVRELA_EXPORT extern QString x_direction;
KAVRELA_EXPORT extern QString x_direction_angle;
KAVRELA_EXPORT extern QString x_disallowed;
KAVRELA_EXPORT extern QString x_dist1;
KAVRELA_EXPORT extern QString x_dist2;
// Holds "dist", which is separate from "distance" and from the numbered "dist1" and "dist2".
KAVRELA_EXPORT extern QString x_dist;
KAVRELA_EXPORT extern QString x_distance;
KAVRELA_EXPORT extern QString x_edge;
KAVRELA_EXPORT extern QString x_edges;
KAVRELA_EXPORT extern QString x_end;
KAVRELA_EXPORT extern QString x_end_group;
KAVRELA_EXPORT extern QString x_end_lane;
KAVRELA_EXPORT extern QString x_end_node;
KAVRELA_EXPORT extern QString x_end_offset;
KAVRELA_EXPORT extern QString x_exclude_from_node_shape;
KAVRELA_EXPORT extern QString x_file;
KAVRELA_EXPORT extern QString x_first_point;
KAVRELA_EXPORT extern QString x_flow_part;
KAVRELA_EXPORT extern QString x_forward;
KAVRELA_EXPORT extern QString x_from;
KAVRELA_EXPORT extern QString x_full_data;
KAVRELA_EXPORT extern QString x_full_length;
KAVRELA_EXPORT extern QString x_full_skeleton;
KAVRELA_EXPORT extern QString x_give_way;
KAVRELA_EXPORT extern QString x_granule;
KAVRELA_EXPORT extern QString x_group;
// In a map of changes PointObject adds this key only if something else is in the map, so its
// presence there means that there is something to apply.
KAVRELA_EXPORT extern QString x_id;
KAVRELA_EXPORT extern QString x_is_stopline;
KAVRELA_EXPORT extern QString x_junc;
KAVRELA_EXPORT extern QString x_junction;
KAVRELA_EXPORT extern QString x_lane1;
KAVRELA_EXPORT extern QString x_lane2;
KAVRELA_EXPORT extern QString x_lane;
KAVRELA_EXPORT extern QString x_lanes;
KAVRELA_EXPORT extern QString x_lanes_angle;
KAVRELA_EXPORT extern QString x_lanes_offset;
KAVRELA_EXPORT extern QString x_lat;
KAVRELA_EXPORT extern QString x_length;
KAVRELA_EXPORT extern QString x_line1;
KAVRELA_EXPORT extern QString x_line2;
KAVRELA_EXPORT extern QString x_line;
KAVRELA_EXPORT extern QString x_link_dist;
KAVRELA_EXPORT extern QString x_lon;
KAVRELA_EXPORT extern QString x_max_deceleration;
KAVRELA_EXPORT extern QString x_max_present_time;
KAVRELA_EXPORT extern QString x_max_speed;
KAVRELA_EXPORT extern QString x_max_unconnected_time;
KAVRELA_EXPORT extern QString x_mid_vehicle_length;
KAVRELA_EXPORT extern QString x_name;
KAVRELA_EXPORT extern QString x_net1;
KAVRELA_EXPORT extern QString x_net2;
KAVRELA_EXPORT extern QString x_new_item_id;
KAVRELA_EXPORT extern QString x_node1;
KAVRELA_EXPORT extern QString x_node2;
KAVRELA_EXPORT extern QString x_node;
KAVRELA_EXPORT extern QString x_nodes;
KAVRELA_EXPORT extern QString x_num;
KAVRELA_EXPORT extern QString x_offset;
KAVRELA_EXPORT extern QString x_partial;
KAVRELA_EXPORT extern QString x_phase;
KAVRELA_EXPORT extern QString x_pos1;
KAVRELA_EXPORT extern QString x_pos2;
// One name, two text forms: PointObject writes the XML attribute as "x,y" with two decimals, for
// example "3.00,4.50", but stores the text from pointToWkt() under the same key of its variant
// map. A reader of one form cannot be used for the other.
KAVRELA_EXPORT extern QString x_pos;
KAVRELA_EXPORT extern QString x_prog;
KAVRELA_EXPORT extern QString x_proj_str;
// PointObject uses this as the map key for its dynamic properties taken together, themselves a
// nested variant map.
KAVRELA_EXPORT extern QString x_props;
KAVRELA_EXPORT extern QString x_radius;
KAVRELA_EXPORT extern QString x_reverse;
KAVRELA_EXPORT extern QString x_route;
// An absent attribute reaches GeoShape::fromGeoString() as an empty string in
// PolygonObject::load().
KAVRELA_EXPORT extern QString x_shape;
// Written without an underscore and in lower case, unlike the element name "SignalGroups".
KAVRELA_EXPORT extern QString x_signalgroups;
KAVRELA_EXPORT extern QString x_skeleton;
KAVRELA_EXPORT extern QString x_slope;
KAVRELA_EXPORT extern QString x_source;
KAVRELA_EXPORT extern QString x_split_lane_width;
KAVRELA_EXPORT extern QString x_start;
KAVRELA_EXPORT extern QString x_start_group;
KAVRELA_EXPORT extern QString x_start_lane;
KAVRELA_EXPORT extern QString x_start_node;
KAVRELA_EXPORT extern QString x_start_offset;
KAVRELA_EXPORT extern QString x_startline_offset;
KAVRELA_EXPORT extern QString x_stopline;
KAVRELA_EXPORT extern QString x_stopline_offset;
KAVRELA_EXPORT extern QString x_stoplines;
KAVRELA_EXPORT extern QString x_sweep;
KAVRELA_EXPORT extern QString x_sweep_angle;
KAVRELA_EXPORT extern QString x_taz;
KAVRELA_EXPORT extern QString x_tl;
KAVRELA_EXPORT extern QString x_tl_id;
KAVRELA_EXPORT extern QString x_to;
// Optional for PointObject: when the attribute is absent, the type is read as an empty string.
KAVRELA_EXPORT extern QString x_type;
KAVRELA_EXPORT extern QString x_valid;
KAVRELA_EXPORT extern QString x_value;
KAVRELA_EXPORT extern QString x_veh_type;
KAVRELA_EXPORT extern QString x_version;
// Not a short form that can stand in for x_veh_type: the texts are "vtype" and "veh_type".
KAVRELA_EXPORT extern QString x_vtype;
KAVRELA_EXPORT extern QString x_weight;
KAVRELA_EXPORT extern QString x_width;

} // namespace Kavrela
