/*
 * Takes the physical settings of a run from the input text or from arguments, checks them and
 * stores them once. The reading form of set only collects values and defaults, then hands them to
 * the other form, which does the storing. That one cuts gravity down to the chosen dimension,
 * builds the matching placement matrix, picks the length kernel and finally locks the object
 * through m_isSet.
 */
#include "io/globals.h"

#include <iostream>
#include <string>

#include "io/printer.h"
#include "io/reader.h"
#include "numerics/matrixOp.h"

// Defaults describe three dimensions without gravity, but the placement matrix is all zeros until
// set fills it. m_isSet starts false so that the first set is accepted.
globals::globals()
    : m_dimensionNumber(3), m_g(3, 0.0), m_rhoWater(1000.0), m_rhoAir(1.0), m_stillWaterLevel(1e32),
      m_dimMap(9, 0.0), m_isSet(false), m_l2Norm(&matrixOp::l2Norm3D) {}

globals::globals(int d, std::vector<double> g, double rhoWater, double rhoAir, double waterLevel)
    : globals() {
    set(d, g, rhoWater, rhoAir, waterLevel);
}

void globals::set(reader& input) {
    std::istream& in = input.input();
    int d = 3;
    double rhoWater = 1000.0, rhoAir = 1.0, waterLevel = 1e32;
    reader::read(in, "dimensionNumber", d, 3);
    reader::read(in, "waterDensity", rhoWater, 1000.0);
    reader::read(in, "airDensity", rhoAir, 1.0);
    reader::read(in, "waterLevel", waterLevel, 1e32);
    // The negated comparison also rejects a value that is not a number, which rhoWater < 0.0 would
    // let through.
    if (!(rhoWater >= 0.0)) printer::fatalBadValue("waterDensity", rhoWater, "zero or positive");
    if (!(rhoAir >= 0.0)) printer::fatalBadValue("airDensity", rhoAir, "zero or positive");

    std::vector<double> read;
    std::vector<double> g(3, 0.0);
    if (reader::read(in, "gravity", read)) {
        if (read.size() == 1) {
            // A single value is a factor on standard gravity along negative z: 1 gives (0, 0,
            // -9.81) and 0.5 gives (0, 0, -4.905).
            g = {0.0, 0.0, -9.81 * read[0]};
        } else if (read.size() == 3) {
            g = read;
        } else {
            printer::fatalError("gravity takes one value (1: standard gravity on, 0: off) or "
                                "three values (x, y, z); found " +
                                std::to_string(read.size()) + " values.");
        }
    }
    set(d, g, rhoWater, rhoAir, waterLevel);
}

void globals::set(int d, std::vector<double> g, double rhoWater, double rhoAir, double waterLevel) {
    if (m_isSet) {
        std::cout << "Warning: You are attempting to redefine your static global definitions. "
                     "Are you sure thats a good idea?... well, you can't!"
                  << std::endl;
        return;
    }
    // Both checks come before the first assignment and end in a throw, so a rejected call leaves
    // the object unchanged and still open to a later set.
    if (d < 1 || d > 3)
        printer::fatalError("dimensionNumber must be 1, 2 or 3; found " + std::to_string(d) + ".");
    if (g.size() != 3)
        printer::fatalError("the gravity vector needs three components (x, y, z); found " +
                            std::to_string(g.size()) + ".");

    m_dimensionNumber = d;
    m_rhoWater = rhoWater;
    m_rhoAir = rhoAir;
    m_stillWaterLevel = waterLevel;
    // d = 2 keeps x and z, d = 1 keeps x.
    matrixOp::projectToDim(d, g);
    m_g = g;

    // Entry i + 3 * j is component i of direction j. For d = 2 there are six entries: index 0 puts
    // the first coordinate on x, and index 5 = 2 + 3 * 1 puts the second on z. For d = 3 the ones
    // at 0, 4 and 8 form the identity.
    m_dimMap.assign(3 * d, 0.0);
    m_dimMap[0] = 1.0;
    if (d == 2) m_dimMap[5] = 1.0;
    if (d == 3) {
        m_dimMap[4] = 1.0;
        m_dimMap[8] = 1.0;
    }

    if (d == 1) m_l2Norm = &matrixOp::l2Norm1D;
    if (d == 2) m_l2Norm = &matrixOp::l2Norm2D;
    if (d == 3) m_l2Norm = &matrixOp::l2Norm3D;
    m_isSet = true;
}

void globals::printInputExample() {
    std::cout << " dimensionNumber = 3; % \t (-) number of dimensions\n"
              << " waterDensity    = 1000; % \t (kg/m3) water density\n"
              << " airDensity      = 1.0; \t % (kg/m3) air density\n"
              << " gravity         = 1; \t % gravity is turned on\n"
              << std::endl;
}
