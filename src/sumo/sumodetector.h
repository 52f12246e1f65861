// A detector of the SUMO model: an induction loop on one lane or a lane-area
// detector over several lanes.
#pragma once

#include "sumoitem.h"

#include <QList>
#include <QSharedPointer>

namespace Kavrela {

class SUMODetectorPrivate;
class SUMOLane;

class KAVRELA_EXPORT SUMODetector : public SUMOItem
{
public:
    // A lane-area detector from pos on the first lane to endPos on the last.
    SUMODetector(const QString &id, QList<QSharedPointer<SUMOLane>> lanes, double pos,
                 double endPos);
    // An induction loop at pos on the lane.
    SUMODetector(const QString &id, QSharedPointer<SUMOLane> lane, double pos);
    ~SUMODetector();

    QString id() const;
    void setId(const QString &id);

    // The lane of an induction loop (null for a lane-area detector) and its
    // position on it.
    QSharedPointer<SUMOLane> lane() const;
    double pos() const;
    // Writes an induction loop on the lane of that id at pos instead: the
    // lane of another network built from the same input, which numbers its
    // internal lanes in its own way.
    void placeOnLane(const QString &laneId, double pos);

    // The element "inductionLoop" or "laneAreaDetector".
    void save(QXmlStreamWriter &writer);

private:
    Q_DISABLE_COPY(SUMODetector)

    SUMODetectorPrivate *const d;
};

} // namespace Kavrela
