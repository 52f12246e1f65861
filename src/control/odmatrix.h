// A demand matrix between traffic assignment zones.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"
#include "road/lane.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

namespace Kavrela {

class OdMatrixPrivate;
class Taz;

// Cells of flows between pairs of zones for one vehicle class, in vehicles per
// hour: forward from the first zone to the second, reverse back. A side is set
// when it is a number above 1e-12. Every zone of a cell holds the matrix in
// its link list; a destroyed zone takes its cells with it.
class KAVRELA_EXPORT OdMatrix : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(Kavrela::Lane::VehicleClass vehiclesType READ vehiclesType WRITE setVehiclesType
                   NOTIFY vehiclesTypeChanged)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    struct OdCellData
    {
        Taz *from;
        Taz *to;
        double forward;
        double reverse;
    };

    explicit OdMatrix(QObject *parent = nullptr);
    ~OdMatrix() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    QString jsonTag() const override;

    QString className() const;

    const QList<OdCellData *> &cells() const;
    Lane::VehicleClass vehiclesType() const;
    void setVehiclesType(Lane::VehicleClass type);

    // The flow from a to b as stored (NaN and 0 included); 0 without a cell.
    double intensity(Taz *a, Taz *b) const;
    // Sets the flow from a to b; an unset value clears that side and removes
    // the cell when the other side is unset too.
    void setIntensity(Taz *a, Taz *b, double value);
    // Removes every cell of the zone; the matrix deletes itself later when
    // no cell is left.
    void removeTaz(Taz *zone);
    // The distinct zones of the cells in cell order, from before to.
    QList<Taz *> tazList() const;
    // The matrix as a trip-matrix text in O-format.
    QByteArray toVFormat() const;

signals:
    void vehiclesTypeChanged(QVariant fl);

private:
    bool isReferenced(Taz *zone) const;
    void removeAllCells();

    OdMatrixPrivate *d;
};

} // namespace Kavrela
