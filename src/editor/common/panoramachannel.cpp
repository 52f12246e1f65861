/*
 * Passes plain numbers between the panorama page and the editor or marker: page calls become
 * NetEdit calls, and marker signals are re-emitted as the bridge's own.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "panoramachannel_p.h"

#include "scene/common/panoramagraphicsitem.h"

KAV_EDITOR_BEGIN

PanoramaEditorBridge::PanoramaEditorBridge(NetEdit *editor, QObject *parent)
    : QObject(parent), m_editor(editor)
{
}

void PanoramaEditorBridge::panoramaPosChanged(double lat, double lng)
{
    // The QPointer turns null when the editor is destroyed, so a late report from the page is
    // dropped.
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

KAV_EDITOR_END
