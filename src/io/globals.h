#pragma once
// Process-wide physical settings of the run, set once and then read only:
// number of space dimensions d (1, 2 or 3), gravity (d components), water and
// air density, still water level, and the 3 x d placement matrix m_dimMap
// (stored column by column; column j is the direction in three-dimensional
// space of the run's coordinate j: d = 2 uses x and z, d = 1 uses x only).
// Setting them also selects matrixOp::l2Norm for d. A second set prints a
// warning and changes nothing.

#include <vector>

class reader;

class globals {
public:
    globals();
    /// Calls set with the same values.
    globals(int d, std::vector<double> g, double rhoWater, double rhoAir, double waterLevel);

    /// Reads "dimensionNumber", "waterDensity", "airDensity", "waterLevel" and "gravity".
    static void set(reader& input);
    /// Sets everything once per process; g has three components (x, y, z).
    static void set(int d, std::vector<double> g, double rhoWater, double rhoAir,
                    double waterLevel);
    /// Prints an example of the input keys on the console.
    static void printInputExample();

    static int m_dimensionNumber;
    static std::vector<double> m_g;
    static double m_rhoWater;
    static double m_rhoAir;
    static double m_stillWaterLevel;
    static std::vector<double> m_dimMap;
    static bool m_isSet;
};
