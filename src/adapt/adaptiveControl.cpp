/*
 * Decides where the mesh of a cable is split, merged or given another polynomial order, judging by
 * the jumps of the tension between neighbouring elements. In adapt, setFlags writes the wanted
 * change into the elements, m_flag for levels and m_pFlag for orders; the smoothing passes then
 * adjust these flags so that neighbours stay close, and adaptivity::hAdapt and pAdapt are called
 * to act on them. The cable's m_adaptivity chooses the path: 0 does nothing, 1 changes orders, 2
 * levels, 3 and above both. setContainerSizes applies the same modes and limits to the cable's
 * storage.
 */
#include "adapt/adaptiveControl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "adapt/adaptivity.h"
#include "cable/cable.h"
#include "io/printer.h"
#include "io/reader.h"
#include "numerics/basis.h"
#include "numerics/numLib.h"

// These values repeat the fallbacks in initialise and must change together with them; 1e-8 is the
// square of the default tolerance 0.0001.
adaptiveControl::adaptiveControl()
    : m_hMaxLevel(5), m_pMaxLevel(12), m_pMinLevel(1), m_hDifference(1), m_pDifference(1),
      m_hRefineTol2(1e-8), m_hMergeTol(0.01), m_pRefineTol2(1e-8), m_pMergeTol(0.01),
      m_minTension(1.0), m_shocks(1) {}

adaptiveControl::adaptiveControl(reader& in) : adaptiveControl() {
    initialise(in);
}

void adaptiveControl::initialise(reader& in) {
    std::istream& file = in.input();
    m_hMaxLevel = reader::read(file, "adaptivity.hMaxLevel", 5);
    m_pMaxLevel = reader::read(file, "adaptivity.pMaxLevel", 12);
    m_pMinLevel = reader::read(file, "adaptivity.pMinLevel", 1);
    m_hDifference = reader::read(file, "adaptivity.hDifference", 1);
    m_pDifference = reader::read(file, "adaptivity.pDifference", 1);
    // The general tolerance is the fallback for the two specific ones. With tol = 0.001 and
    // pRefineTol = 0.01, the stored squares are 1e-6 for levels and 1e-4 for orders.
    const double tol = reader::read(file, "adaptivity.tol", 0.0001);
    const double hTol = reader::read(file, "adaptivity.hRefineTol", tol);
    const double pTol = reader::read(file, "adaptivity.pRefineTol", tol);
    // Squared once here, because the flag methods compare the error indicator directly with the
    // square.
    m_hRefineTol2 = hTol * hTol;
    m_pRefineTol2 = pTol * pTol;
    const double mergeTol = reader::read(file, "adaptivity.mergeTol", 0.01);
    m_hMergeTol = reader::read(file, "adaptivity.hMergeTol", mergeTol);
    m_pMergeTol = reader::read(file, "adaptivity.pMergeTol", mergeTol);
    m_minTension = reader::read(file, "adaptivity.minTension", 1.0);
    m_shocks = reader::read(file, "adaptivity.shocks", 1);
    // A negative level would size the stores below the mesh they already hold.
    if (m_hMaxLevel < 0)
        printer::fatalError("adaptivity.hMaxLevel = " + std::to_string(m_hMaxLevel) +
                            " must be 0 or more.");
    if (m_pMaxLevel < 1)
        printer::fatalError("adaptivity.pMaxLevel = " + std::to_string(m_pMaxLevel) +
                            " must be 1 or more.");
}

// Sizes the storage of the cable for the largest level and order that its mode may reach. Mode 1
// never splits and asks for level 0; mode 2 keeps its orders, so m_pMaxLevel plays no part there,
// neither in the check nor in the size.
void adaptiveControl::setContainerSizes(cable& line) {
    const int mode = line.m_adaptivity;
    if (mode == 0) return;
    if (mode != 2 && m_pMaxLevel > line.m_numLib.m_pMax)
        printer::fatalError("Cable " + line.m_cableName + " may raise its order up to " +
                            "adaptivity.pMaxLevel = " + std::to_string(m_pMaxLevel) +
                            ", but the order library holds orders up to numLib.pMax = " +
                            std::to_string(line.m_numLib.m_pMax) + ".");
    // Never below the orders the mesh already has.
    int maxP = 0;
    // The input mesh may start above m_pMaxLevel: with orders up to 14 and a limit of 12, storage
    // for 14 is requested.
    for (const element& e : line.m_state.m_elements)
        maxP = std::max(maxP, e.m_polyOrder);
    if (mode == 1)
        line.setContainerSizes(0, std::max(maxP, m_pMaxLevel));
    else
        line.setContainerSizes(m_hMaxLevel, mode == 2 ? maxP : std::max(maxP, m_pMaxLevel));
}

bool adaptiveControl::adapt(cable& line) {
    const int mode = line.m_adaptivity;
    if (mode == 0 || !setFlags(line)) return false;
    std::vector<element>& elements = line.m_state.m_elements;
    if (mode == 1) {
        pSmoothRefine(elements);
        return adaptivity::pAdapt(line, 0);
    }
    // Runs while the level flags are still pending, because pSmoothRefine uses them to find
    // siblings about to merge and brings both to one order first.
    if (mode >= 3) {
        pSmoothRefine(elements);
        adaptivity::pAdapt(line, 1);
    }
    // A flag of n splits one level per pass, and each pass may ask neighbours for more.
    do {
        hSmoothFlags(elements);
    } while (adaptivity::hAdapt(line));
    // Lower orders are smoothed only now, on the neighbours that exist after the splits and
    // merges.
    if (mode >= 3) {
        pSmoothCoarsen(elements);
        adaptivity::pAdapt(line, -1);
    }
    return false;
}

// Clears the flags of the last round, then compares the tension on both sides of each element
// boundary and lets the method for the mode set new ones. Returns whether one of them asked for a
// change. The tension array holds m_quadOrder values per element, one element after the other, and
// offset follows that layout.
bool adaptiveControl::setFlags(cable& line) {
    cableState& state = line.m_state;
    std::vector<element>& elements = state.m_elements;
    // The start jump below reads T[0], which needs at least one element.
    if (elements.empty()) return false;
    const numLib& lib = line.m_numLib;
    const double* T = line.m_tension.data();
    const int d = state.m_dim;

    // Mean tension magnitude along the cable normalises the jumps.
    double integral = 0.0;
    int offset = 0;
    for (element& e : elements) {
        e.m_flag = 0;
        e.m_pFlag = 0;
        integral += lib.m_bases[e.m_polyOrder].integrateNodal(T + offset, 0.5 * e.m_deltax);
        offset += e.m_quadOrder;
    }
    // The floor avoids a division by zero on a cable without tension.
    const double Tbar = std::max(1e-10, std::fabs(integral) / line.m_length);
    // The limit is given as a force and must be in the units of T: with a force scale of 1000, a
    // limit of 1 becomes 0.001 in a scaled run.
    const double Tmin = m_minTension / (line.m_isDimensional ? 1.0 : line.m_scales.m_forceScale);
    auto norm = [d](const std::vector<double>& v) {
        double s = 0.0;
        for (int c = 0; c < d; ++c)
            s += v[c] * v[c];
        return std::sqrt(s);
    };

    const int mode = line.m_adaptivity;
    bool any = false;
    // At the cable ends the neighbour is the boundary condition, represented by the magnitude of
    // its force vector.
    double JL = std::fabs(norm(line.m_startBC.m_T) - T[0]) / Tbar;
    offset = 0;
    for (std::size_t k = 0; k < elements.size(); ++k) {
        element& e = elements[k];
        const double* Te = T + offset;
        const double last = Te[e.m_quadOrder - 1];
        // Te[m_quadOrder] is the first value of the next element. With 98 on this side, 102 on the
        // other and a mean of 100, the jump is 0.04.
        const double next = k + 1 < elements.size() ? Te[e.m_quadOrder] : norm(line.m_endBC.m_T);
        const double JR = std::fabs(last - next) / Tbar;
        // The |= operator calls the method for each element; a short-circuiting || would stop
        // setting flags after the first hit.
        if (mode == 1)
            any |= setFlagP(JL, JR, e, Te, Tmin);
        else if (mode == 2)
            any |= setFlagH(JL, JR, e, Te, Tmin);
        else
            any |= setFlagHP(JL, JR, e, Te, Tmin);
        // The right boundary of this element is the left one of the next, so its jump is reused.
        JL = JR;
        offset += e.m_quadOrder;
    }
    return any;
}

// Flags for level changes only. An indicator above the tolerance asks for a split, and one far
// enough below it asks for a merge.
bool adaptiveControl::setFlagH(double JL, double JR, element& e, const double* T, double Tmin) {
    const double eta = adaptivity::errorIndicator(JL, JR);
    const double tau = m_hRefineTol2;
    const int level = e.m_globalLevel;
    const bool slack = adaptivity::slack(e.m_quadOrder, T, Tmin);
    if (eta > tau) {
        if (level < m_hMaxLevel) {
            // Shocks and slack points go straight to the finest level.
            const bool shock = adaptivity::krivoShock(JL, JR, e);
            // With a limit of 5, an element at level 2 gets 3 at a shock or slack point and 1
            // otherwise.
            e.m_flag = (!shock && !slack) ? 1 : m_hMaxLevel - level;
            return true;
        }
        if (slack) e.m_flag = m_hMaxLevel - level;
        return false;
    }
    // Merging doubles the element size, so the error needs a margin that widens with the order: at
    // order 1 the indicator must be below 1/16 of the tolerance, at order 2 below 1/64. Level 0
    // has nothing left to merge.
    if (std::pow(0.25, e.m_polyOrder + 1) > eta / tau && level > 0) {
        e.m_flag = -1;
        return true;
    }
    return false;
}

// Flags for order changes only. The tension arguments stay unnamed because slackness plays no part
// here.
bool adaptiveControl::setFlagP(double JL, double JR, element& e, const double*, double) {
    const double eta = adaptivity::errorIndicator(JL, JR);
    const double tau = m_pRefineTol2;
    const int P = e.m_polyOrder;
    if (eta > tau && P < m_pMaxLevel) {
        e.m_pFlag = 1;
        return true;
    }
    const double half = 0.5 * e.m_deltax;
    // With an element size of 0.2 the order drops by one when the indicator is below 0.01 times
    // the tolerance; order 1 is the lowest.
    if (half * half > eta / tau && P > 1) {
        e.m_pFlag = -1;
        return true;
    }
    return false;
}

// Raises the order first and splits only when the order is at its limit. Returns false, with no
// flag set, when both limits are reached.
bool adaptiveControl::plainRefinement(element& e) {
    if (e.m_polyOrder < m_pMaxLevel) {
        e.m_pFlag = 1;
        return true;
    }
    if (e.m_globalLevel < m_hMaxLevel) {
        e.m_flag = 1;
        return true;
    }
    return false;
}

// From level 2 and order 4 with a level limit of 5, the flags become 3 and -3. An element already
// at the finest level and order 1 returns false and so does not cause another round by itself.
bool adaptiveControl::shockTreatment(element& e) {
    // Finest mesh at order 1, where the slope limiter acts.
    bool set = false;
    if (e.m_globalLevel < m_hMaxLevel) {
        e.m_flag = m_hMaxLevel - e.m_globalLevel;
        set = true;
    }
    if (e.m_polyOrder > 1) {
        e.m_pFlag = 1 - e.m_polyOrder;
        set = true;
    }
    return set;
}

// Chooses between order and level changes, with the order tolerance deciding for both. m_shocks =
// 1 sends shocks and slack elements to shockTreatment, 0 gives them no special care, and other
// values give slack elements plain refinement.
bool adaptiveControl::setFlagHP(double JL, double JR, element& e, const double* T, double Tmin) {
    const double eta = adaptivity::errorIndicator(JL, JR);
    const double tau = m_pRefineTol2;
    const bool slack = adaptivity::slack(e.m_quadOrder, T, Tmin);
    if (eta > tau) {
        if (m_shocks == 1 && (slack || adaptivity::krivoShock(JL, JR, e))) return shockTreatment(e);
        return plainRefinement(e);
    }
    // A slack element is handled here even with a small indicator, so it never reaches the
    // coarsening below unless m_shocks is 0.
    if (slack && m_shocks != 0) return m_shocks == 1 ? shockTreatment(e) : plainRefinement(e);
    // Coarsening.
    if (!(std::pow(0.25, e.m_polyOrder + 1) > eta / tau)) return false;
    // Merging goes before lowering the order, which is considered only at level 0.
    if (e.m_globalLevel > 0) {
        e.m_flag = -1;
        return true;
    }
    if (e.m_polyOrder > 1 && e.m_deltax * e.m_deltax > eta / tau) {
        e.m_pFlag = -1;
        return true;
    }
    return false;
}

// The passes below walk neighbour pairs (i, i + 1); stepping back re-examines the
// previous pair after the left element of the current one changed its target.

void adaptiveControl::hSmoothFlags(std::vector<element>& elements) {
    // Limits the difference of the target levels, level plus flag, between neighbours by splitting
    // the coarser side. With targets 4 and 2 and a limit of 1, the right element gets flag 1,
    // which also cancels a merge it had asked for.
    std::size_t i = 0;
    while (i + 1 < elements.size()) {
        element& e1 = elements[i];
        element& e2 = elements[i + 1];
        bool back = adaptivity::mergeCheck(e1, e2);
        const int d = (e1.m_globalLevel + e1.m_flag) - (e2.m_globalLevel + e2.m_flag);
        if (d > m_hDifference && e2.m_flag <= 0) {
            // No step back is needed: the next pair starts with this element and sees its new
            // flag.
            e2.m_flag = 1;
        } else if (-d > m_hDifference && e1.m_flag <= 0) {
            e1.m_flag = 1;
            back = true;
        }
        if (back && i > 0)
            --i;
        else
            ++i;
    }
}

void adaptiveControl::pSmoothRefine(std::vector<element>& elements) {
    // Closes gaps between target orders by raising the lower side, so a wanted refinement is not
    // lost.
    std::size_t i = 0;
    while (i + 1 < elements.size()) {
        element& e1 = elements[i];
        element& e2 = elements[i + 1];
        bool back = adaptivity::mergeCheck(e1, e2);
        if (e1.m_localLevel < 0 && e1.m_flag < 0) {
            // Merging siblings: orders raised to the higher target, coarsening ignored.
            const int o1 = e1.m_polyOrder + std::max(0, e1.m_pFlag);
            const int o2 = e2.m_polyOrder + std::max(0, e2.m_pFlag);
            if (o1 < o2) {
                // The flag is relative to the present order. With e1 at order 2 and e2 heading
                // from 3 to 4, e1 gets 4 - 2 = 2.
                e1.m_pFlag = o2 - e1.m_polyOrder;
                back = true;
            } else if (o2 < o1) {
                e2.m_pFlag = o1 - e2.m_polyOrder;
            }
        } else if (e2.m_pFlag >= 0 || e2.m_flag <= 0) {
            const int o1 = e1.m_polyOrder + e1.m_pFlag;
            const int o2 = e2.m_polyOrder + e2.m_pFlag;
            if (o1 - o2 > m_pDifference) {
                // With targets 6 and 3 and a limit of 1, the right element is raised to 5; from
                // order 3 its flag becomes 2.
                e2.m_pFlag = o1 - m_pDifference - e2.m_polyOrder;
            } else if (o2 - o1 > m_pDifference) {
                e1.m_pFlag = o2 - m_pDifference - e1.m_polyOrder;
                back = true;
            }
        }
        if (back && i > 0)
            --i;
        else
            ++i;
    }
}

void adaptiveControl::pSmoothCoarsen(std::vector<element>& elements) {
    // Works the other way round from pSmoothRefine: the higher side is lowered to the neighbour's
    // target plus the allowed difference.
    std::size_t i = 0;
    while (i + 1 < elements.size()) {
        element& e1 = elements[i];
        element& e2 = elements[i + 1];
        const int o1 = e1.m_polyOrder + e1.m_pFlag;
        const int o2 = e2.m_polyOrder + e2.m_pFlag;
        bool back = false;
        if (o1 - o2 > m_pDifference) {
            // With targets 6 and 3 and a limit of 1, the left target falls to 4, a flag of -2 from
            // order 6. The pair before it may now differ too much, hence the step back.
            e1.m_pFlag = o2 + m_pDifference - e1.m_polyOrder;
            back = true;
        } else if (o2 - o1 > m_pDifference) {
            e2.m_pFlag = o1 + m_pDifference - e2.m_polyOrder;
        }
        if (back && i > 0)
            --i;
        else
            ++i;
    }
}
