// The attribute writer of the network documents of both generations. While a
// network document is written (AttributeGuard), every attribute of an
// object's element goes through writeAttribute() or writeNumberAttribute(),
// which refuse what the document readers refuse: an attribute already
// written in the same element (the document would not be well-formed), and
// a number that is not finite or lies beyond largestDocumentNumber. A refusal
// throws the generation's message naming the object and the attribute, so
// that the save fails and the file keeps its content.
#pragma once

#include <QString>
#include <QXmlStreamWriter>

#include <functional>
#include <vector>

class QObject;

namespace KavKernel {

// The messages of one generation's refusals and how it names an object.
struct WriterRefusals
{
    // The object's name in a message ("Edge 12").
    std::function<QString(const QObject *obj)> name;
    // %1 the object, %2 the attribute, %3 the number's text.
    QString notFinite;
    // %1 the object, %2 the attribute, %3 the number, %4 the bound.
    QString beyondBound;
    // %1 the object, %2 the attribute.
    QString twice;
    // %1 the object, %2 the element of the object the attribute belongs to
    // (an element without an object of its own, such as a zone's "Edge").
    QString ofElement;
};

// Checks the attributes written into the writer while it lives; guards
// nest (the innermost one of a writer applies). Without a guard the
// attribute writers write as QXmlStreamWriter does.
class AttributeGuard
{
public:
    AttributeGuard(QXmlStreamWriter &writer, const WriterRefusals &refusals);
    ~AttributeGuard();
    AttributeGuard(const AttributeGuard &) = delete;
    AttributeGuard &operator=(const AttributeGuard &) = delete;

private:
    friend struct GuardAccess;
    QXmlStreamWriter *m_writer;
    const WriterRefusals &m_refusals;
    AttributeGuard *m_outer;
    // The object whose element (or one of whose inner elements) is being
    // written, and the inner element's name (empty for the object's own).
    const QObject *m_object = nullptr;
    QString m_element;
    // The attributes written since the element started.
    std::vector<QString> m_written;
};

// Starts an element whose attributes follow: an inner element of the
// object whose element was started last.
void startElement(QXmlStreamWriter &writer, const QString &name);
// Starts obj's own element (obj may be null: an element of no object).
void startElement(QXmlStreamWriter &writer, const QString &name, const QObject *obj);
// The attributes that follow are those of obj's own element, the one just
// started; called by the object base before it writes the name and id.
// Nothing changes when obj's own element was started with startElement().
void beginObjectAttributes(QXmlStreamWriter &writer, const QObject *obj);
// An attribute whose text the readers take as text.
void writeAttribute(QXmlStreamWriter &writer, const QString &name, const QString &text);
// An attribute whose text the readers parse as numbers: a number, a point
// "x,y", a point list "x,y x,y ...", numbers separated by commas or blanks.
// Refused when one of them is not finite or lies beyond
// largestDocumentNumber (isDocumentNumber).
void writeNumberAttribute(QXmlStreamWriter &writer, const QString &name, const QString &text);

} // namespace KavKernel
