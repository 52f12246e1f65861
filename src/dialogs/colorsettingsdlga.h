// The drawing colours of the scene items, chosen by the user and kept in the
// application's settings under "Colors". Constructing the dialog applies
// the stored colours to the item classes.
#pragma once

#include "kavrelga_export.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPair>

class QDialogButtonBox;
class QTableWidget;

namespace Kavrelga {

class KAVRELGA_EXPORT ColorSettingsDlga : public QDialog
{
    Q_OBJECT

public:
    explicit ColorSettingsDlga(QWidget *parent = nullptr);
    ~ColorSettingsDlga() override;

    // Accepted: stores every colour; otherwise puts back the colours as they
    // were after construction.
    void done(int r) override;

signals:
    void colorsChanged();

private slots:
    void changeColor();

private:
    QTableWidget *colorTable = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    // The item classes' colour and its (translated) name, which is also its
    // settings key.
    QList<QPair<QColor *, QString>> entries;
    QList<QColor> backup;
};

} // namespace Kavrelga
