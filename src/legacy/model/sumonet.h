// The SUMO exporter of a legacy network: the SUMO model built once from the
// network, handed out by Kavrel::toSUMO().
#pragma once

#include "generation.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

class Edge;
class Kavrel;
class Lane;
class SUMODetector;
class SUMOEdge;
class SUMOJunction;
class SUMONetPrivate;

// No Qt object; owns its model and frees it with itself.
class KAVREL_EXPORT SUMONet
{
    Q_DECLARE_TR_FUNCTIONS(SUMONet)

public:
    ~SUMONet();

    // The text left by the last failed operation; empty after success.
    QString errorString() const;

    // The SUMO edges made from a network edge, the one made last first.
    QList<SUMOEdge *> edge2sumoedge(Edge *edge) const;
    QList<SUMODetector *> &detectors();
    // The junction at index of the junction list (nodes first, then split
    // junctions); null out of range.
    SUMOJunction *junction(int index) const;
    int junctionCount() const;
    // The pedestrian zone made for the lane; empty when none.
    QString lane2tazName(Lane *lane) const;

private:
    friend class Kavrel;
    explicit SUMONet(Kavrel *net);
    Q_DISABLE_COPY(SUMONet)

    SUMONetPrivate *d;
};
