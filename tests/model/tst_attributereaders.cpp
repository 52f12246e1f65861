// Vocabulary, typed attribute readers and their error texts.
#include "testregistry.h"

#include "modeltestobjects.h"

#include <QtTest>

using namespace Kavrela;

namespace {

// A reader standing at the "Lane" element on the second line of a document.
struct LaneReader
{
    // The attribute text is pasted into a fixed line, so error columns can be computed: the line "
    // <Lane />" is 9 characters long, and the reported column is 9 plus the length of the
    // attribute text.
    explicit LaneReader(const QString &attributes)
        : data(("<Network>\n <Lane " + attributes + "/>\n</Network>").toUtf8()), reader(data)
    {
        KavTest::startAtFirstChild(reader);
        // The parameter has the same name as the member, so this-> is needed to reach the member.
        this->attributes = reader.attributes();
    }
    // Must be declared before reader: members are initialised in declaration order, and reader is
    // built from data.
    QByteArray data;
    QXmlStreamReader reader;
    QXmlStreamAttributes attributes;
    // The typed readers append the attribute names they look at, so tests can check the list after
    // one or several calls.
    QStringList known;
};

// The error thrown by call, or an empty text.
template <class F> QString thrown(F call)
{
    // Only QString is caught, the type the readers throw. Any other exception leaves the helper
    // and fails the test.
    try {
        call();
    } catch (const QString &error) {
        return error;
    }
    return QString();
}

} // namespace

// Each private slot is a test function, and a slot named like another plus "_data" fills its table
// of rows. The class is defined in a source file, so its moc output is included at the end.
class TestAttributeReaders : public QObject
{
    Q_OBJECT
private slots:
    void messagesAndPrefix()
    {
        // Pins the templates themselves; the tables below spell out the filled-in texts, so a
        // changed wording shows up in both places.
        QCOMPARE(msgAttributeInvalid, QStringLiteral("'%1' attribute is invalid"));
        QCOMPARE(msgAttributeNotDefined, QStringLiteral("'%1' attribute not defined"));
        QCOMPARE(msgAttributeNotDefinedOrInvalid,
                 QStringLiteral("'%1' attribute not defined or has invalid format"));
        // The line is " <Lane width="3"/>": 9 characters without the attribute and 9 for the
        // attribute text, which makes column 18, just past the tag.
        LaneReader lane(QStringLiteral("width=\"3\""));
        QCOMPARE(xmlPositionPrefix(lane.reader), QStringLiteral("Lane (row 2, column 18): "));
    }

    void readInt_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<bool>("required");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("error");
        // The column moves with the row's attribute text: 9 when it is empty, 15 for num="" and 18
        // for num="4x2".
        const QString prefix = QStringLiteral("Lane (row 2, column %1): ");
        QTest::newRow("plain") << "num=\"-17\"" << true << -17 << QString();
        QTest::newRow("spaces around") << "num=\" 42 \"" << true << 42 << QString();
        // The 5 is the default that readInt() passes to the reader.
        QTest::newRow("absent, optional") << "" << false << 5 << QString();
        // An empty value counts as absent, so an optional attribute takes the default here instead
        // of failing as a bad number.
        QTest::newRow("empty, optional") << "num=\"\"" << false << 5 << QString();
        QTest::newRow("absent, required")
            << "" << true << 0 << prefix.arg(9) + "'num' attribute not defined";
        // The same message as for an absent attribute; only the column differs, since the empty
        // attribute still takes up 6 characters.
        QTest::newRow("empty, required")
            << "num=\"\"" << true << 0 << prefix.arg(15) + "'num' attribute not defined";
        // Being optional excuses a missing value but not a malformed one: the default is not used,
        // and the reader throws.
        QTest::newRow("not a number")
            << "num=\"4x2\"" << false << 0 << prefix.arg(18) + "'num' attribute is invalid";
        // A comma is not skipped as a thousands separator, so "1,000" is an error and not 1000.
        QTest::newRow("group separator")
            << "num=\"1,000\"" << false << 0 << prefix.arg(20) + "'num' attribute is invalid";
    }
    void readInt()
    {
        QFETCH(QString, attribute);
        QFETCH(bool, required);
        QFETCH(int, value);
        QFETCH(QString, error);
        LaneReader lane(attribute);
        int result = 0;
        // The lambda writes to result by reference, because thrown() hands back only the error
        // text.
        QCOMPARE(thrown([&] {
                     result = readIntAttribute(lane.reader, lane.attributes, lane.known, x_num,
                                               required, 5);
                 }),
                 error);
        // Rows with an error carry a dummy 0 as value, which is not compared.
        if (error.isEmpty())
            QCOMPARE(result, value);
        // Checked for failing rows too, so the name has to be added to known before the value is
        // judged.
        QCOMPARE(lane.known, QStringList{x_num});
    }

    void readDouble_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<bool>("required");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("error");
        const QString prefix = QStringLiteral("Lane (row 2, column %1): ");
        QTest::newRow("plain") << "width=\"3.25\"" << true << 3.25 << QString();
        QTest::newRow("exponent, spaces") << "width=\" -1e3 \"" << true << -1000.0 << QString();
        // This reader takes no default: NaN stands for an absent value, and callers such as
        // TItem::load() have to test for it.
        QTest::newRow("absent, optional") << "" << false << qQNaN() << QString();
        QTest::newRow("absent, required")
            << "" << true << 0.0 << prefix.arg(9) + "'width' attribute not defined";
        QTest::newRow("comma decimal")
            << "width=\"3,5\"" << false << 0.0 << prefix.arg(20) + "'width' attribute is invalid";
        // Numbers that measure nothing: they would reach the SUMO files as
        // "nan" and "inf".
        QTest::newRow("nan") << "width=\"nan\"" << false << 0.0
                             << prefix.arg(20) + "'width' attribute is invalid";
        QTest::newRow("inf") << "width=\"inf\"" << true << 0.0
                             << prefix.arg(20) + "'width' attribute is invalid";
        QTest::newRow("-inf") << "width=\"-inf\"" << true << 0.0
                              << prefix.arg(21) + "'width' attribute is invalid";
        // A finite double, yet refused: the reader limits the magnitude and does not merely
        // exclude nan and inf.
        QTest::newRow("1e308") << "width=\"1e308\"" << true << 0.0
                               << prefix.arg(22) + "'width' attribute is invalid";
        // With the next row this fixes the bound: 1e15 in magnitude is still accepted, and the
        // slightly larger 1.000001e15 is not.
        QTest::newRow("beyond the largest") << "width=\"-1.000001e15\"" << true << 0.0
                                            << prefix.arg(29) + "'width' attribute is invalid";
        QTest::newRow("the largest") << "width=\"-1e15\"" << true << -1e15 << QString();
    }
    void readDouble()
    {
        QFETCH(QString, attribute);
        QFETCH(bool, required);
        QFETCH(double, value);
        QFETCH(QString, error);
        LaneReader lane(attribute);
        double result = 0;
        QCOMPARE(thrown([&] {
                     result = readDoubleAttribute(lane.reader, lane.attributes, lane.known, x_width,
                                                  required);
                 }),
                 error);
        // After an error result still holds its initial 0, so there is no value to compare.
        if (!error.isEmpty())
            return;
        // NaN is unequal to itself, so it needs a check of its own.
        if (qIsNaN(value))
            QVERIFY(qIsNaN(result));
        else
            QCOMPARE(result, value);
    }

    void readPoint_data()
    {
        // The table holds a flag in place of the error text, and the test then compares the
        // beginning and end of the message without the column.
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QPointF>("value");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("two parts") << "pos=\"10.5,-3\"" << true << QPointF(10.5, -3) << false;
        // Spaces around each part are ignored, not just those at the ends of the whole value.
        QTest::newRow("spaces") << "pos=\" 1 , 2 \"" << true << QPointF(1, 2) << false;
        // A point needs exactly two parts. One or three are an error even though the attribute is
        // optional.
        QTest::newRow("one part") << "pos=\"10.5\"" << false << QPointF() << true;
        QTest::newRow("three parts") << "pos=\"1,2,3\"" << false << QPointF() << true;
        // Unlike an empty attribute, an empty part is not taken as absent; the whole point is
        // invalid.
        QTest::newRow("empty second part") << "pos=\"1,\"" << false << QPointF() << true;
        QTest::newRow("bad first part") << "pos=\"a,2\"" << false << QPointF() << true;
        QTest::newRow("bad second part") << "pos=\"1,b\"" << false << QPointF() << true;
        QTest::newRow("nan") << "pos=\"nan,2\"" << false << QPointF() << true;
        QTest::newRow("inf") << "pos=\"1,inf\"" << false << QPointF() << true;
        QTest::newRow("1e308") << "pos=\"1e308,-1e308\"" << false << QPointF() << true;
        // The limit of the double reader holds for each coordinate, with the bound itself still
        // allowed.
        QTest::newRow("large") << "pos=\"1e15,-1e15\"" << false << QPointF(1e15, -1e15) << false;
    }
    void readPoint()
    {
        QFETCH(QString, attribute);
        QFETCH(bool, required);
        QFETCH(QPointF, value);
        QFETCH(bool, invalid);
        LaneReader lane(attribute);
        QPointF result;
        const QString error = thrown([&] {
            result = readPointAttribute(lane.reader, lane.attributes, lane.known, x_pos, required);
        });
        if (invalid) {
            // Checking both ends of the message leaves only the column number free.
            QVERIFY2(error.startsWith("Lane (row 2, column "), qPrintable(error));
            QVERIFY2(error.endsWith("): 'pos' attribute is invalid"), qPrintable(error));
        } else {
            QCOMPARE(error, QString());
            QCOMPARE(result, value);
        }
    }

    // Kept out of the table because an absent optional point has NaN coordinates, which an
    // equality check would reject.
    void readPointAbsent()
    {
        // Braces are needed: with parentheses the line would declare a function named lane instead
        // of an object.
        LaneReader lane{QString()};
        const QPointF p =
            readPointAttribute(lane.reader, lane.attributes, lane.known, x_pos, false);
        QVERIFY(qIsNaN(p.x()) && qIsNaN(p.y()));
        QCOMPARE(thrown([&] {
                     readPointAttribute(lane.reader, lane.attributes, lane.known, x_pos, true);
                 }),
                 QStringLiteral("Lane (row 2, column 9): 'pos' attribute not defined"));
    }

    // This reader has no required flag. The default applies only to an absent attribute; a present
    // one is true for exactly "true" and false for any other text tested here.
    void readBool_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("value");
        QTest::newRow("true") << "valid=\"true\"" << false << true;
        QTest::newRow("capitalised") << "valid=\"True\"" << true << false;
        QTest::newRow("one") << "valid=\"1\"" << true << false;
        // Here an empty value does not fall back to the default, in contrast to the int and string
        // readers.
        QTest::newRow("empty") << "valid=\"\"" << true << false;
        QTest::newRow("absent, default true") << "" << true << true;
        QTest::newRow("absent, default false") << "" << false << false;
    }
    void readBool()
    {
        QFETCH(QString, attribute);
        QFETCH(bool, defaultValue);
        QFETCH(bool, value);
        LaneReader lane(attribute);
        QCOMPARE(readBoolAttribute(lane.reader, lane.attributes, lane.known, x_valid, defaultValue),
                 value);
        QCOMPARE(lane.known, QStringList{x_valid});
    }

    void readString()
    {
        LaneReader lane(QStringLiteral("type=\" a b \" name=\"\""));
        // Strings are not trimmed, so the outer spaces stay. The default "d" is passed too, to
        // show that a present value wins over it.
        QCOMPARE(readStringAttribute(lane.reader, lane.attributes, lane.known, x_type, true, "d"),
                 QStringLiteral(" a b "));
        // The source attribute is absent and name is present but empty; both yield the default.
        QCOMPARE(
            readStringAttribute(lane.reader, lane.attributes, lane.known, x_source, false, "d"),
            QStringLiteral("d"));
        QCOMPARE(readStringAttribute(lane.reader, lane.attributes, lane.known, x_name, false, "d"),
                 QStringLiteral("d"));
        // The same empty name is an error once it is required. The attribute text is 20 characters
        // long, which gives column 29.
        QCOMPARE(thrown([&] {
                     readStringAttribute(lane.reader, lane.attributes, lane.known, x_name, true,
                                         QString());
                 }),
                 QStringLiteral("Lane (row 2, column 29): 'name' attribute not defined"));
        // The name x_name appears twice because each call appends without looking for an earlier
        // entry.
        QCOMPARE(lane.known, (QStringList{x_type, x_source, x_name, x_name}));
    }

    // Unlike the other readers, this one reports no error and does not touch a list of known
    // names: an absent or malformed id simply becomes 0.
    void readId_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<int>("id");
        QTest::newRow("number") << "id=\"-12\"" << -12;
        QTest::newRow("absent") << "" << 0;
        QTest::newRow("not a number") << "id=\"x7\"" << 0;
    }
    void readId()
    {
        QFETCH(QString, attribute);
        QFETCH(int, id);
        LaneReader lane(attribute);
        QCOMPARE(readIdAttribute(lane.reader), id);
    }

    // An attribute that a typed reader looked at never becomes a dynamic
    // property, even when the default was taken.
    void readAttributesAreNotKeptAsProperties()
    {
        // Of these, num is empty and takes its default, width is read normally, and valid is
        // looked up although absent. Only color is left for loadUnknownAttributes().
        LaneReader lane(QStringLiteral("num=\"\" width=\"2\" color=\"red\""));
        readIntAttribute(lane.reader, lane.attributes, lane.known, x_num, false, 3);
        readDoubleAttribute(lane.reader, lane.attributes, lane.known, x_width, false);
        readBoolAttribute(lane.reader, lane.attributes, lane.known, x_valid, false);
        KavTest::TObj obj;
        obj.loadUnknownAttributes(lane.attributes, lane.known);
        QCOMPARE(obj.dynamicPropertyNames(), QList<QByteArray>{"color"});
        QCOMPARE(obj.property("color").toString(), QStringLiteral("red"));
    }

    // KAV_NAME(Cell) expands to {&x_Cell, "Cell"}, so each constant is compared with its own name
    // after "x_". Adding a name to the list means raising the count both before and after the
    // loop.
    void vocabularyTexts()
    {
        // clang-format off
        const QList<QPair<const QString *, const char *>> names = {
#define KAV_NAME(n) {&x_##n, #n},
            KAV_NAME(Cell) KAV_NAME(Connection) KAV_NAME(Connections) KAV_NAME(CrossWalk)
            KAV_NAME(CrossWalks) KAV_NAME(Detector) KAV_NAME(Edge) KAV_NAME(Edges) KAV_NAME(Flow)
            KAV_NAME(Granule) KAV_NAME(Granules) KAV_NAME(Item) KAV_NAME(Lane) KAV_NAME(Network)
            KAV_NAME(Node) KAV_NAME(Nodes) KAV_NAME(Phases) KAV_NAME(RemovedObjects)
            KAV_NAME(Route) KAV_NAME(Routes) KAV_NAME(SignalGroup) KAV_NAME(SignalGroups)
            KAV_NAME(Split)
            KAV_NAME(all_edges) KAV_NAME(allowed) KAV_NAME(auto_distance) KAV_NAME(auto_shape)
            KAV_NAME(auto_skeleton) KAV_NAME(background) KAV_NAME(border) KAV_NAME(bound)
            KAV_NAME(button1) KAV_NAME(button2) KAV_NAME(carriageway_skeleton) KAV_NAME(connection)
            KAV_NAME(connections) KAV_NAME(cps) KAV_NAME(vorlexWI) KAV_NAME(vorlexWO)
            KAV_NAME(vorlex_wi) KAV_NAME(vorlex_wo) KAV_NAME(crosswalks) KAV_NAME(cw)
            KAV_NAME(def_tlsr) KAV_NAME(detectors) KAV_NAME(direction) KAV_NAME(direction_angle)
            KAV_NAME(disallowed) KAV_NAME(dist1) KAV_NAME(dist2) KAV_NAME(dist) KAV_NAME(distance)
            KAV_NAME(edge) KAV_NAME(edges) KAV_NAME(end) KAV_NAME(end_group) KAV_NAME(end_lane)
            KAV_NAME(end_node) KAV_NAME(end_offset) KAV_NAME(exclude_from_node_shape)
            KAV_NAME(file) KAV_NAME(first_point) KAV_NAME(flow_part) KAV_NAME(forward)
            KAV_NAME(from) KAV_NAME(full_data) KAV_NAME(full_length) KAV_NAME(full_skeleton)
            KAV_NAME(give_way) KAV_NAME(granule) KAV_NAME(group) KAV_NAME(id) KAV_NAME(is_stopline)
            KAV_NAME(junc) KAV_NAME(junction) KAV_NAME(lane1) KAV_NAME(lane2) KAV_NAME(lane)
            KAV_NAME(lanes) KAV_NAME(lanes_angle) KAV_NAME(lanes_offset) KAV_NAME(lat)
            KAV_NAME(length) KAV_NAME(line1) KAV_NAME(line2) KAV_NAME(line) KAV_NAME(link_dist)
            KAV_NAME(lon) KAV_NAME(max_deceleration) KAV_NAME(max_present_time) KAV_NAME(max_speed)
            KAV_NAME(max_unconnected_time) KAV_NAME(mid_vehicle_length) KAV_NAME(name)
            KAV_NAME(net1) KAV_NAME(net2) KAV_NAME(new_item_id) KAV_NAME(node1) KAV_NAME(node2)
            KAV_NAME(node) KAV_NAME(nodes) KAV_NAME(num) KAV_NAME(offset) KAV_NAME(partial)
            KAV_NAME(phase) KAV_NAME(pos1) KAV_NAME(pos2) KAV_NAME(pos) KAV_NAME(prog)
            KAV_NAME(proj_str) KAV_NAME(props) KAV_NAME(radius) KAV_NAME(reverse) KAV_NAME(route)
            KAV_NAME(shape) KAV_NAME(signalgroups) KAV_NAME(skeleton) KAV_NAME(slope)
            KAV_NAME(source) KAV_NAME(split_lane_width) KAV_NAME(start) KAV_NAME(start_group)
            KAV_NAME(start_lane) KAV_NAME(start_node) KAV_NAME(start_offset)
            KAV_NAME(startline_offset) KAV_NAME(stopline) KAV_NAME(stopline_offset)
            KAV_NAME(stoplines) KAV_NAME(sweep) KAV_NAME(sweep_angle) KAV_NAME(taz) KAV_NAME(tl)
            KAV_NAME(tl_id) KAV_NAME(to) KAV_NAME(type) KAV_NAME(valid) KAV_NAME(value)
            KAV_NAME(veh_type) KAV_NAME(version) KAV_NAME(vtype) KAV_NAME(weight) KAV_NAME(width)
#undef KAV_NAME
        };
        // clang-format on
        QCOMPARE(names.size(), 143);
        // The set exposes duplicates: a name listed twice would still pass the comparison in the
        // loop and could keep the list at 143, but the set would hold one text fewer.
        QSet<QString> texts;
        for (const auto &name : names) {
            QCOMPARE(*name.first, QString::fromLatin1(name.second));
            texts.insert(*name.first);
        }
        QCOMPARE(texts.size(), 143);
    }
};

KAV_TEST(TestAttributeReaders)
#include "tst_attributereaders.moc"
