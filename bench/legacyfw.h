// The legacy network's all-pairs routes over a grid (kept in a source file of
// its own: the legacy classes live in the global namespace).
#pragma once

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

// Builds legacy grids of 15 x 15 and 30 x 30 junctions and times the routes
// between the dead ends; returns false when a run failed.
bool legacyRoutingFigures(const LegacyBenchOutput &out);

// Builds the same grids of 15 x 15 and 30 x 30 junctions and times the SUMO
// model of each; returns false when a model could not be made.
bool legacyToSumoFigures(const LegacyBenchOutput &out);
