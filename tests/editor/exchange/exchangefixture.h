// An editor on a scene network in a host view, the private part within
// reach, and an answerer for the modal dialogs the editor opens.
#pragma once

#include "netedit.h"
#include "netedit_p.h"
#include "networkg.h"
#include "testhostview.h"

#include "model/network.h"
#include "road/edge.h"
#include "road/node.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsScene>
#include <QInputDialog>
#include <QMessageBox>
#include <QPair>
#include <QTimer>
#include <QXmlStreamWriter>

struct NetEditTestAccess
{
    static Kavrelga::NetEditPrivate *d(Kavrelga::NetEdit *e) { return e->d; }
};

namespace Exchange {

struct Editor
{
    Editor()
    {
        net = new Kavrelga::Networkg(&scene);
        view = new TestHostView(&scene);
        edit = new Kavrelga::NetEdit(net, view);
        d = NetEditTestAccess::d(edit);
        QObject::connect(edit, &Kavrelga::NetEdit::logMessage, edit,
                         [this](const QString &msg, QtMsgType type) { log.append({msg, type}); });
    }
    ~Editor()
    {
        delete view; // and the editor with it
        delete net;
    }
    // Loads the sample as a host does: the objects get their tree entries.
    bool loadSample()
    {
        edit->beforeLoad();
        const bool ok = net->load(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml"));
        for (QObject *child : net->children())
            if (auto *obj = qobject_cast<Kavrela::NetObject *>(child))
                edit->objectAdded(obj);
        edit->afterLoad();
        return ok;
    }
    Kavrela::Node *addNode(const QPointF &p, const QString &name = QString())
    {
        auto *n = new Kavrela::Node(p, net);
        n->setObjectName(name);
        net->addItem(n, 0);
        return n;
    }
    Kavrela::Edge *addEdge(Kavrela::Node *a, Kavrela::Node *b, const QString &name = QString())
    {
        auto *e = new Kavrela::Edge(net);
        e->setStart(a);
        e->setEnd(b);
        e->setObjectName(name);
        net->addItem(e, 0);
        return e;
    }
    template <class T> T *find(int id) const { return qobject_cast<T *>(net->findObject(id)); }
    QByteArray document() const
    {
        QByteArray data;
        QXmlStreamWriter writer(&data);
        writer.setAutoFormatting(true);
        net->save(writer, false, false);
        return data;
    }

    QGraphicsScene scene;
    Kavrelga::Networkg *net = nullptr;
    TestHostView *view = nullptr;
    Kavrelga::NetEdit *edit = nullptr;
    Kavrelga::NetEditPrivate *d = nullptr;
    QList<QPair<QString, QtMsgType>> log;
};

// Answers message boxes and text input dialogs from a timer, in the order
// of the answers given; records what it saw. A dialog without an answer left
// is cancelled.
class DialogAnswerer : public QObject
{
public:
    struct Answer
    {
        QMessageBox::StandardButton button = QMessageBox::NoButton; // for boxes
        QString text;                                               // for inputs
        bool cancel = false;
    };
    struct Seen
    {
        QString kind; // "box" or "input"
        QString title;
        QString text; // box text or input label
        QString value; // input start text
    };

    DialogAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(20);
    }
    void box(QMessageBox::StandardButton b) { answers.append({b, QString(), false}); }
    void input(const QString &text) { answers.append({QMessageBox::NoButton, text, false}); }
    void cancel() { answers.append({QMessageBox::NoButton, QString(), true}); }

    QList<Answer> answers;
    QList<Seen> seen;

private:
    void poll()
    {
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(window)) {
            seen.append({QStringLiteral("box"), box->windowTitle(), box->text(), QString()});
            const Answer a = answers.isEmpty() ? Answer{QMessageBox::NoButton, QString(), true}
                                               : answers.takeFirst();
            QAbstractButton *button = a.cancel ? nullptr : box->button(a.button);
            if (button)
                button->click();
            else
                box->reject();
            return;
        }
        if (auto *input = qobject_cast<QInputDialog *>(window)) {
            seen.append({QStringLiteral("input"), input->windowTitle(), input->labelText(),
                         input->textValue()});
            const Answer a = answers.isEmpty() ? Answer{QMessageBox::NoButton, QString(), true}
                                               : answers.takeFirst();
            if (a.cancel) {
                input->reject();
            } else {
                input->setTextValue(a.text);
                input->accept();
            }
        }
    }

    QTimer m_timer;
};

} // namespace Exchange
