// The legacy network's figures over grids: its all-pairs routes, its SUMO
// model and the speed of its geometry pass (kept in a source file of its own:
// the legacy classes live in the global namespace).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct LegacyBenchOutput
{
    // Prints one "name: value" line.
    std::function<void(const char *, const QString &)> figure;
    // Peak resident set size in MB since the last reset.
    std::function<double()> peakMB;
    // Resets the peak; false when the system cannot.
    std::function<bool()> resetPeak;
};

class Kavrel;

// The legacy grid: n x n junctions 150 m apart, two-way edges with two lanes
// each way, a dead-end stub at every border junction, and (with connections)
// the automatic connections of every junction.
void buildLegacyGrid(Kavrel *net, int n, bool connections = true);
// The document of that grid (by default without connections), built on a
// fresh plane at the benchmarks' base point (which stays defined afterwards).
QByteArray legacyGridDocument(int n, bool connections = false);

// Builds legacy grids of 15 x 15 and 30 x 30 junctions and times the routes
// between the dead ends; returns false when a run failed.
bool legacyRoutingFigures(const LegacyBenchOutput &out);

// Builds the same grids of 15 x 15 and 30 x 30 junctions and times the SUMO
// model of each; returns false when a model could not be made.
bool legacyToSumoFigures(const LegacyBenchOutput &out);

// Loads a document of objects without ids twice, once with its next new id
// in the range of ids and once at the end of the range (every new id is then
// the free one nearest the lowest), and prints the ratio of the two loads,
// which stays near 1 when a new id costs amortised constant time. False when
// a load failed or the ids came out otherwise.
bool legacyIdsPastTheEndFigures(const LegacyBenchOutput &out, int objects);

// Times the build of grids of 15 x 15, 30 x 30 and 60 x 60 junctions through
// the API, and on the two larger ones one node drag step and one lane-width
// edit, each with the geometry pass it starts; counts the points converted
// through PROJ per drag step; prints the growth of each figure with the size
// against its target. False when a grid came out without geometry.
bool legacyGeometryPassFigures(const LegacyBenchOutput &out);

// Builds one n x n grid through the API up to its first complete geometry
// and prints its time and the points converted through PROJ (for profiles
// at one size). False when the grid came out without geometry.
bool legacyBuildFigure(const LegacyBenchOutput &out, int n);

// What legacySceneFigures measures: the plain legacy load, the scene
// network's load with the drag step and the whole pass, or both with their
// ratio.
enum class LegacySceneParts { Plain, Scene, Both };

// Loads the document of each n x n grid into the legacy scene network and
// times it against a plain legacy load; times a node item's drag step against
// a whole-network pass. False when a load failed.
bool legacySceneFigures(const LegacyBenchOutput &out, const QList<int> &sizes,
                        LegacySceneParts parts = LegacySceneParts::Both);

// Opens and accepts a demand matrix in the legacy editor's dialog on the
// grids of 25 x 25 and 50 x 50 junctions (their dead-end stubs are the
// matrix edges), new and then reopened; prints the time of each and the
// growth. False when a matrix did not come out with every stub.
bool legacyMatrixDialogFigures(const LegacyBenchOutput &out);

// Loads each n x n grid into the legacy editor and times putting every
// top-level object into its object tree. False when a load failed.
bool legacyTreeFigures(const LegacyBenchOutput &out, const QList<int> &sizes);

// Loads grids of 30 x 30 and 60 x 60 junctions (with their connections) into
// the legacy editor and times the undo of one junction's removal on both and
// of uniting two neighbouring junctions on the larger; prints the growth from
// 30 to 60 against its target (at most 1.5 times) and whether each undo took
// under 50 ms. False when a load or a step failed.
bool legacyUndoFigures(const LegacyBenchOutput &out);

// Loads each n x n grid into the legacy editor with a street-level view and
// times one pointer move in the add-edges tool; prints the growth from the
// first size to the last against its target (at most 1.5 times). False when
// a load failed.
bool legacyHoverFigures(const LegacyBenchOutput &out, const QList<int> &sizes);
