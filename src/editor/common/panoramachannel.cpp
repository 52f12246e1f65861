#include "panoramachannel_p.h"

#include "netedit.h"
#include "panoramagraphicsitem.h"

namespace Kavrelga {

PanoramaEditorBridge::PanoramaEditorBridge(NetEdit *editor, QObject *parent)
    : QObject(parent), m_editor(editor)
{
}

void PanoramaEditorBridge::panoramaPosChanged(double lat, double lng)
{
    if (m_editor)
        m_editor->panoramaPosChanged(lat, lng);
}

void PanoramaEditorBridge::panoramaPovChanged(double heading)
{
    if (m_editor)
        m_editor->panoramaPovChanged(heading);
}

PanoramaMarkerBridge::PanoramaMarkerBridge(PanoramaGraphicsItem *marker, QObject *parent)
    : QObject(parent)
{
    if (marker) {
        connect(marker, &PanoramaGraphicsItem::posChanged, this,
                &PanoramaMarkerBridge::posChanged);
        connect(marker, &PanoramaGraphicsItem::angChanged, this,
                &PanoramaMarkerBridge::angChanged);
    }
}

} // namespace Kavrelga
