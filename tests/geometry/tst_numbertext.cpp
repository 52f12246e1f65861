// Decimal text of numbers in documents: the fast writer must give exactly
// Qt's text for every double and integer.
#include "testregistry.h"

#include "geometry/kernel/numbertext.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Qt's text with the sign of a value that rounds to zero removed.
QString qtFixed(double value, int decimals)
{
    // The precision is passed on to Qt's 'f' format, so Qt does the rounding and this text can
    // serve as the reference.
    QString text = QStringLiteral("%1").arg(value, 0, 'f', decimals);
    // The text is a signed zero when all characters but the sign and the decimal point are '0'.
    // "-0.00" has 5 characters and 3 zeros, and 5 - 1 - 1 = 3, so the sign goes; "-0.01" has only
    // 2 zeros and keeps it. Without decimals there is no point to subtract.
    if (text.startsWith(QLatin1Char('-')) &&
        text.count(QLatin1Char('0')) == text.size() - 1 - (decimals > 0 ? 1 : 0))
        text.remove(0, 1);
    return text;
}

// The buffer starts with a character of its own, to show that appendFixed adds to what is there.
// If it replaced the contents, mid(1) would cut off the first character of the number and the
// comparison would fail.
QString appended(double value, int decimals)
{
    QByteArray out("<");
    KavKernel::appendFixed(out, value, decimals);
    return QString::fromLatin1(out.mid(1));
}

// Copies the bytes, since reading the integer through a double pointer would break the aliasing
// rules. Any pattern is accepted, so the result may be NaN, infinite or subnormal.
double fromBits(quint64 bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void fixedEdgeValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("zero") << 0.0 << 2 << "0.00";
        QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
        QTest::newRow("negative zero, no decimals") << -0.0 << 0 << "0";
        QTest::newRow("small negative rounds to zero") << -0.004 << 2 << "0.00";
        // The double nearest to 0.005 lies slightly above it, so the value is past the half and
        // keeps its sign.
        QTest::newRow("small negative rounds away") << -0.005 << 2 << "-0.01";
        // 0.125 is exact in binary and so a true tie; the expected 0.13 rules out rounding to the
        // even digit.
        QTest::newRow("half away from zero") << 0.125 << 2 << "0.13";
        QTest::newRow("negative half away from zero") << -0.125 << 2 << "-0.13";
        QTest::newRow("half, no decimals") << 2.5 << 0 << "3";
        // The stored value is slightly below 1.005, so it rounds down. Multiplying by 100 and
        // rounding the product could hide that.
        QTest::newRow("binary below half") << 1.005 << 2 << "1.00";
        QTest::newRow("carry into integer part") << 9.995 << 2 << "9.99";
        // The carry runs through both decimals and the integer part and adds a digit.
        QTest::newRow("carry") << 99.9951 << 2 << "100.00";
        QTest::newRow("integer") << 3500.0 << 3 << "3500.000";
        QTest::newRow("leading zeros of decimals") << 0.05 << 3 << "0.050";
        QTest::newRow("eight decimals") << 37.123456789 << 8 << "37.12345679";
        QTest::newRow("smallest subnormal") << 4.9e-324 << 9 << "0.000000000";
        // This is 2^53 - 1. From 2^53 on, a double has no fractional part.
        QTest::newRow("largest fast") << 9007199254740991.0 << 2 << "9007199254740991.00";
        QTest::newRow("2^53") << 9007199254740992.0 << 2 << "9007199254740992.00";
        // The digits of 1e20 do not fit in a 64-bit integer.
        QTest::newRow("large") << -1e20 << 1 << "-100000000000000000000.0";
        QTest::newRow("many decimals") << 0.1 << 12 << "0.100000000000";
        QTest::newRow("nan") << std::nan("") << 2 << "nan";
        QTest::newRow("inf") << inf << 2 << "inf";
        QTest::newRow("-inf") << -inf << 2 << "-inf";
    }

    void fixedEdgeValues()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        // Checks the table itself against Qt first, so a wrong expected text is not blamed on the
        // writers.
        QCOMPARE(qtFixed(value, decimals), text);
        QCOMPARE(KavKernel::fixedText(value, decimals), text);
        QCOMPARE(appended(value, decimals), text);
    }

    // Random magnitudes, random bit patterns, values on halves of the last
    // decimal and binary fractions, against Qt's own text.
    void fixedMatchesQt()
    {
        std::mt19937_64 random(20);
        std::uniform_real_distribution<double> unit(-1, 1);
        // Mismatches are counted and the first one described, because QVERIFY inside the lambda
        // would only return from the lambda and the loop would go on.
        int mismatches = 0;
        QString first;
        auto check = [&](double value) {
            for (int decimals = 0; decimals <= 10; ++decimals) {
                const QString expected = qtFixed(value, decimals);
                const QString got = KavKernel::fixedText(value, decimals);
                if (got != expected || appended(value, decimals) != expected) {
                    if (mismatches++ == 0)
                        first = QStringLiteral("%1 with %2 decimals: %3, Qt %4")
                                    .arg(value, 0, 'g', 17)
                                    .arg(decimals)
                                    .arg(got, expected);
                }
            }
        };
        for (int i = 0; i < 5000; ++i) {
            // The exponent runs from -20 to 19, so both vanishing and very long numbers occur.
            check(unit(random) * std::pow(10.0, int(random() % 40) - 20));
            check(fromBits(random()));
            // Builds a value halfway between two neighbours with d decimals: 123 steps of 0.01
            // plus 0.005 give 1.235. Rounding errors in the double put it just above or just below
            // the half, which the writer has to tell apart.
            const int d = int(random() % 10);
            const double step = std::pow(10.0, -d);
            check(double(qint64(random() % 2000000) - 1000000) * step + step / 2);
            // Division by a power of two from 2^0 to 2^23 is exact here, so true ties such as 1 /
            // 8 at two decimals can occur.
            check(double(qint64(random() % 100000) - 50000) / double(1u << (random() % 24)));
        }
        QVERIFY2(mismatches == 0, qPrintable(first));
    }

    // A value that the decimals round to zero keeps its own digits, so that
    // it does not read back as zero; every other value has the fixed text.
    void keptFixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tiny width") << 0.0001 << "0.0001";
        QTest::newRow("tiny offset") << 3e-5 << "3e-05";
        QTest::newRow("tiny negative offset") << -3e-5 << "-3e-05";
        // Three decimals would give 0.000, so the value's own digits are expected.
        QTest::newRow("just below the rounding") << 0.00049 << "0.00049";
        // Here the fixed text is already different from zero, so it is used although it doubles
        // the value.
        QTest::newRow("rounds up to a digit") << 0.0005 << "0.001";
        QTest::newRow("zero") << 0.0 << "0.000";
        QTest::newRow("negative zero") << -0.0 << "0.000";
        QTest::newRow("plain") << 3.75 << "3.750";
        // Losing digits is accepted as long as the text does not read as zero.
        QTest::newRow("rounded") << 2.0004 << "2.000";
    }
    void keptFixed()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(KavKernel::keptFixedText(value, 3), text);
        // Negative zero compares equal to 0 and is left out as well.
        if (value != 0)
            QVERIFY(KavKernel::keptFixedText(value, 3).toDouble() != 0);
    }

    void integers_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("one") << qint64(1);
        QTest::newRow("minus one") << qint64(-1);
        QTest::newRow("id") << qint64(-178017);
        QTest::newRow("int max") << qint64(std::numeric_limits<int>::max());
        QTest::newRow("int min") << qint64(std::numeric_limits<int>::min());
        QTest::newRow("max") << std::numeric_limits<qint64>::max();
        // Its magnitude does not fit in qint64, so simply negating the value before writing the
        // digits would overflow.
        QTest::newRow("min") << std::numeric_limits<qint64>::min();
    }

    void integers()
    {
        QFETCH(qint64, value);
        QCOMPARE(KavKernel::integerText(value), QString::number(value));
    }
};

KAV_TEST(TestNumberText)
#include "tst_numbertext.moc"
