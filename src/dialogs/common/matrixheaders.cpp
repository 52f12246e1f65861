/*
 * Connects both headers of a matrix table to a dialog in one loop over a small list of header,
 * double-click slot and show slot. The slots come as strings, so the dialog's own class need not
 * be known, and a mismatched name shows only at run time.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "matrixheaders_p.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>

KAV_EDITOR_BEGIN

void setUpMatrixHeaders(QDialog *dialog, QTableWidget *table, const char *horizontalSlot,
                        const char *horizontalCurrentSlot, const char *verticalSlot,
                        const char *verticalCurrentSlot, const QString &showText)
{
    table->horizontalHeader()->setSectionsClickable(false);
    table->verticalHeader()->setSectionsClickable(false);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
    const struct
    {
        QHeaderView *header;
        const char *slot;
        const char *currentSlot;
    } headers[] = {{table->horizontalHeader(), horizontalSlot, horizontalCurrentSlot},
                   {table->verticalHeader(), verticalSlot, verticalCurrentSlot}};
    for (const auto &h : headers) {
        h.header->setContextMenuPolicy(Qt::ActionsContextMenu);
        QObject::connect(h.header, SIGNAL(sectionDoubleClicked(int)), dialog, h.slot);
        // The header owns its action and, by the menu policy above, lists it on a right click.
        auto *show = new QAction(showText, h.header);
        QObject::connect(show, SIGNAL(triggered()), dialog, h.currentSlot);
        h.header->addAction(show);
    }
}

KAV_EDITOR_END
