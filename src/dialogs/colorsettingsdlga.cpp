/*
 * Lets the user change the drawing colours, which are static members of the graphics classes,
 * while the program goes on using them. The constructor first applies the stored colours, then
 * keeps a backup and builds one table row per colour. A new choice takes effect at once and is
 * announced by colorsChanged; closing the dialog either stores the colours or puts the backup
 * back. One index ties together the entry, its backup, its table row and its button, so these must
 * stay in the same order.
 */
#include "colorsettingsdlga.h"

#include "crosswalkg.h"
#include "detectorsg.h"
#include "edgeg.h"
#include "laneg.h"
#include "nodeg.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QSettings>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kavrelga {

namespace {

// Leaves the group open, so the caller has to call endGroup. Loading and saving both go through
// here and thus use the same codec and group.
QSettings *openSettings(QSettings &settings)
{
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("Colors"));
    return &settings;
}

} // namespace

ColorSettingsDlga::ColorSettingsDlga(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ColorSettingsDlga"));
    setWindowTitle(tr("Color settings"));
    resize(559, 407);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    colorTable = new QTableWidget(this);
    colorTable->setObjectName(QStringLiteral("colorTable"));
    colorTable->setColumnCount(3);
    colorTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    colorTable->setSelectionMode(QAbstractItemView::NoSelection);
    colorTable->horizontalHeader()->setVisible(false);
    colorTable->verticalHeader()->setVisible(false);
    colorTable->horizontalHeader()->setDefaultSectionSize(80);
    colorTable->verticalHeader()->setDefaultSectionSize(23);
    verticalLayout->addWidget(colorTable);
    buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Each entry pairs the address of a live colour with its label. The addresses stay valid
    // because the members are static, and writing through them changes the colour for all its
    // users.
    entries = {
        {&Nodeg::nodeColor, tr("Nodes")},
        {&Nodeg::nodeSelectedColor, tr("Selected nodes")},
        {&Nodeg::junctionColor, tr("Junction shapes")},
        {&Nodeg::junctionSelectedColor, tr("Selected junction shapes")},
        {&Laneg::roadColor, tr("Roads")},
        {&Laneg::sidewalkColor, tr("Sidewalks")},
        {&Laneg::markerColor, tr("Skeleton markers")},
        {&CrossWalkg::color, tr("Crosswalk")},
        {&Edgeg::markerColor, tr("Edge markers")},
        {&Detectorg::color, tr("Detectors")},
        {&Detectorg::selectedColor, tr("Selected detectors")},
        {&EmergencyDetectorg::color, tr("Emergency call detectors")},
        {&EmergencyDetectorg::selectedColor, tr("Selected emergency call detectors")},
    };

    QSettings settings;
    openSettings(settings);
    colorTable->setRowCount(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        QColor *color = entries.at(i).first;
        const QString &name = entries.at(i).second;
        // The label doubles as the settings key, so a colour is found again only under the same
        // text that done() stored it with.
        const QVariant stored = settings.value(name);
        if (stored.isValid()) {
            bool ok = false;
            const uint rgba = stored.toUInt(&ok);
            // The number holds alpha, red, green and blue in one byte each: 4294901760 is
            // 0xFFFF0000, opaque red. fromRgba keeps the alpha byte, which fromRgb would drop. A
            // value that is not a number leaves the colour unchanged.
            if (ok)
                *color = QColor::fromRgba(rgba);
        }
        // Taken after the stored value is applied, so cancelling returns to the stored colours and
        // not to those in use before the dialog was built.
        backup.append(*color);
        auto *swatch = new QTableWidgetItem;
        swatch->setBackground(*color);
        colorTable->setItem(i, 0, swatch);
        colorTable->setItem(i, 1, new QTableWidgetItem(name));
        auto *button = new QToolButton(colorTable);
        button->setText(QStringLiteral("..."));
        button->setFixedSize(32, 22);
        // All buttons share one slot; this number tells changeColor which row was clicked.
        button->setProperty("colorIndex", i);
        connect(button, &QToolButton::clicked, this, &ColorSettingsDlga::changeColor);
        colorTable->setCellWidget(i, 2, button);
    }
    colorTable->resizeColumnToContents(1);
    settings.endGroup();
}

ColorSettingsDlga::~ColorSettingsDlga() = default;

void ColorSettingsDlga::changeColor()
{
    // sender() is null unless a signal led here, so a direct call does nothing.
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button)
        return;
    bool ok = false;
    const int i = button->property("colorIndex").toInt(&ok);
    if (!ok || i < 0 || i >= entries.size())
        return;
    const QColor current = colorTable->item(i, 0)->background().color();
    const QColor chosen = QColorDialog::getColor(current, this, tr("Select color"),
                                                 QColorDialog::ShowAlphaChannel);
    // Cancelling the colour dialog gives an invalid colour. Stopping here also for an unchanged
    // one avoids a needless colorsChanged.
    if (!chosen.isValid() || chosen == current)
        return;
    *entries.at(i).first = chosen;
    colorTable->item(i, 0)->setBackground(chosen);
    emit colorsChanged();
}

// accept() and reject() both end in this method, so storing or restoring happens here once for
// every way of closing. Any result other than Accepted counts as cancelling.
void ColorSettingsDlga::done(int r)
{
    if (r == QDialog::Accepted) {
        QSettings settings;
        openSettings(settings);
        for (int i = entries.size() - 1; i >= 0; --i)
            settings.setValue(entries.at(i).second, entries.at(i).first->rgba());
        settings.endGroup();
    } else {
        for (int i = entries.size() - 1; i >= 0; --i)
            *entries.at(i).first = backup.at(i);
    }
    QDialog::done(r);
}

} // namespace Kavrelga
