// Clipboard copy and paste, network downloads and uploads.

#include "netedit.h"
#include "netedit_p.h"
#include <QContextMenuEvent>
#include <QPointF>

namespace Kavrelga {

void NetEditPrivate::pastePreviewMoved(const QPointF &)
{
}

void NetEditPrivate::pasteClicked(const QPointF &)
{
}

void NetEdit::downloadNetworkForArea(QRectF, bool) {}

void NetEdit::downloadGranule(QString) {}

void NetEdit::downloadNetworkFromWarden() {}

void NetEdit::uploadNetworkToWarden() {}

void NetEdit::copyShapeAsWKT() {}

void NetEdit::copyShapeAsKML() {}

void NetEdit::copySkeletonAsWKT() {}

void NetEdit::copySkeletonAsKML() {}

void NetEdit::copyPosAsWKT() {}

void NetEdit::copyPosAsKML() {}

void NetEdit::copySelection() {}

void NetEdit::copyGranuleToClipboard() {}

void NetEdit::clipboardDataChanged() {}

void NetEdit::paste() {}

} // namespace Kavrelga
