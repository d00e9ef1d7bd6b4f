#pragma once
// Physical settings of one instance, set once and then read only: number of
// space dimensions d (1, 2 or 3), gravity (d components), water and air
// density, still water level, and the 3 x d placement matrix m_dimMap (stored
// column by column; column j is the direction in three-dimensional space of
// the run's coordinate j: d = 2 uses x and z, d = 1 uses x only). Setting them
// also selects the vector-length kernel m_l2Norm for d. A second set of the
// same object prints a warning and changes nothing.
//
// Each instance has its own object: its reader creates it, and every object
// built from that reader keeps a shared pointer to it. Instances with other
// settings live beside it in one process; after set-up it is only read, so
// the objects of one instance may run on a thread of their own.

#include <vector>

#include "numerics/matrixOp.h"

class reader;

class globals {
public:
    globals();
    /// Calls set with the same values.
    globals(int d, std::vector<double> g, double rhoWater, double rhoAir, double waterLevel);

    /// Reads "dimensionNumber", "waterDensity", "airDensity", "waterLevel" and "gravity".
    void set(reader& input);
    /// Sets everything once; g has three components (x, y, z).
    void set(int d, std::vector<double> g, double rhoWater, double rhoAir, double waterLevel);
    /// Prints an example of the input keys on the console.
    static void printInputExample();

    int m_dimensionNumber;
    std::vector<double> m_g;
    double m_rhoWater;
    double m_rhoAir;
    double m_stillWaterLevel;
    std::vector<double> m_dimMap;
    bool m_isSet;
    /// Point-wise vector length for d components.
    matrixOp::normKernel m_l2Norm;
};
