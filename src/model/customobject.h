// A document element that no class of the model reads, kept verbatim.
#pragma once

#include "kavrela_export.h"
#include "netobject.h"

namespace Kavrela {

// The element name is the object name, the attributes are dynamic properties
// of the same names, the element text is the "#text" property and nested
// elements are CustomObject children in document order.
class KAVRELA_EXPORT CustomObject : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    explicit CustomObject(QObject *parent);
    ~CustomObject() override;

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    QString jsonTag() const override;

    QString className() const;
};

} // namespace Kavrela
