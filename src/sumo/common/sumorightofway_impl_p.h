// Right of way at the junctions of a SUMO model, decided alike in both model
// generations: which movements are foes, which yields to which, how far a
// turn may drive into the junction before it waits, what a vehicle waiting
// there watches, and the junction's request rows. Everything is measured on
// paths in the plane (metres); each generation hands in its movements' paths.
// Included by one source of each library, after its SUMO item declarations.
#pragma once

#include "geometry/kernel/polyalgo.h"

#include <QHash>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

KAV_GENERATION_BEGIN

namespace SUMORightOfWay {

using Path = QVector<QPointF>;

// The most links SUMO takes at one junction (its junction logic is a table
// of this many rows). The requests of a junction grow with the square of
// its links; a model whose junction has more is refused before they are
// worked out.
const int maxJunctionLinks = 256;

// Vehicles on two paths closer than this touch each other.
const double vehicleClearance = 2.5;
// The least distance from where a turning vehicle waits, and from the way
// it drives to get there, to the paths of the movements it meets.
const double waitingClearance = 3.0;
// How far apart the starts of paths from neighbouring lanes may lie.
const double neighbourReach = 8.0;
// The shortest way into a junction worth waiting at; a turn with less room
// waits at its stop line.
const double shortestWait = 1.0;

inline double pointToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0.0;
    t = qBound(0.0, t, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

// The smallest distance from a point to the segments of a path.
inline double pointGap(const QPointF &p, const Path &q)
{
    double gap = std::numeric_limits<double>::infinity();
    for (int k = 1; k < q.size(); ++k)
        gap = qMin(gap, pointToSegment(p, q.at(k - 1), q.at(k)));
    return gap;
}

// The smallest distance between two paths that do not cross.
inline double pathGap(const Path &p, const Path &q)
{
    double gap = std::numeric_limits<double>::infinity();
    for (const QPointF &point : p)
        gap = qMin(gap, pointGap(point, q));
    for (const QPointF &point : q)
        gap = qMin(gap, pointGap(point, p));
    return gap;
}

inline QRectF bounds(const Path &path)
{
    if (path.isEmpty())
        return QRectF();
    double x0 = path.constFirst().x();
    double x1 = x0;
    double y0 = path.constFirst().y();
    double y1 = y0;
    for (const QPointF &p : path) {
        x0 = qMin(x0, p.x());
        x1 = qMax(x1, p.x());
        y0 = qMin(y0, p.y());
        y1 = qMax(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

inline double length(const Path &path)
{
    return KavKernel::PolyAlgo::length(path);
}

// The point at distance d along the path.
inline QPointF pointAt(const Path &path, double d)
{
    QPointF p;
    KavKernel::PolyAlgo::lineAtDistance(path, d, true, &p);
    return p;
}

// Whether two paths cross; side tells on which side of p the crossing
// segment of q starts, as the geometry kernel defines it.
inline bool crosses(const Path &p, const Path &q, bool *side = nullptr)
{
    return KavKernel::PolyAlgo::firstIntersection(p, q, side, nullptr);
}

// The gaps to q of the points along p, one every half metre from its start
// (on a path longer than a thousand such steps, a thousand points evenly
// spaced).
inline QVector<double> gapsAlong(const Path &p, const Path &q)
{
    QVector<double> gaps;
    const double total = length(p);
    const double step = qMax(0.5, total / 1000);
    for (int i = 0;; ++i) {
        const double d = i * step;
        gaps.append(pointGap(pointAt(p, qMin(d, total)), q));
        // Written so that a length that is not a number ends the loop too.
        if (!(d < total))
            break;
    }
    return gaps;
}

// Whether vehicles on two paths that do not cross come close enough to
// touch. Paths that begin side by side, on neighbouring lanes, and never
// come closer to each other downstream do not: their vehicles drive beside
// each other as on the lanes they come from.
inline bool besideEachOther(const Path &p, const Path &q);
inline void closestApproach(const Path &p, const Path &q, double *alongP, double *alongQ);

inline bool passClose(const Path &p, const Path &q)
{
    if (p.size() < 2 || q.size() < 2)
        return false;
    const QRectF reach =
        bounds(p).adjusted(-vehicleClearance, -vehicleClearance, vehicleClearance, vehicleClearance);
    if (!reach.intersects(bounds(q)) || pathGap(p, q) >= vehicleClearance)
        return false;
    if (besideEachOther(p, q))
        return false;
    // Paths running against each other where they come closest, both
    // well inside the junction, carry oncoming traffic, which passes as on
    // a two-way road (as opposite left turns do).
    double alongP = 0;
    double alongQ = 0;
    closestApproach(p, q, &alongP, &alongQ);
    const double margin = 1.0;
    const bool inside = alongP > margin && alongP < length(p) - margin && alongQ > margin
                        && alongQ < length(q) - margin;
    const QLineF dp = KavKernel::PolyAlgo::lineAtDistance(p, alongP, true, nullptr);
    const QLineF dq = KavKernel::PolyAlgo::lineAtDistance(q, alongQ, true, nullptr);
    if (inside && dp.length() > 0 && dq.length() > 0) {
        const double cosine = (dp.dx() * dq.dx() + dp.dy() * dq.dy()) / (dp.length() * dq.length());
        if (cosine < -0.5)
            return false;
    }
    return true;
}

// Where two paths come closest: the distances along each from its start
// to the points nearest each other, sampled every half metre (on a path
// longer than a thousand such steps, at a thousand points evenly spaced).
inline void closestApproach(const Path &p, const Path &q, double *alongP, double *alongQ)
{
    double best = std::numeric_limits<double>::infinity();
    *alongP = 0;
    *alongQ = 0;
    const double lengthP = length(p);
    const double lengthQ = length(q);
    const double stepP = qMax(0.5, lengthP / 1000);
    const double stepQ = qMax(0.5, lengthQ / 1000);
    for (int i = 0;; ++i) {
        const double dp = i * stepP;
        const QPointF a = pointAt(p, qMin(dp, lengthP));
        for (int j = 0;; ++j) {
            const double dq = j * stepQ;
            const QPointF b = pointAt(q, qMin(dq, lengthQ));
            const double gap = std::hypot(a.x() - b.x(), a.y() - b.y());
            if (gap < best) {
                best = gap;
                *alongP = qMin(dp, lengthP);
                *alongQ = qMin(dq, lengthQ);
            }
            // Written so that a length that is not a number ends the loop.
            if (!(dq < lengthQ))
                break;
        }
        if (!(dp < lengthP))
            break;
    }
}

// Whether vehicles on the two paths may meet: the paths cross or pass close.
inline bool meet(const Path &p, const Path &q)
{
    return crosses(p, q) || passClose(p, q);
}

// How far a vehicle may drive along path, at most limit, before it waits:
// every point of the way there keeps waitingClearance from each path of
// others, stepping back half a metre at a time. Less than shortestWait
// means there is no room to wait inside. Along a way longer than a thousand
// steps of half a metre (no junction is that wide) the steps grow, so that
// the work stays bounded.
inline double roomToWait(const Path &path, double limit, const QVector<const Path *> &others)
{
    if (others.isEmpty() || limit < shortestWait)
        return limit;
    const double step = qMax(0.5, limit / 1000);
    // The first point along the way that comes too close to another path;
    // the first metre is the stop line's, where vehicles wait anyway.
    double reach = limit;
    for (int i = 0;; ++i) {
        const double d = shortestWait + i * step;
        if (!(d < limit))
            break;
        const QPointF p = pointAt(path, d);
        bool clear = true;
        for (const Path *other : others) {
            if (pointGap(p, *other) < waitingClearance) {
                clear = false;
                break;
            }
        }
        if (!clear) {
            reach = d;
            break;
        }
    }
    if (reach >= limit) {
        const QPointF end = pointAt(path, limit);
        for (const Path *other : others) {
            if (pointGap(end, *other) < waitingClearance)
                return qMax(0.0, limit - 0.5);
        }
        return limit;
    }
    return qMax(0.0, reach - 0.5);
}

// Rank of a link's direction where two links of equal rank meet without a
// crossing: straight on before right turns before left turns and turning
// back.
inline int mergeRank(const QString &dir)
{
    if (dir == QLatin1String("s"))
        return 3;
    if (dir == QLatin1String("r"))
        return 2;
    if (dir == QLatin1String("l"))
        return 1;
    return 0;
}

// The heading of a path where it starts, as a unit vector; null when it has
// no length.
inline QPointF startHeading(const Path &path)
{
    for (int k = 1; k < path.size(); ++k) {
        const QPointF d = path.at(k) - path.at(0);
        const double length = std::hypot(d.x(), d.y());
        if (length > 1e-9)
            return d / length;
    }
    return QPointF();
}

// Whether two paths begin side by side, on neighbouring lanes, and never
// come closer to each other downstream than where they begin, or than
// vehicles touch.
inline bool besideEachOther(const Path &p, const Path &q)
{
    if (p.size() < 2 || q.size() < 2)
        return false;
    // Neighbouring stop lines may be staggered.
    const QPointF start = p.constFirst() - q.constFirst();
    if (std::hypot(start.x(), start.y()) >= neighbourReach)
        return false;
    const QPointF hp = startHeading(p);
    const QPointF hq = startHeading(q);
    // Heading the same way, within 30 degrees.
    if (QPointF::dotProduct(hp, hq) < 0.866)
        return false;
    const double tolerance = 0.1;
    for (const auto &pair : {qMakePair(&p, &q), qMakePair(&q, &p)}) {
        const QVector<double> gaps = gapsAlong(*pair.first, *pair.second);
        for (double gap : gaps) {
            if (gap < vehicleClearance && gap < gaps.constFirst() - tolerance)
                return false;
        }
    }
    return true;
}

// Of two links of equal rank that meet without crossing, whether the first
// must yield: the straighter one goes first, and between turns of one kind
// the one that has the other coming from its right yields.
inline bool yieldsAtMerge(const QString &dirA, const QString &dirB, const Path &pathA,
                          const Path &pathB)
{
    const int rankA = mergeRank(dirA);
    const int rankB = mergeRank(dirB);
    if (rankA != rankB)
        return rankA < rankB;
    const QPointF ha = startHeading(pathA);
    const QPointF hb = startHeading(pathB);
    // b comes from the right of a when b's heading is a's turned to the left.
    return ha.x() * hb.y() - ha.y() * hb.x() > 0;
}

// The heading of the last segment of a path, as a unit vector; null when it
// has no length.
inline QPointF endHeading(const Path &path)
{
    for (int k = path.size() - 2; k >= 0; --k) {
        const QPointF d = path.constLast() - path.at(k);
        const double length = std::hypot(d.x(), d.y());
        if (length > 1e-9)
            return d / length;
    }
    return QPointF();
}

// The main road through a junction where the lanes' give-way flags leave
// the approaches equal: of the approaches that do not give way (of all,
// when every one does), the two that run into the junction from most
// nearly opposite sides, within 60 degrees of a straight line; of two such
// pairs the one with more lanes, and of pairs alike in both the first with
// the approaches taken clockwise from north: netconvert decides an exact
// tie so, and its build of the converter input of a junction of equal arms
// then has the same main road. Each approach is given by its heading at the
// junction and its number of lanes. Empty when no two approaches qualify.
inline QSet<int> mainRoad(const QVector<QPointF> &headings, const QVector<int> &laneCounts,
                          const QVector<bool> &givesWay)
{
    QVector<int> candidates;
    for (int e = 0; e < headings.size(); ++e) {
        if (!givesWay.at(e))
            candidates.append(e);
    }
    if (candidates.isEmpty()) {
        for (int e = 0; e < headings.size(); ++e)
            candidates.append(e);
    }
    const double pi = 3.14159265358979323846;
    // The bearing of the side an approach comes from, clockwise from north
    // (the y axis), in [0, 2 pi).
    auto bearing = [&headings, pi](int e) {
        const QPointF from = -headings.at(e);
        const double angle = std::atan2(from.x(), from.y());
        return angle < 0 ? angle + 2 * pi : angle;
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&bearing](int a, int b) { return bearing(a) < bearing(b); });
    int bestA = -1;
    int bestB = -1;
    double bestScore = pi / 3;
    int bestLanes = -1;
    for (int a = 0; a < candidates.size(); ++a) {
        for (int b = a + 1; b < candidates.size(); ++b) {
            const QPointF ha = headings.at(candidates.at(a));
            const QPointF hb = headings.at(candidates.at(b));
            if (ha.isNull() || hb.isNull())
                continue;
            const double cosine = qBound(-1.0, QPointF::dotProduct(ha, hb), 1.0);
            const double score = pi - std::acos(cosine);
            const int lanes = laneCounts.at(candidates.at(a)) + laneCounts.at(candidates.at(b));
            if (score < bestScore - 1e-9 || (score < bestScore + 1e-9 && lanes > bestLanes)) {
                bestScore = score;
                bestLanes = lanes;
                bestA = candidates.at(a);
                bestB = candidates.at(b);
            }
        }
    }
    QSet<int> main;
    if (bestA >= 0)
        main << bestA << bestB;
    return main;
}

// Links of a junction that yield to each other in a circle, each to the
// next and the last to the first; empty when there is no circle.
inline QVector<int> yieldCircle(const std::vector<char> &response, int n)
{
    // Depth-first search: 0 unvisited, 1 on the path, 2 done.
    std::vector<char> mark(size_t(n), 0);
    QVector<int> path;
    QVector<int> circle;
    std::function<bool(int)> visit = [&](int i) {
        mark[size_t(i)] = 1;
        path.append(i);
        for (int k = 0; k < n; ++k) {
            if (!response[size_t(i) * size_t(n) + size_t(k)])
                continue;
            if (mark[size_t(k)] == 1) {
                circle = path.mid(path.indexOf(k));
                return true;
            }
            if (mark[size_t(k)] == 0 && visit(k))
                return true;
        }
        mark[size_t(i)] = 2;
        path.removeLast();
        return false;
    };
    for (int i = 0; i < n; ++i) {
        if (mark[size_t(i)] == 0 && visit(i))
            break;
    }
    return circle;
}

// Whether link from yields to link to through a chain of other links, each
// yielding to the next (the direct step from from to to left out).
inline bool yieldsThrough(const std::vector<char> &response, int n, int from, int to)
{
    std::vector<char> seen(size_t(n), 0);
    QVector<int> open{from};
    seen[size_t(from)] = 1;
    while (!open.isEmpty()) {
        const int i = open.takeLast();
        for (int k = 0; k < n; ++k) {
            if (!response[size_t(i) * size_t(n) + size_t(k)] || seen[size_t(k)]
                || (i == from && k == to))
                continue;
            if (k == to)
                return true;
            seen[size_t(k)] = 1;
            open.append(k);
        }
    }
    return false;
}

// What the request step of one junction needs beyond the junction itself,
// whose links are in link order (sortConnections) already.
struct RequestInput
{
    // The path of the movement through each internal lane of the junction,
    // by internal lane index, in the plane; empty where there is none.
    QVector<Path> paths;
    // The internal junction at the end of each split movement's first part
    // (of the whole model; not owned).
    const QHash<SUMOLane *, SUMOJunction *> *internalJunctionAfter = nullptr;
    // The shape of a lane in the plane.
    std::function<Path(const SUMOLane *)> laneShape;
    // The user's continuation flag of a link ("sumo_cont"); empty for none.
    std::function<QString(SUMOConnection *)> userCont;
};

// The right of way of a junction of type priority, traffic_light or
// unregulated: foes and responses of every two links, the states of its
// links, what its split movements watch where they wait, and its request
// rows (added to the junction).
inline void makeRequests(SUMOJunction *junction, const RequestInput &input)
{
    const bool priority = junction->type() == QLatin1String("priority");
    const QString major = QStringLiteral("M");
    const QString minor = QStringLiteral("m");
    const int tramClass = 8192;
    const int n = junction->internalLanesCount();
    // response[i * n + j]: link i yields to link j; foes: they conflict.
    std::vector<char> response(size_t(n) * size_t(n), 0);
    std::vector<char> foes(size_t(n) * size_t(n), 0);
    auto at = [n](int i, int j) { return size_t(i) * size_t(n) + size_t(j); };
    QVector<SUMOConnection *> links(n, nullptr);
    QVector<QSharedPointer<SUMOLane>> lanes(n);
    for (int i = 0; i < n; ++i) {
        links[i] = junction->connection(i);
        lanes[i] = junction->internalLane(i);
    }
    static const Path noPath;
    auto pathOf = [&input](int i) -> const Path & {
        return i < input.paths.size() ? input.paths.at(i) : noPath;
    };

    // The approaches of the junction (normal edges), and whether each
    // link comes from the main road.
    QVector<bool> fromMainRoad(n, false);
    {
        QList<SUMOEdge *> approaches;
        QVector<QPointF> headings;
        QVector<int> laneCounts;
        QVector<bool> givesWay;
        QVector<int> approachOf(n, -1);
        for (int i = 0; i < n; ++i) {
            SUMOConnection *link = links.at(i);
            SUMOEdge *edge = link ? link->fromEdge() : nullptr;
            if (!edge || !edge->function().isEmpty() || !input.laneShape)
                continue;
            int e = approaches.indexOf(edge);
            if (e < 0) {
                e = approaches.size();
                approaches.append(edge);
                const QList<QSharedPointer<SUMOLane>> edgeLanes = edge->lanes();
                bool all = !edgeLanes.isEmpty();
                for (const QSharedPointer<SUMOLane> &lane : edgeLanes)
                    all = all && lane->giveWay();
                headings.append(endHeading(input.laneShape(edgeLanes.constFirst().data())));
                laneCounts.append(edgeLanes.size());
                givesWay.append(all);
            }
            approachOf[i] = e;
        }
        const QSet<int> main = mainRoad(headings, laneCounts, givesWay);
        for (int i = 0; i < n; ++i)
            fromMainRoad[i] = main.contains(approachOf.at(i));
    }

    if (n > 0) {
        QHash<SUMOLane *, SUMOConnection *> linkThrough;
        for (int k = 0; k < junction->connectionsCount(); ++k) {
            SUMOConnection *link = junction->connection(k);
            if (link && link->via() && !linkThrough.contains(link->via().data()))
                linkThrough.insert(link->via().data(), link);
        }
        // Pairs of foes in the order decided; those of equal rank decided by
        // their positions are marked (byPosition[i * n + j], i < j).
        QList<QPair<int, int>> ranked;
        std::vector<char> byPosition(size_t(n) * size_t(n), 0);
        // soft[i * n + j], i < j: decided by where the paths meet rather
        // than by the lanes' ranks.
        std::vector<char> soft(size_t(n) * size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            for (int j = n - 1; j > i; --j) {
                const QSharedPointer<SUMOLane> &laneI = lanes.at(i);
                const QSharedPointer<SUMOLane> &laneJ = lanes.at(j);
                if (!laneI || !laneJ)
                    continue;
                SUMOEdge *edgeI = laneI->edge();
                SUMOEdge *edgeJ = laneJ->edge();
                if (edgeI == edgeJ)
                    continue;
                // Pedestrians on two crossings never wait for each other:
                // SUMO knows no crossing that is the foe of another and
                // fails in its first step on a junction that names one.
                if (edgeI && edgeJ && edgeI->function() == QLatin1String("crossing")
                    && edgeJ->function() == QLatin1String("crossing"))
                    continue;
                // Links that leave one lane share their start, not a
                // conflict; links into one lane always meet at its start.
                SUMOConnection *linkI = links.at(i);
                SUMOConnection *linkJ = links.at(j);
                SUMOLane *fromI = linkI ? linkI->from().data() : nullptr;
                SUMOLane *fromJ = linkJ ? linkJ->from().data() : nullptr;
                if (fromI && fromI == fromJ)
                    continue;
                const Path &pathI = pathOf(i);
                const Path &pathJ = pathOf(j);
                // Links into one lane merge there; links from two edges into
                // one edge meet there too, unless they run side by side,
                // each into its own lane, as a ramp into its added lane.
                SUMOEdge *toEdgeI = linkI && linkI->to() ? linkI->to()->edge() : nullptr;
                SUMOEdge *toEdgeJ = linkJ && linkJ->to() ? linkJ->to()->edge() : nullptr;
                const bool merging =
                    linkI && linkJ && linkI->to()
                    && (linkI->to() == linkJ->to()
                        || (toEdgeI && toEdgeI == toEdgeJ && linkI->fromEdge() != linkJ->fromEdge()
                            && !besideEachOther(pathI, pathJ)));
                bool side = false;
                const bool crossing = crosses(pathI, pathJ, &side);
                const bool recorded =
                    edgeI && edgeJ && (edgeI->hasConflict(edgeJ) || edgeJ->hasConflict(edgeI));
                const bool pedestrians = (edgeI && edgeI->isCrossing()) || (edgeJ && edgeJ->isCrossing());
                const bool close = !crossing && !recorded && !merging && linkI && linkJ
                                   && !pedestrians && passClose(pathI, pathJ);
                if (!crossing && !recorded && !merging && !close)
                    continue;
                if (!crossing && !recorded)
                    side = yieldsAtMerge(linkI ? linkI->dir() : QString(),
                                         linkJ ? linkJ->dir() : QString(), pathI, pathJ);
                foes[at(i, j)] = foes[at(j, i)] = 1;
                if (edgeI && edgeI->isCrossing()) {
                    response[at(j, i)] = 1;
                    continue;
                }
                if (edgeJ && edgeJ->isCrossing()) {
                    response[at(i, j)] = 1;
                    continue;
                }
                const bool splitI = linkI && linkI->via() && linkI->via()->linkedLane();
                const bool splitJ = linkJ && linkJ->via() && linkJ->via()->linkedLane();
                const bool tramI = laneI->allowed() & tramClass;
                const bool tramJ = laneJ->allowed() & tramClass;
                if (laneI->giveWay() != laneJ->giveWay()) {
                    response[at(i, j)] = laneI->giveWay();
                    response[at(j, i)] = laneJ->giveWay();
                } else if (tramI != tramJ) {
                    response[at(tramJ ? i : j, tramJ ? j : i)] = 1;
                } else if (fromMainRoad.at(i) != fromMainRoad.at(j)) {
                    // Off the main road yields to it.
                    response[at(fromMainRoad.at(j) ? i : j, fromMainRoad.at(j) ? j : i)] = 1;
                } else if (close) {
                    // SUMO keeps vehicles on paths that do not cross apart
                    // only by their times of entry: of two that pass close,
                    // the one that reaches the close stretch first goes
                    // first and is gone when the other gets there.
                    double alongI = 0;
                    double alongJ = 0;
                    closestApproach(pathI, pathJ, &alongI, &alongJ);
                    const bool iYields = alongI > alongJ || (alongI == alongJ && side);
                    response[at(iYields ? i : j, iYields ? j : i)] = 1;
                    soft[at(i, j)] = 1;
                } else if (splitI != splitJ) {
                    // Of two alike, the one that waits inside the junction
                    // yields: the other waits at its stop line, where the
                    // waiting one could not tell it from the traffic it
                    // waits for on the same lane.
                    response[at(splitI ? i : j, splitI ? j : i)] = 1;
                    soft[at(i, j)] = 1;
                } else {
                    response[at(side ? i : j, side ? j : i)] = 1;
                    byPosition[at(i, j)] = 1;
                    soft[at(i, j)] = 1;
                }
                ranked.append(qMakePair(i, j));
            }
        }

        // Links of equal rank that yield to each other in a circle, as four
        // left turns of equal arms do, would wait for ever. Within a circle
        // the straighter of two links goes first, and of two alike the
        // earlier one. Only pairs decided by their positions can close a
        // circle, and each is turned at most once.
        auto yieldsByOrder = [&links](int i, int j) {
            const int rankI = links.at(i) ? mergeRank(links.at(i)->dir()) : 0;
            const int rankJ = links.at(j) ? mergeRank(links.at(j)->dir()) : 0;
            return rankI != rankJ ? rankI < rankJ : i > j;
        };
        for (QVector<int> circle = yieldCircle(response, n); !circle.isEmpty();
             circle = yieldCircle(response, n)) {
            bool turned = false;
            for (int c = 0; c < circle.size(); ++c) {
                const int i = circle.at(c);
                const int j = circle.at((c + 1) % circle.size());
                if (yieldsByOrder(i, j) || !byPosition[at(qMin(i, j), qMax(i, j))])
                    continue;
                response[at(i, j)] = 0;
                response[at(j, i)] = 1;
                turned = true;
            }
            if (!turned)
                break;
        }

        // A vehicle waiting inside a split movement watches every link from
        // the lanes whose traffic it waits for, foes that yield to it
        // among them: such a foe would wait for it in turn. Where only the
        // meeting of the paths decided, the split movement yields instead.
        for (bool changed = true; changed;) {
            changed = false;
            for (int i = 0; i < n; ++i) {
                SUMOConnection *link = links.at(i);
                if (!link || !link->via() || !link->via()->linkedLane())
                    continue;
                QSet<SUMOLane *> watched;
                for (int k = 0; k < n; ++k) {
                    if (links.at(k) && response[at(i, k)] && !response[at(k, i)])
                        watched.insert(links.at(k)->from().data());
                }
                for (int k = 0; k < n; ++k) {
                    SUMOConnection *foe = links.at(k);
                    if (k == i || !foe || !response[at(k, i)] || response[at(i, k)]
                        || !soft[at(qMin(i, k), qMax(i, k))]
                        || !watched.contains(foe->from().data()))
                        continue;
                    // A turn that would close a circle of links yielding
                    // to each other is left: they would wait for ever.
                    if (yieldsThrough(response, n, k, i))
                        continue;
                    // Each pair turns once, so that this ends.
                    response[at(k, i)] = 0;
                    response[at(i, k)] = 1;
                    byPosition[at(qMin(i, k), qMax(i, k))] = 0;
                    soft[at(qMin(i, k), qMax(i, k))] = 0;
                    changed = true;
                }
            }
        }

        if (!priority) {
            for (const auto &pair : qAsConst(ranked)) {
                const bool iYields = response[at(pair.first, pair.second)];
                if (SUMOConnection *link = linkThrough.value(lanes.at(pair.first).data()))
                    link->setState(iYields ? minor : major);
                if (SUMOConnection *link = linkThrough.value(lanes.at(pair.second).data()))
                    link->setState(iYields ? major : minor);
            }
        }
    }

    if (priority) {
        // A link that yields to any other is a minor one.
        for (int i = 0; i < n; ++i) {
            SUMOConnection *link = links.at(i);
            if (!link || !link->via())
                continue;
            bool yields = false;
            for (int k = 0; k < n && !yields; ++k)
                yields = response[at(i, k)];
            link->setState(yields ? minor : major);
        }
    }

    // A vehicle waiting inside a split movement watches the vehicles on the
    // lanes of the links it conflicts with, and the approaches of those it
    // yields to. A split foe waits before it meets anybody: its first part
    // counts only where it meets the waiting movement all the same, and its
    // vehicles come from there onto its second part.
    for (int i = 0; i < n; ++i) {
        SUMOConnection *link = links.at(i);
        SUMOJunction *waiting = link && link->via() && input.internalJunctionAfter
                                    ? input.internalJunctionAfter->value(link->via().data())
                                    : nullptr;
        if (!waiting)
            continue;
        for (int k = 0; k < n; ++k) {
            SUMOConnection *foe = links.at(k);
            if (k == i || !foes[at(i, k)] || !foe)
                continue;
            const QSharedPointer<SUMOLane> first = foe->via();
            const bool split = first && first->linkedLane();
            if (split && input.laneShape && meet(input.laneShape(first.data()), pathOf(i)))
                waiting->addInternalLane(first, nullptr);
            if (const QSharedPointer<SUMOLane> lane = lanes.at(k))
                waiting->addInternalLane(lane, nullptr);
            if (!response[at(i, k)] || response[at(k, i)])
                continue;
            const QList<QSharedPointer<SUMOLane>> listed = waiting->incomingLanes();
            if (foe->from() && !listed.contains(foe->from()))
                waiting->addIncomingLane(foe->from());
            if (split && !listed.contains(first))
                waiting->addIncomingLane(first);
        }
    }

    // Row j: the last character stands for link 0.
    for (int j = 0; j < n; ++j) {
        QString responseText(n, QLatin1Char('0'));
        QString foesText(n, QLatin1Char('0'));
        for (int k = 0; k < n; ++k) {
            if (response[at(j, n - 1 - k)])
                responseText[k] = QLatin1Char('1');
            if (foes[at(j, n - 1 - k)])
                foesText[k] = QLatin1Char('1');
        }
        QString cont;
        if (SUMOConnection *link = links.at(j)) {
            if (input.userCont)
                cont = input.userCont(link);
            // A link continues into the junction without waiting at its
            // stop line only where it has somewhere inside to wait.
            const bool split = link->via() && link->via()->linkedLane();
            if (cont.isEmpty())
                cont = split && (link->forcedCont() || link->dir() == QLatin1String("l"))
                           ? QStringLiteral("1")
                           : QStringLiteral("0");
        }
        junction->addRequest(responseText, foesText, cont);
    }
}

} // namespace SUMORightOfWay

KAV_GENERATION_END
