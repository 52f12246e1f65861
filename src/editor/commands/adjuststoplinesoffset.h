// Undo command that moves the stop and start lines of junctions back behind
// the points where the borders of neighbouring roads cross.
#pragma once

#include "kavrelga_export.h"

#include <QList>
#include <QMap>
#include <QUndoCommand>

namespace Kavrela {
class Network;
class Node;
} // namespace Kavrela

namespace Kavrelga {

class KAVRELGA_EXPORT AdjustStoplinesOffset : public QUndoCommand
{
public:
    AdjustStoplinesOffset(Kavrela::Network *network, QList<Kavrela::Node *> nodes);

    void undo() override;
    void redo() override;
    int id() const override { return 20; }

    const QMap<int, double> &newDistances() const { return m_newDistances; }

private:
    void compute(Kavrela::Node *node);

    Kavrela::Network *m_network;
    QList<int> m_nodeIds;
    QMap<int, double> m_oldDistances;
    QList<int> m_autoLineIds;
    QMap<int, double> m_newDistances;
};

} // namespace Kavrelga
