// Small legacy networks for the matrix dialogs: a junction with dead-end
// edges around it on a scene shown in the host view's stand-in, custom-object
// trees built in code, and reading what the dialogs show.
#pragma once

#include "legacyscenefixture.h"
#include "modalanswerer.h"
#include "testhostview.h"

#include "legacy/dialogs/odmatrixdlg.h"
#include "legacy/dialogs/parameterstable.h"
#include "legacy/dialogs/pedestrianmatrixdlg.h"

#include "legacy/model/customobject.h"

#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

// The answerer of the current editor's dialog tests, for the matrix
// dialogs: every modal window is answered.
namespace DialogTest {
using ModalTest::SeenWindow;
class ModalAnswerer : public ModalTest::ModalAnswerer
{
public:
    explicit ModalAnswerer(QMessageBox::StandardButton answer = QMessageBox::No)
        : ModalTest::ModalAnswerer("SUMOExportDlga", answer)
    {
    }
};
} // namespace DialogTest

namespace MatrixTest {

using namespace LegacySceneTest;

// A scene network shown in a view.
struct ViewedNet : SceneNet
{
    TestHostView view{&scene};
};

// A junction with one edge from each of its dead ends (the edge starts at
// the dead end): the forward lane enters the network, the backward one
// leaves it. The dead ends come first among the nodes.
struct Star : ViewedNet
{
    explicit Star(const QStringList &names, int forward = 1, int backward = 1)
    {
        const int n = names.size();
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * M_PI * i / n;
            ends << addNode(*net, 100 * std::cos(angle), 100 * std::sin(angle), Node::DeadEnd);
        }
        junction = addNode(*net, 0, 0);
        for (int i = 0; i < n; ++i) {
            Edge *edge = addEdge(*net, ends.at(i), junction, forward, backward);
            edge->setObjectName(names.at(i));
            edges << edge;
        }
        net->forceUpdateGeometry();
    }

    // The entering and the leaving lane of edge i.
    Lane *in(int i) const { return lane(i, true); }
    Lane *out(int i) const { return lane(i, false); }
    Lane *lane(int i, bool forward) const
    {
        for (Lane *lane : edges.at(i)->lanes())
            if (lane->forward() == forward)
                return lane;
        return nullptr;
    }

    Node *junction = nullptr;
    QList<Node *> ends;
    QList<Edge *> edges;
};

inline CustomObject *custom(QObject *parent, const QString &name,
                            const QList<QPair<const char *, QVariant>> &values = {})
{
    auto *o = new CustomObject(parent);
    o->setObjectName(name);
    for (const auto &v : values)
        o->setProperty(v.first, v.second);
    return o;
}

// A stored matrix of the network: its list child and "Content" with those
// texts (a null text leaves the child out).
inline CustomObject *storedMatrix(Kavrel &net, const QString &kind, const QString &listName,
                                  const QString &list, const QString &content)
{
    CustomObject *matrix = custom(nullptr, kind, {{"matrix_name", "stored"}});
    if (!list.isNull())
        custom(matrix, listName, {{"#text", list}});
    if (!content.isNull())
        custom(matrix, QStringLiteral("Content"), {{"#text", content}});
    net.addItem(matrix, 0);
    return matrix;
}

inline QString ids(const QList<NetObject *> &objects)
{
    QStringList parts;
    for (NetObject *obj : objects)
        parts << QString::number(obj->id());
    return parts.join(QLatin1Char(' '));
}

inline QByteArray document(Kavrel &net)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    net.save(writer, false, false);
    return bytes;
}

// The message boxes the answerer saw, as "title: text".
inline QStringList texts(const DialogTest::ModalAnswerer &answerer)
{
    QStringList seen;
    for (const DialogTest::SeenWindow &w : answerer.seen)
        seen << w.title + QStringLiteral(": ") + w.text;
    return seen;
}

inline ParametersTable *table(QDialog &dialog)
{
    return dialog.findChild<ParametersTable *>();
}

inline QStringList headers(QDialog &dialog, bool vertical = false)
{
    ParametersTable *t = table(dialog);
    QStringList texts;
    for (int i = 0; i < t->columnCount(); ++i) {
        QTableWidgetItem *item = vertical ? t->verticalHeaderItem(i) : t->horizontalHeaderItem(i);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

// The cells row by row as their values read as text ("" for no value).
inline QStringList cells(QDialog &dialog)
{
    ParametersTable *t = table(dialog);
    QStringList texts;
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c)
            texts << t->cellValue(r, c).toString();
    return texts;
}

inline QColor headerColor(QDialog &dialog, int index, bool vertical)
{
    ParametersTable *t = table(dialog);
    QTableWidgetItem *item = vertical ? t->verticalHeaderItem(index) : t->horizontalHeaderItem(index);
    return item ? item->background().color() : QColor();
}

// Whether the item, painted alone into an image, shows pixels of exactly
// that colour.
inline bool paints(QGraphicsItem *item, const QColor &colour)
{
    if (!item)
        return false;
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        const QRectF r = item->boundingRect();
        if (r.width() > 0 && r.height() > 0) {
            painter.scale(64 / r.width(), 64 / r.height());
            painter.translate(-r.topLeft());
        }
        QStyleOptionGraphicsItem option;
        option.exposedRect = r;
        item->paint(&painter, &option, nullptr);
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour.rgb())
                return true;
    return false;
}

// The user clicks the object's item: the scene's selection becomes that item
// alone, with one selectionChanged().
inline void click(Kavrelg &net, NetObject *obj)
{
    QGraphicsScene *scene = net.scene();
    {
        const QSignalBlocker blocker(scene);
        scene->clearSelection();
    }
    net.object2item(obj)->setSelected(true);
}

} // namespace MatrixTest
