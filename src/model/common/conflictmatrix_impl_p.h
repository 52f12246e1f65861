// The members of ConflictMatrix, the same in both model generations: included
// by one source of each, inside its generation's namespace, after the shared
// conflict computation and the generation's own ConflictMatrix and
// SignalGroup declarations.

class ConflictMatrixPrivate : public ConflictTables<SignalGroup>
{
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
    return d->value(ConflictMatrixPrivate::Releaf, a, b);
}

double ConflictMatrix::offDistance(const SignalGroup *a, const SignalGroup *b) const
{
    return d->value(ConflictMatrixPrivate::OffDistance, a, b);
}

double ConflictMatrix::onDistance(const SignalGroup *a, const SignalGroup *b) const
{
    return d->value(ConflictMatrixPrivate::OnDistance, a, b);
}

void ConflictMatrix::setReleaf(const SignalGroup *a, const SignalGroup *b, double value)
{
    d->store(ConflictMatrixPrivate::Releaf, a, b, value);
}

void ConflictMatrix::setOffDistance(const SignalGroup *a, const SignalGroup *b, double value)
{
    d->store(ConflictMatrixPrivate::OffDistance, a, b, value);
}

void ConflictMatrix::setOnDistance(const SignalGroup *a, const SignalGroup *b, double value)
{
    d->store(ConflictMatrixPrivate::OnDistance, a, b, value);
}
