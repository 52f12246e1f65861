// The objects the panorama page reaches through its web channel. The page
// runs the map service's downloaded script, so it sees only these two small
// objects, never the editor or the marker themselves.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QObject>
#include <QPointer>

KAV_EDITOR_BEGIN

class NetEdit;
class PanoramaGraphicsItem;

// Published as "kavrel": the page reports the panorama's moves.
class PanoramaEditorBridge : public QObject
{
    Q_OBJECT

public:
    PanoramaEditorBridge(NetEdit *editor, QObject *parent);

public slots:
    void panoramaPosChanged(double lat, double lng);
    void panoramaPovChanged(double heading);

private:
    QPointer<NetEdit> m_editor;
};

// Published as "kavrelMarker": the marker's drags reach the page.
class PanoramaMarkerBridge : public QObject
{
    Q_OBJECT

public:
    PanoramaMarkerBridge(PanoramaGraphicsItem *marker, QObject *parent);

signals:
    void posChanged(double lat, double lon);
    void angChanged(double heading);
};

KAV_EDITOR_END
