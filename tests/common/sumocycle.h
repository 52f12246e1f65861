// A fixed-time signal cycle for the traffic lights of a SUMO network, made
// from the signal groups the export's signal-definition file lists: each
// group green in turn, then yellow, then all red, the links of no group red.
// Links no group releases get phases of their own after the groups', one per
// incoming edge (the pedestrians' links one together), so that every
// movement is served. Independent of the model generation: it only reads
// the files SUMO reads.
#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace SumoCycle {

// What the cycle needs of one network file: per traffic light the number of
// links (the length of its phases' states) and the from-edge of each link
// index; per traffic-light junction the link indices each request row
// yields to.
struct Signals
{
    QMap<QString, int> linkCount;
    QHash<QString, QHash<int, QString>> fromEdge;
    QHash<QString, QHash<int, QSet<int>>> yieldsTo;

    bool read(const QString &netPath)
    {
        QFile file(netPath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QXmlStreamReader r(&file);
        QString tl;
        QString junction;
        bool signalised = false;
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = r.attributes();
            auto value = [&a](const char *name) { return a.value(QLatin1String(name)).toString(); };
            if (r.name() == QLatin1String("tlLogic")) {
                tl = value("id");
            } else if (r.name() == QLatin1String("phase") && !tl.isEmpty()) {
                linkCount[tl] = qMax(linkCount.value(tl), value("state").size());
            } else if (r.name() == QLatin1String("junction")) {
                junction = value("id");
                signalised = value("type") == QLatin1String("traffic_light");
            } else if (r.name() == QLatin1String("request") && signalised) {
                const QString response = value("response");
                QSet<int> &rows = yieldsTo[junction][value("index").toInt()];
                for (int k = 0; k < response.size(); ++k) {
                    if (response.at(response.size() - 1 - k) == QLatin1Char('1'))
                        rows.insert(k);
                }
            } else if (r.name() == QLatin1String("connection") && a.hasAttribute("tl")
                       && a.hasAttribute("linkIndex")) {
                fromEdge[value("tl")].insert(value("linkIndex").toInt(), value("from"));
            }
        }
        return !r.hasError();
    }
};

// The signal groups of each traffic-light junction of a signal-definition
// file: the link indices of each "sg" in file order.
inline QHash<QString, QList<QVector<int>>> readGroups(const QString &tlDefPath)
{
    QHash<QString, QList<QVector<int>>> groups;
    QFile file(tlDefPath);
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    QXmlStreamReader r(&file);
    QString junction;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("junction")) {
            junction = r.attributes().value(QLatin1String("id")).toString();
        } else if (r.name() == QLatin1String("sg") && !junction.isEmpty()) {
            QVector<int> indices;
            const QStringList parts =
                r.readElementText(QXmlStreamReader::IncludeChildElements).split(QLatin1Char(','));
            for (const QString &part : parts) {
                bool ok = false;
                const int index = part.trimmed().toInt(&ok);
                if (ok)
                    indices << index;
            }
            groups[junction] << indices;
        }
    }
    return groups;
}

// The phases of one traffic light: the groups, then the links of no group
// by from-edge (an internal from-edge: the pedestrians').
inline QList<QVector<int>> phaseGroups(const QList<QVector<int>> &groups, int count,
                                       const QHash<int, QString> &fromEdge)
{
    QList<QVector<int>> phases;
    QSet<int> covered;
    for (const QVector<int> &group : groups) {
        QVector<int> green;
        for (int index : group) {
            if (index >= 0 && index < count) {
                green << index;
                covered.insert(index);
            }
        }
        if (!green.isEmpty())
            phases << green;
    }
    QStringList order;
    QHash<QString, QVector<int>> rest;
    for (int index = 0; index < count; ++index) {
        if (covered.contains(index))
            continue;
        QString edge = fromEdge.value(index);
        if (edge.startsWith(QLatin1Char(':')))
            edge = QStringLiteral(":");
        if (!rest.contains(edge))
            order << edge;
        rest[edge] << index;
    }
    for (const QString &edge : qAsConst(order))
        phases << rest.value(edge);
    return phases;
}

// Writes to outPath a "tlLogic" of program "cycle" for every traffic light
// of the network at netPath: green (G where a link yields to no other green
// link of the phase, g where it does, as the request rows say), yellow and
// all red for each phase. The phases and the request rows are those of the
// network yieldRows was read from (of netPath when it is null), so that two
// builds of one network get the same cycle. False when a file cannot be
// read or written, or there is no traffic light.
inline bool writeCycle(const QString &tlDefPath, const QString &netPath, const QString &outPath,
                       const Signals *yieldRows = nullptr, int green = 25)
{
    Signals net;
    if (!net.read(netPath) || net.linkCount.isEmpty())
        return false;
    const Signals &rows = yieldRows ? *yieldRows : net;
    const QHash<QString, QList<QVector<int>>> groups = readGroups(tlDefPath);
    QFile file(outPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter w(&file);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("additional"));
    for (auto it = net.linkCount.cbegin(); it != net.linkCount.cend(); ++it) {
        // The phases of the network of the rows: a network built from the
        // same input gets the same cycle, links it lacks left out.
        const int count = it.value();
        const QList<QVector<int>> phases =
            phaseGroups(groups.value(it.key()), rows.linkCount.value(it.key(), count),
                        rows.fromEdge.value(it.key()));
        if (phases.size() < 2)
            continue;
        const QHash<int, QSet<int>> yieldRowsOf = rows.yieldsTo.value(it.key());
        w.writeStartElement(QStringLiteral("tlLogic"));
        w.writeAttribute(QStringLiteral("id"), it.key());
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("static"));
        w.writeAttribute(QStringLiteral("programID"), QStringLiteral("cycle"));
        w.writeAttribute(QStringLiteral("offset"), QStringLiteral("0"));
        auto phase = [&w](int duration, const QString &state) {
            w.writeStartElement(QStringLiteral("phase"));
            w.writeAttribute(QStringLiteral("duration"), QString::number(duration));
            w.writeAttribute(QStringLiteral("state"), state);
            w.writeEndElement();
        };
        for (const QVector<int> &greenLinks : phases) {
            QString state(count, QLatin1Char('r'));
            QString amber(count, QLatin1Char('r'));
            for (int index : greenLinks) {
                if (index >= count)
                    continue;
                bool yields = false;
                for (int other : greenLinks)
                    yields = yields || (other != index && yieldRowsOf.value(index).contains(other));
                state[index] = yields ? QLatin1Char('g') : QLatin1Char('G');
                amber[index] = QLatin1Char('y');
            }
            phase(green, state);
            phase(3, amber);
            phase(2, QString(count, QLatin1Char('r')));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return file.error() == QFile::NoError;
}

// The additional files a SUMO configuration file names, comma-separated.
inline QString configAdditionals(const QString &configPath)
{
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader r(&file);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement
            && r.name() == QLatin1String("additional-files"))
            return r.attributes().value(QLatin1String("value")).toString();
    }
    return QString();
}

// SUMO's arguments that add the cycle file to a configuration's additional
// files (in the configuration's directory).
inline QStringList withCycle(const QString &configPath, const QString &cycleFile)
{
    const QString listed = configAdditionals(configPath);
    return {QStringLiteral("--additional-files"),
            listed.isEmpty() ? cycleFile : listed + QLatin1Char(',') + cycleFile};
}

} // namespace SumoCycle
