// The data dialogs that the legacy editor shares with the current one, in
// the legacy library: the measurement data it stores feed the demand
// matrix's calculation.
#include "matrixfixture.h"
#include "testregistry.h"

#include "legacy/dialogs/intensitydlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QtTest>

using namespace MatrixTest;

class TestLegacyDataDialogs : public QObject
{
    Q_OBJECT

private slots:
    void measurementDataFeedsCalculation()
    {
        Star s({"A", "B"});
        {
            IntensityDlg dialog(s.net.get(), s.junction->id());
            QCoreApplication::processEvents();
            auto *groups = dialog.findChild<QTabWidget *>(QStringLiteral("dayGroups"));
            QVERIFY(groups);
            groups->widget(0)->findChild<QLineEdit *>("name")->setText(QStringLiteral("Weekdays"));
            auto *intervals =
                groups->widget(0)->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);
            QWidget *page = intervals->widget(0);
            page->findChild<QTimeEdit *>("time")->setTime(QTime(7, 0));
            page->findChild<QSpinBox *>("duration")->setValue(30);
            auto *counts = page->findChild<ParametersTable *>();
            int a = -1;
            int b = -1;
            for (int i = 0; i < counts->columnCount(); ++i) {
                const int id = counts->horizontalHeaderItem(i)->data(Qt::UserRole).toInt();
                a = id == s.edges[0]->id() ? i : a;
                b = id == s.edges[1]->id() ? i : b;
            }
            QVERIFY(a >= 0 && b >= 0);
            counts->setCellValue(a, b, 60);
            dialog.accept();
        }
        auto *group = s.net->findChild<CustomObject *>(QStringLiteral("DayGroup"));
        QVERIFY(group);
        QCOMPARE(s.net->findObject(group->id()), group);

        ODMatrixDlg dialog(s.net.get(), nullptr);
        QCOMPARE(dialog.findChild<QComboBox *>("dayGroups")->currentText(),
                 QStringLiteral("Weekdays"));
        dialog.findChild<QTimeEdit *>("startTime")->setTime(QTime(7, 15));
        dialog.findChild<QPushButton *>("calculate")->click();
        QCOMPARE(cells(dialog), QStringList({"0", "120", "0", "0"}));
    }
};

KAV_TEST(TestLegacyDataDialogs)
#include "tst_legacydatadialogs.moc"
