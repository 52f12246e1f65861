// Payload of a drag started from a drag marker: a copy of the marker's map.
// It declares no MIME format; only receivers that know the class use it.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QMimeData>
#include <QVariantMap>

KAV_EDITOR_BEGIN

class KAV_EDITOR_EXPORT MimeKavrel : public QMimeData
{
    Q_OBJECT

public:
    MimeKavrel();
    ~MimeKavrel() override;

    QVariantMap map;
};

KAV_EDITOR_END
