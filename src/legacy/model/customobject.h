// A legacy document element that no class of the model reads, kept verbatim.
#pragma once

#include "netobject.h"

// The element name is the object name, the attributes are dynamic properties
// of the same names, the element text is the "#text" property and nested
// elements are CustomObject children in document order.
class KAVREL_EXPORT CustomObject : public NetObject
{
    Q_OBJECT

public:
    explicit CustomObject(QObject *parent = nullptr);
    ~CustomObject() override;

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;
};
