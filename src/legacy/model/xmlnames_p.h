// Names of the elements and attributes of the version 0.9 network document,
// one constant x_<name> holding exactly <name> each. Private to the library.
#pragma once

#include <QString>

// The one list behind both the declarations below and the definitions, so a name added here
// reaches both. Applying it to a macro calls that macro once per entry: lane1 gives x_lane1. Case
// counts, so Connections and connections are separate constants, and the x_ prefix lets C++
// keywords such as true and false stand in the list. Entering a name twice would define its
// constant twice and not compile.
#define KAVREL_XML_NAMES(X)                                                                        \
    X(Connection) X(Connections) X(CrossWalk) X(CrossWalks) X(Detector) X(Edge) X(Edges) X(Flow)   \
    X(Granule) X(Granules) X(Item) X(Lane) X(Network) X(Node) X(Nodes) X(Phases)                  \
    X(RemovedObjects) X(Route) X(Routes) X(SignalGroup) X(SignalGroups) X(Split) X(allowed)        \
    X(auto_skeleton) X(background) X(border) X(button1) X(button2) X(connections) X(cps)           \
    X(vorlexWI) X(vorlexWO) X(crosswalks) X(cw) X(direction_angle) X(disallowed) X(dist1)          \
    X(dist2) X(dist) X(edges) X(edges_dir) X(end) X(end_offset) X(exclude_from_node_shape)         \
    X(false) X(file) X(first_point) X(forward) X(from) X(give_way) X(id)                           \
    X(ignore_conn_in_turnaround) X(junc) X(lane1) X(lane2) X(lane) X(lanes) X(lanes_offset) X(lat) \
    X(length) X(lon) X(max_deceleration) X(max_present_time) X(max_speed)                          \
    X(max_unconnected_time) X(mid_vehicle_length) X(name) X(net1) X(net2) X(new_item_id) X(node1)  \
    X(node2) X(nodes) X(offset) X(partial) X(phase) X(pos1) X(pos2) X(pos) X(prog) X(radius)       \
    X(shape) X(signalgroups) X(skeleton) X(start) X(start_offset) X(startline_offset) X(stopline)  \
    X(stopline_offset) X(stoplines) X(sweep_angle) X(tl) X(tl_id) X(to) X(true) X(type)            \
    X(version) X(vtype) X(width)

// Without extern, a const at namespace scope would be local to each source file that includes this
// header.
#define KAVREL_DECLARE_XML_NAME(name) extern const QString x_##name;
KAVREL_XML_NAMES(KAVREL_DECLARE_XML_NAME)
#undef KAVREL_DECLARE_XML_NAME
