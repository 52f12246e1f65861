/*
 * Passes elements and attributes on to a QXmlStreamWriter and, while a guard for that writer
 * exists on the current thread, checks each attribute before it is written. Guards form a
 * thread-local chain that is searched by the writer's address. Starting an element empties the
 * guard's list of names, and each attribute adds its name to it. An element therefore has to be
 * announced here before its attributes, or names of the previous element count as duplicates. A
 * refusal leaves as a thrown QString.
 */
#include "attributewriter.h"

#include "numbertext.h"

#include <QLocale>
#include <QStringRef>

#include <cmath>

namespace KavKernel {

namespace {

thread_local AttributeGuard *innermost = nullptr;

} // namespace

struct GuardAccess
{
    static AttributeGuard *find(const QXmlStreamWriter &writer)
    {
        // The search runs from the newest guard outwards, so a guard for another writer is passed
        // over and an inner guard for the same writer wins.
        for (AttributeGuard *guard = innermost; guard; guard = guard->m_outer) {
            if (guard->m_writer == &writer)
                return guard;
        }
        return nullptr;
    }

    static void start(AttributeGuard *guard, const QString &element)
    {
        guard->m_written.clear();
        guard->m_element = element;
    }

    static void begin(AttributeGuard *guard, const QObject *obj)
    {
        // The element was already started as obj's own, so the names recorded since then must stay
        // in the list. After an inner element of the same object m_element is set, and the list is
        // reset.
        if (guard->m_object == obj && guard->m_element.isEmpty())
            return;
        own(guard, obj);
    }

    static void own(AttributeGuard *guard, const QObject *obj)
    {
        guard->m_written.clear();
        guard->m_object = obj;
        guard->m_element.clear();
    }

    [[noreturn]] static void refuse(const AttributeGuard *guard, const QString &message)
    {
        const WriterRefusals &refusals = guard->m_refusals;
        QString who = refusals.name ? refusals.name(guard->m_object) : QString();
        // An inner element has no name of its own in messages, so it is described through the
        // object that was started last.
        if (!guard->m_element.isEmpty())
            who = refusals.ofElement.arg(who, guard->m_element);
        throw message.arg(who);
    }

    // Records the attribute; refuses one already written in the element.
    static void record(AttributeGuard *guard, const QString &name)
    {
        // The message keeps a literal %1 as its first argument, which refuse() later fills with
        // the object's name.
        for (const QString &written : guard->m_written) {
            if (written == name)
                refuse(guard, guard->m_refusals.twice.arg(QStringLiteral("%1"), name));
        }
        guard->m_written.push_back(name);
    }

    static const WriterRefusals &refusals(const AttributeGuard *guard)
    {
        return guard->m_refusals;
    }
};

// The refusals are held by reference and must outlive the guard. m_outer takes the previous
// innermost guard before the body replaces it.
AttributeGuard::AttributeGuard(QXmlStreamWriter &writer, const WriterRefusals &refusals)
    : m_writer(&writer), m_refusals(refusals), m_outer(innermost)
{
    innermost = this;
}

AttributeGuard::~AttributeGuard()
{
    // Guards end in the reverse order of their start (they live on the
    // stack of the writing functions).
    innermost = m_outer;
}

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('\t') ||
           c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// A decimal number with at most 15 digits before the point (no exponent):
// finite and within the bound without parsing it. Most numbers that the
// writers write are of this form.
bool plainWithinBound(const QChar *begin, const QChar *end)
{
    const QChar *p = begin;
    if (p != end && (*p == QLatin1Char('-') || *p == QLatin1Char('+')))
        ++p;
    int integerDigits = 0;
    while (p != end && p->unicode() >= '0' && p->unicode() <= '9') {
        ++integerDigits;
        ++p;
    }
    // False only means that the caller has to parse the token: "-12.5" passes here, while "2e3"
    // and ".5" do not. Fifteen digits keep the magnitude below 1e15.
    if (integerDigits == 0 || integerDigits > 15)
        return false;
    if (p == end)
        return true;
    if (*p != QLatin1Char('.'))
        return false;
    ++p;
    while (p != end && p->unicode() >= '0' && p->unicode() <= '9')
        ++p;
    return p == end;
}

} // namespace

void startElement(QXmlStreamWriter &writer, const QString &name)
{
    writer.writeStartElement(name);
    if (AttributeGuard *guard = GuardAccess::find(writer))
        GuardAccess::start(guard, name);
}

void startElement(QXmlStreamWriter &writer, const QString &name, const QObject *obj)
{
    writer.writeStartElement(name);
    if (AttributeGuard *guard = GuardAccess::find(writer))
        GuardAccess::own(guard, obj);
}

void beginObjectAttributes(QXmlStreamWriter &writer, const QObject *obj)
{
    if (AttributeGuard *guard = GuardAccess::find(writer))
        GuardAccess::begin(guard, obj);
}

void writeAttribute(QXmlStreamWriter &writer, const QString &name, const QString &text)
{
    if (AttributeGuard *guard = GuardAccess::find(writer))
        GuardAccess::record(guard, name);
    writer.writeAttribute(name, text);
}

void writeNumberAttribute(QXmlStreamWriter &writer, const QString &name, const QString &text)
{
    AttributeGuard *guard = GuardAccess::find(writer);
    if (guard) {
        const QChar *data = text.constData();
        const int size = text.size();
        // For "1.5,2e3 -7" the tokens are 1.5, 2e3 and -7, and only 2e3 needs parsing. Empty text
        // has no token and is accepted.
        int i = 0;
        while (i < size) {
            while (i < size && isSeparator(data[i]))
                ++i;
            const int start = i;
            while (i < size && !isSeparator(data[i]))
                ++i;
            // An empty token occurs only at the end of the text, after trailing separators.
            if (i == start || plainWithinBound(data + start, data + i))
                continue;
            const QStringRef token(&text, start, i - start);
            bool ok = false;
            const double value = token.toDouble(&ok);
            if (isDocumentNumber(value) && ok)
                continue;
            const WriterRefusals &refusals = GuardAccess::refusals(guard);
            // Text that is no number is reported with the same message as an infinity or NaN.
            if (!ok || !std::isfinite(value)) {
                GuardAccess::refuse(
                    guard, refusals.notFinite.arg(QStringLiteral("%1"), name, token.toString()));
            }
            GuardAccess::refuse(guard, refusals.beyondBound.arg(
                                           QStringLiteral("%1"), name,
                                           QString::number(value, 'g', 6),
                                           QString::number(largestDocumentNumber, 'g', 6)));
        }
        // Recorded only after all tokens have passed, and before the writer sees the attribute, so
        // a refused one leaves no trace in the output.
        GuardAccess::record(guard, name);
    }
    writer.writeAttribute(name, text);
}

} // namespace KavKernel
