// A legacy editor on a legacy scene network shown by the host-view stand-in,
// with small networks built in code and the document comparison of the undo
// checks.
#pragma once

#include "roadfixture.h"
#include "testhostview.h"

#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/kavrelg.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsScene>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <QXmlStreamWriter>

struct LegacyNetEditTestAccess
{
    static NetEditPrivate *d(NetEdit *edit) { return edit->d; }
};

namespace LegacyControllerTest {

using RoadFixture::at;

struct Editor
{
    Editor()
    {
        net = new Kavrelg(&scene);
        view = new TestHostView(&scene);
        edit = new NetEdit(net, view);
        d = LegacyNetEditTestAccess::d(edit);
    }
    ~Editor()
    {
        delete view; // and the editor with it
        delete net;
    }

    QAction *action(const char *name) const
    {
        return edit->findChild<QAction *>(QString::fromLatin1(name));
    }
    Node *addNode(double x, double y, const QString &name = QString(),
                  Node::Type type = Node::Junction)
    {
        Node *node = RoadFixture::addNode(*net, x, y, type);
        node->setObjectName(name);
        return node;
    }
    Edge *addEdge(Node *from, Node *to, int forward = 1, int backward = 1)
    {
        return RoadFixture::addEdge(*net, from, to, forward, backward);
    }
    GenericGraphicsItem *item(NetObject *obj) const { return net->object2item(obj); }
    // The texts of the tree items below a tree item (top level for null).
    QStringList texts(QTreeWidgetItem *parent = nullptr) const
    {
        QStringList result;
        QTreeWidget *tree = edit->objectsTree();
        const int n = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n; ++i)
            result << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
        return result;
    }
    QTreeWidgetItem *topGroup(const QString &text) const
    {
        QTreeWidget *tree = edit->objectsTree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        }
        return nullptr;
    }

    QGraphicsScene scene;
    Kavrelg *net = nullptr;
    TestHostView *view = nullptr;
    NetEdit *edit = nullptr;
    NetEditPrivate *d = nullptr;
};

// The whole network document as a host saves it.
inline QByteArray document(Kavrel *net)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QByteArray data;
    QXmlStreamWriter writer(&data);
    writer.setAutoFormatting(true);
    net->save(writer, false, false);
    return data;
}

// The document without the root's new_item_id: ids count down and are never
// handed out twice, so an undo may leave the counter lower.
inline QByteArray withoutNewItemId(const QByteArray &doc)
{
    static const QRegularExpression re(QStringLiteral(" new_item_id=\"-?\\d+\""));
    return QString::fromUtf8(doc).remove(re).toUtf8();
}

// Compares the network's document with an expected one, byte for byte but
// for new_item_id, and names the first line that differs.
#define COMPARE_DOCUMENT(net, expected)                                                    \
    do {                                                                                   \
        const QByteArray actual_ = withoutNewItemId(document(net));                        \
        const QByteArray expected_ = withoutNewItemId(expected);                           \
        if (actual_ != expected_) {                                                        \
            const QList<QByteArray> a_ = actual_.split('\n');                              \
            const QList<QByteArray> e_ = expected_.split('\n');                            \
            int line_ = 0;                                                                 \
            while (line_ < a_.size() && line_ < e_.size() && a_.at(line_) == e_.at(line_)) \
                ++line_;                                                                   \
            QFAIL(qPrintable(QStringLiteral("documents differ at line %1:\n%2\n%3")        \
                                 .arg(line_ + 1)                                           \
                                 .arg(QString::fromUtf8(a_.value(line_)))                  \
                                 .arg(QString::fromUtf8(e_.value(line_)))));               \
        }                                                                                  \
    } while (0)

} // namespace LegacyControllerTest
