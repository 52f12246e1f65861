// The colour settings dialog: stored colours applied at construction, the
// item colours changed through the colour chooser, Ok storing them and
// Cancel putting them back.
#include "testregistry.h"

#include "dialogtestenv.h"

#include "colorsettingsdlga.h"
#include "crosswalkg.h"
#include "detectorsg.h"
#include "edgeg.h"
#include "laneg.h"
#include "nodeg.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>

using Kavrelga::ColorSettingsDlga;

namespace {

// Checks how the colour dialog reads, changes, stores and restores the static colours of the
// graphics classes. Those colours are shared by the whole program, so init() copies them and
// cleanup() writes them back around each test. The order of the list here is the order of the
// table's rows and of names, which lets one index address a colour, its label and its settings
// key. choose() clicks a row's button while a ColorAnswer answers the chooser from a timer.
QList<QColor *> statics()
{
    using namespace Kavrelga;
    // Pointers and not copies, because the tests compare what the dialog wrote into the statics.
    // Index 0 is the node colour, 7 the crosswalk colour and 12 the last one, the selected
    // emergency detector.
    return {&Nodeg::nodeColor,          &Nodeg::nodeSelectedColor,
            &Nodeg::junctionColor,      &Nodeg::junctionSelectedColor,
            &Laneg::roadColor,          &Laneg::sidewalkColor,
            &Laneg::markerColor,        &CrossWalkg::color,
            &Edgeg::markerColor,        &Detectorg::color,
            &Detectorg::selectedColor,  &EmergencyDetectorg::color,
            &EmergencyDetectorg::selectedColor};
}

// Each text serves twice: as the label in the table's column 1 and as the key in the settings
// group "Colors". It must keep the order of statics().
const QStringList names = {"Nodes",
                           "Selected nodes",
                           "Junction shapes",
                           "Selected junction shapes",
                           "Roads",
                           "Sidewalks",
                           "Skeleton markers",
                           "Crosswalk",
                           "Edge markers",
                           "Detectors",
                           "Selected detectors",
                           "Emergency call detectors",
                           "Selected emergency call detectors"};

// Answers the next colour chooser with the colour given (invalid: Cancel).
class ColorAnswer : public QObject
{
public:
    explicit ColorAnswer(const QColor &color) : m_color(color)
    {
        // The chooser blocks the code that opened it, so the answer has to come from a timer that
        // runs in the chooser's own event loop. A tick without an active colour chooser does
        // nothing.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++asked;
            // Read before the new colour is set, otherwise the colour the chooser opened on would
            // be lost.
            initial = dialog->currentColor();
            if (m_color.isValid()) {
                dialog->setCurrentColor(m_color);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        m_timer.start(20);
    }
    int asked = 0;
    QColor initial;

private:
    QColor m_color;
    QTimer m_timer;
};

// Clicks the row's "..." button; gives how often the chooser was asked and
// the colour it opened on.
QPair<int, QColor> choose(ColorSettingsDlga &dialog, int row, const QColor &color)
{
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("colorTable"));
    auto *button = qobject_cast<QToolButton *>(table->cellWidget(row, 2));
    // A count of -1 tells a row without a button from one whose button opened no chooser, which
    // gives 0.
    if (!button)
        return {-1, QColor()};
    ColorAnswer answer(color);
    // Returns only after the chooser was closed, so the count and the initial colour read below
    // are final.
    button->click();
    return {answer.asked, answer.initial};
}

} // namespace

class TestColorSettings : public QObject
{
    Q_OBJECT

    QList<QColor> saved;
    std::unique_ptr<DialogTest::SettingsSandbox> sandbox;

private slots:
    void init()
    {
        // Runs before each test function; without the clearing the copies of earlier tests would
        // pile up and shift the indices.
        saved.clear();
        for (QColor *c : statics())
            saved << *c;
        sandbox = std::make_unique<DialogTest::SettingsSandbox>();
    }
    void cleanup()
    {
        // Runs after a failed test too, so a colour changed by one test does not reach the next.
        for (int i = 0; i < saved.size(); ++i)
            *statics().at(i) = saved.at(i);
        sandbox.reset();
    }

    void form()
    {
        ColorSettingsDlga dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Color settings"));
        auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("colorTable"));
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 13);
        for (int i = 0; i < 13; ++i) {
            QCOMPARE(table->item(i, 1)->text(), names.at(i));
            QCOMPARE(table->item(i, 0)->background().color(), *statics().at(i));
            // The property ties a button to its row's colour.
            QCOMPARE(table->cellWidget(i, 2)->property("colorIndex").toInt(), i);
        }
    }

    void storedValuesApplied()
    {
        const QColor road = Kavrelga::Laneg::roadColor;
        {
            QSettings settings;
            settings.beginGroup("Colors");
            // Colours are stored as one ARGB number: alpha 40, red 10, green 20, blue 30 give
            // 0x280A141E, so the transparency survives.
            settings.setValue("Nodes", QColor(10, 20, 30, 40).rgba());
            settings.setValue("Straßen", QColor(1, 2, 3).rgba()); // another language's name
        }
        ColorSettingsDlga dialog;
        QCOMPARE(Kavrelga::Nodeg::nodeColor, QColor(10, 20, 30, 40));
        // The key that matches no row's name is passed over and the road colour stays as it was.
        QCOMPARE(Kavrelga::Laneg::roadColor, road);
    }

    void chooseColor()
    {
        ColorSettingsDlga dialog;
        QSignalSpy spy(&dialog, &ColorSettingsDlga::colorsChanged);
        const QColor chosen(200, 100, 50, 128);
        const QPair<int, QColor> asked = choose(dialog, 7, chosen);
        QCOMPARE(asked.first, 1);
        // Compares red, green and blue only; the alpha value is left out of this check.
        QCOMPARE(asked.second.rgb(), saved.at(7).rgb());
        QCOMPARE(Kavrelga::CrossWalkg::color, chosen);
        QCOMPARE(Kavrelga::CrossWalkg::color.alpha(), 128);
        QCOMPARE(spy.count(), 1);
        // The same colour again, and a cancelled chooser: nothing.
        QCOMPARE(choose(dialog, 7, chosen).first, 1);
        // An invalid colour makes ColorAnswer cancel. The chooser is still asked once, but the
        // signal count stays at 1.
        QCOMPARE(choose(dialog, 7, QColor()).first, 1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(Kavrelga::CrossWalkg::color, chosen);
    }

    void okStoresEveryColour()
    {
        ColorSettingsDlga dialog;
        choose(dialog, 0, QColor(1, 2, 3, 4));
        dialog.accept();
        QSettings settings;
        settings.beginGroup("Colors");
        // Ok writes all 13 colours, not just the one changed above.
        QCOMPARE(settings.childKeys().size(), 13);
        for (int i = 0; i < 13; ++i)
            QCOMPARE(QColor::fromRgba(settings.value(names.at(i)).toUInt()), *statics().at(i));
        QCOMPARE(QColor::fromRgba(settings.value("Nodes").toUInt()), QColor(1, 2, 3, 4));
        settings.endGroup();
        // A new dialog applies the stored values again, and the node colour has to come through
        // with its alpha of 4.
        ColorSettingsDlga again;
        QCOMPARE(Kavrelga::Nodeg::nodeColor, QColor(1, 2, 3, 4));
    }

    void cancelRestores()
    {
        ColorSettingsDlga dialog;
        QSignalSpy spy(&dialog, &ColorSettingsDlga::colorsChanged);
        choose(dialog, 0, QColor(1, 2, 3));
        choose(dialog, 12, QColor(4, 5, 6));
        QCOMPARE(spy.count(), 2);
        dialog.reject();
        // Restoring sends no further colorsChanged: the count stays at the two changes made
        // before.
        QCOMPARE(spy.count(), 2);
        for (int i = 0; i < 13; ++i)
            QCOMPARE(*statics().at(i), saved.at(i));
        // The sandbox begins without groups, so any group found here would have been written by
        // the cancelled dialog.
        QVERIFY(QSettings().childGroups().isEmpty());
    }
};

KAV_TEST(TestColorSettings)
#include "tst_colorsettings.moc"
