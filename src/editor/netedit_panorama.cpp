// The street panorama dock and its marker.

#include "netedit.h"
#include "netedit_p.h"
#include <QContextMenuEvent>
#include <QPointF>

namespace Kavrelga {

void NetEdit::panoramaPosChanged(double, double) {}

void NetEdit::panoramaPovChanged(double) {}

void NetEdit::showPanorama()
{
}

void NetEdit::showPanoramaSetupDlg(QWidget *)
{
}

void NetEdit::panoramaClosed()
{
}

} // namespace Kavrelga
