// Clearance times between the signal groups of a legacy controller and the
// distances to the conflict points they come from.
#pragma once

#include "legacy/geometry/generation.h"

#include <QObject>

class ConflictMatrixPrivate;
class SignalGroup;

// Three tables keyed by an ordered pair of signal groups (a, b): the
// clearance time after the end of b's green before a's movements may enter,
// the distance along b's movements to their last conflict point with a's,
// and the distance along a's movements to their first conflict point with
// b's. A pair without an entry reads NaN; NaN is never stored. The matrix
// holds plain pointers: entries of a destroyed group stay until the matrix
// goes.
class KAVREL_EXPORT ConflictMatrix : public QObject
{
    Q_OBJECT

public:
    explicit ConflictMatrix(QObject *parent = nullptr);
    ~ConflictMatrix() override;

    double releaf(const SignalGroup *a, const SignalGroup *b) const;
    double offDistance(const SignalGroup *a, const SignalGroup *b) const;
    double onDistance(const SignalGroup *a, const SignalGroup *b) const;
    // A NaN value removes the entry of the pair.
    void setReleaf(const SignalGroup *a, const SignalGroup *b, double value);
    void setOffDistance(const SignalGroup *a, const SignalGroup *b, double value);
    void setOnDistance(const SignalGroup *a, const SignalGroup *b, double value);

signals:
    void objectNameChanged(QString name);
    void beforeDestroyed(QObject *obj);

private:
    Q_DISABLE_COPY(ConflictMatrix)

    ConflictMatrixPrivate *d;
};
