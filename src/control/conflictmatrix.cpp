#include "conflictmatrix.h"

#include <QMap>
#include <QPair>
#include <QtNumeric>

namespace Kavrela {

namespace {

using Key = QPair<const SignalGroup *, const SignalGroup *>;
using Table = QMap<Key, double>;

double valueOf(const Table &table, const SignalGroup *a, const SignalGroup *b)
{
    const auto it = table.constFind(qMakePair(a, b));
    return it == table.constEnd() ? qQNaN() : it.value();
}

void store(Table *table, const SignalGroup *a, const SignalGroup *b, double value)
{
    if (qIsNaN(value))
        table->remove(qMakePair(a, b));
    else
        table->insert(qMakePair(a, b), value);
}

} // namespace

class ConflictMatrixPrivate
{
public:
    Table releaf;
    Table offDistance;
    Table onDistance;
};

ConflictMatrix::ConflictMatrix(QObject *parent) : QObject(parent), d(new ConflictMatrixPrivate) {}

ConflictMatrix::~ConflictMatrix()
{
    emit beforeDestroyed(this);
    delete d;
    d = nullptr;
}

double ConflictMatrix::releaf(const SignalGroup *a, const SignalGroup *b) const
{
    return valueOf(d->releaf, a, b);
}

double ConflictMatrix::offDistance(const SignalGroup *a, const SignalGroup *b) const
{
    return valueOf(d->offDistance, a, b);
}

double ConflictMatrix::onDistance(const SignalGroup *a, const SignalGroup *b) const
{
    return valueOf(d->onDistance, a, b);
}

void ConflictMatrix::setReleaf(const SignalGroup *a, const SignalGroup *b, double value)
{
    store(&d->releaf, a, b, value);
}

void ConflictMatrix::setOffDistance(const SignalGroup *a, const SignalGroup *b, double value)
{
    store(&d->offDistance, a, b, value);
}

void ConflictMatrix::setOnDistance(const SignalGroup *a, const SignalGroup *b, double value)
{
    store(&d->onDistance, a, b, value);
}

} // namespace Kavrela
