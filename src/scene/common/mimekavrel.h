// Payload of a drag started from a drag marker: a copy of the marker's map.
// It declares no MIME format; only receivers that know the class use it.
#pragma once

#include "kavrelga_export.h"

#include <QMimeData>
#include <QVariantMap>

namespace Kavrelga {

class KAVRELGA_EXPORT MimeKavrel : public QMimeData
{
    Q_OBJECT

public:
    MimeKavrel();
    ~MimeKavrel() override;

    QVariantMap map;
};

} // namespace Kavrelga
