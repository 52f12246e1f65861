// The node-edge graph of a network in the DOT language.
#include "network.h"
#include "network_p.h"

#include "road/edge.h"
#include "road/node.h"

#include <QFile>
#include <QTextStream>

namespace Kavrela {

// Every identifier is written as a quoted DOT string, so that blanks, dashes
// and quotes neither break the graph nor end a name early.
static QString dotQuoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

static QString vertexName(const NetObject *node)
{
    return dotQuoted(QString::number(node->id()));
}

bool Network::exportToDOT(const QString &fileName)
{
    Q_D(Network);
    d->errorString.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        d->errorString = tr("Error saving file %1: %2").arg(fileName, file.errorString());
        return false;
    }
    QTextStream out(&file);
    const QString name = objectName().isEmpty() ? QStringLiteral("kavrel") : objectName();
    out << "digraph " << dotQuoted(name) << "{\n";

    QPointF origin(0, 0);
    const QList<Node *> nodes = findChildren<Node *>();
    for (Node *node : nodes) {
        const QPointF p = node->pos();
        if (origin == QPointF(0, 0))
            origin = p;
        // Vertices are named by node id, which is unique; a node's own name
        // becomes its label, so that nodes of equal names stay apart.
        out << '\t' << vertexName(node);
        const QString label = node->printableName();
        if (label != QString::number(node->id()))
            out << " [label=" << dotQuoted(label) << ", pos=\"";
        else
            out << " [pos=\"";
        out << (p.x() - origin.x()) << ',' << -(p.y() - origin.y()) << "\"];\n";
    }
    const QList<Edge *> edges = findChildren<Edge *>();
    for (Edge *edge : edges) {
        // An edge that lost one of its nodes has no arc to draw.
        if (!edge->start() || !edge->end())
            continue;
        out << '\t' << vertexName(edge->start()) << " -> " << vertexName(edge->end()) << ";\n";
    }
    out << '}';
    out.flush();
    if (out.status() != QTextStream::Ok || file.error() != QFile::NoError) {
        d->errorString = tr("Error saving file %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

} // namespace Kavrela
