// The order in which listed objects are written: by the table's rows, each
// row in list order, custom objects with the first row, objects of no row
// left out, and objects deleted while the list is written skipped.
#include "testregistry.h"

#include "geometry/kernel/documentorder.h"

#include <QtTest>

class OrderItem : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Another object that goes when this one is written.
    QObject *victim = nullptr;
    void save(QXmlStreamWriter &writer, bool full)
    {
        writer.writeEmptyElement(QString::fromLatin1(metaObject()->className()));
        writer.writeAttribute(QStringLiteral("name"), objectName());
        if (full)
            writer.writeAttribute(QStringLiteral("full"), QStringLiteral("1"));
        delete victim;
        victim = nullptr;
    }
};

class OrderRoad : public OrderItem
{
    Q_OBJECT
public:
    using OrderItem::OrderItem;
};

class OrderLane : public OrderRoad
{
    Q_OBJECT
public:
    using OrderRoad::OrderRoad;
};

class OrderJunction : public OrderItem
{
    Q_OBJECT
public:
    using OrderItem::OrderItem;
};

class OrderExtra : public OrderItem
{
    Q_OBJECT
public:
    using OrderItem::OrderItem;
};

class OrderStray : public OrderItem
{
    Q_OBJECT
public:
    using OrderItem::OrderItem;
};

namespace {

struct Row
{
    const char *className;
};

// Junctions first, then roads (lanes among them).
const Row rows[] = {{"OrderJunction"}, {"OrderRoad"}};

QString written(const QList<OrderItem *> &objects, int rowCount = 2)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartElement(QStringLiteral("d"));
    KavKernel::writeListedInRowOrder<OrderItem, OrderExtra>(writer, objects, rows, rowCount, false);
    writer.writeEndElement();
    QString names;
    QXmlStreamReader reader(out);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() != QLatin1String("d"))
            names += reader.attributes().value(QStringLiteral("name")).toString();
    }
    return names;
}

} // namespace

class TestDocumentOrder : public QObject
{
    Q_OBJECT

private slots:
    void listedInRowOrder()
    {
        OrderRoad r1;
        r1.setObjectName("a");
        OrderJunction j1;
        j1.setObjectName("b");
        OrderLane l1;
        l1.setObjectName("c");
        OrderExtra x1;
        x1.setObjectName("d");
        OrderStray s1;
        s1.setObjectName("e");
        OrderJunction j2;
        j2.setObjectName("f");
        // Rows in table order, each in list order; the custom object with
        // the first row, the stray one not at all; a repeat twice.
        QCOMPARE(written({&r1, &j1, &l1, nullptr, &x1, &s1, &j2, &r1}), QStringLiteral("bdfaca"));
        QCOMPARE(written({&r1, &j1}, 0), QString());
        QCOMPARE(written({}), QString());
    }

    void deletedWhileWritingIsSkipped()
    {
        OrderJunction j;
        j.setObjectName("j");
        auto *later = new OrderRoad;
        later->setObjectName("r");
        OrderRoad kept;
        kept.setObjectName("k");
        j.victim = later;
        QCOMPARE(written({&kept, later, &j}), QStringLiteral("jk"));
    }
};

KAV_TEST(TestDocumentOrder)
#include "tst_documentorder.moc"
