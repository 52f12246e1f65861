// Legacy emergency-call detector.
#include "emergencydetector.h"

#include "legacy/model/geometrypass_p.h"
#include "legacy/model/elementwriters_p.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/node.h"
#include "legacy/model/xmlreaders.h"

#include "geometry/kernel/numbertext.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Holds the settings of an emergency-call detector and moves them to and from XML. The four shape
// values share one rule: their setters drop an equal value, otherwise store it, set the stale
// flag, call markPending() and emit a change signal. updateGeometry() later clears that flag. The
// controller numbers have plain setters that touch neither flag nor signals. save() copies the
// state into an element struct for the shared writer, and load() checks the position before it
// changes anything, then reads the rest.
class EmergencyDetectorPrivate
{
public:
    QPointF pos;
    double directionAngle = 0;
    double sweepAngle = 30.0;
    double radius = 20.0;
    int tl = 0;
    int prog = 0;
    int phase = 0;
    int maxPresentTime = 180;
    int maxUnconnectedTime = 30;
    int vorlexWI = 0;
    int vorlexWO = 0;
    // True from the start, so the first updateGeometry() call on a new detector returns true.
    bool stale = true;
};

EmergencyDetector::EmergencyDetector(Node *node)
    : NetObject(node), d(new EmergencyDetectorPrivate)
{
}

EmergencyDetector::~EmergencyDetector()
{
    callBeforeDestroyed();
    delete d;
}

QString EmergencyDetector::tag()
{
    return QStringLiteral("EmergencyDetector");
}

QPointF EmergencyDetector::pos() const
{
    return d->pos;
}

void EmergencyDetector::setPos(const QPointF &pos)
{
    // A refused point leaves position, flag and listeners untouched.
    if (!KavKernel::takesDocumentPoint("EmergencyDetector::setPos", pos.x(), pos.y()))
        return;
    // Setting a position that counts as equal ends here, without a pending mark or a signal.
    if (fuzzyEqual(pos, d->pos))
        return;
    d->pos = pos;
    d->stale = true;
    markPending(this);
    // Emitted last, so a slot on posChanged finds the new position already stored.
    emit posChanged(QVariant(pos));
}

double EmergencyDetector::radius() const
{
    return d->radius;
}

void EmergencyDetector::setRadius(double radius)
{
    if (fuzzyEqual(radius, d->radius))
        return;
    d->radius = radius;
    d->stale = true;
    markPending(this);
    emit radiusChanged(radius);
}

double EmergencyDetector::directionAngle() const
{
    return d->directionAngle;
}

void EmergencyDetector::setDirectionAngle(double angle)
{
    if (fuzzyEqual(angle, d->directionAngle))
        return;
    d->directionAngle = angle;
    d->stale = true;
    markPending(this);
    emit directionAngleChanged(angle);
}

double EmergencyDetector::sweepAngle() const
{
    return d->sweepAngle;
}

void EmergencyDetector::setSweepAngle(double angle)
{
    if (fuzzyEqual(angle, d->sweepAngle))
        return;
    d->sweepAngle = angle;
    d->stale = true;
    markPending(this);
    emit sweepAngleChanged(angle);
}

int EmergencyDetector::tl() const { return d->tl; }
// Negative numbers become 0: setTl(-3) stores 0, setTl(4) stores 4. The other controller numbers
// are stored as given.
void EmergencyDetector::setTl(int tl) { d->tl = qMax(0, tl); }
int EmergencyDetector::prog() const { return d->prog; }
void EmergencyDetector::setProg(int prog) { d->prog = prog; }
int EmergencyDetector::phase() const { return d->phase; }
void EmergencyDetector::setPhase(int phase) { d->phase = phase; }
int EmergencyDetector::max_present_time() const { return d->maxPresentTime; }
void EmergencyDetector::setMax_present_time(int seconds) { d->maxPresentTime = seconds; }
int EmergencyDetector::max_unconnected_time() const { return d->maxUnconnectedTime; }
void EmergencyDetector::setMax_unconnected_time(int seconds) { d->maxUnconnectedTime = seconds; }
int EmergencyDetector::vorlexWI() const { return d->vorlexWI; }
void EmergencyDetector::setVorlexWI(int value) { d->vorlexWI = value; }
int EmergencyDetector::vorlexWO() const { return d->vorlexWO; }
void EmergencyDetector::setVorlexWO(int value) { d->vorlexWO = value; }

void EmergencyDetector::save(QXmlStreamWriter &writer, bool full)
{
    EmergencyDetectorElement element;
    element.pos = legacyPointText(d->pos);
    element.radius = d->radius;
    element.directionAngle = d->directionAngle;
    element.sweepAngle = d->sweepAngle;
    element.numbers = numbers();
    writeEmergencyDetectorElement(writer, legacyElementParts(this, writer, full), element, full);
}

ControllerNumbers EmergencyDetector::numbers() const
{
    ControllerNumbers numbers;
    numbers.tl = d->tl;
    numbers.phase = d->phase;
    numbers.prog = d->prog;
    numbers.vorlexWI = d->vorlexWI;
    numbers.vorlexWO = d->vorlexWO;
    numbers.maxPresentTime = d->maxPresentTime;
    numbers.maxUnconnectedTime = d->maxUnconnectedTime;
    return numbers;
}

void EmergencyDetector::load(QXmlStreamReader &reader, Kavrel *network)
{
    // Taken as a copy up front, because loadCustomobjects() below may move the reader on and
    // loadUnknownAttributes() still needs the attributes.
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    const QString posText = readStringAttribute(attributes, known, QStringLiteral("pos"));
    if (posText.isEmpty())
        throw xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(QStringLiteral("pos"));
    const QStringList parts = posText.split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    // Needs exactly two parts. "7.5,51.2" gives x 7.5 and y 51.2; with "7.5" or "1,2,3" the
    // conversions are skipped, okX and okY stay false and the check below throws.
    const double x = parts.size() == 2 ? parts.at(0).toDouble(&okX) : 0;
    const double y = parts.size() == 2 ? parts.at(1).toDouble(&okY) : 0;
    if (!okX || !okY || !KavKernel::isDocumentNumber(x) || !KavKernel::isDocumentNumber(y))
        throw xmlPositionPrefix(reader) + msgAttributeInvalid.arg(QStringLiteral("pos"));
    // Shape values go through the setters, so a reload marks the detector stale and signals just
    // the values that changed.
    setPos(QPointF(x, y));
    setRadius(readDoubleAttribute(attributes, known, QStringLiteral("radius")));
    setDirectionAngle(readDoubleAttribute(attributes, known, QStringLiteral("direction_angle")));
    setSweepAngle(readDoubleAttribute(attributes, known, QStringLiteral("sweep_angle")));
    // Through the setter for its lower bound of 0; the numbers below are assigned directly, as
    // their setters do no more than that.
    setTl(readIntAttribute(attributes, known, QStringLiteral("tl")));
    d->prog = readIntAttribute(attributes, known, QStringLiteral("prog"));
    d->phase = readIntAttribute(attributes, known, QStringLiteral("phase"));
    d->maxPresentTime = readIntAttribute(attributes, known, QStringLiteral("max_present_time"));
    d->maxUnconnectedTime =
        readIntAttribute(attributes, known, QStringLiteral("max_unconnected_time"));
    d->vorlexWI = readIntAttribute(attributes, known, QStringLiteral("vorlexWI"));
    d->vorlexWO = readIntAttribute(attributes, known, QStringLiteral("vorlexWO"));
    loadCustomobjects(reader, network);
    loadUnknownAttributes(reader, attributes, known);
}

// There is no derived shape to compute here. The result tells the caller whether the shape was
// changed since the last call: true once after a change, then false until the next.
bool EmergencyDetector::updateGeometry()
{
    if (!d->stale)
        return false;
    d->stale = false;
    return true;
}

bool EmergencyDetector::isStale() const
{
    return d->stale;
}
