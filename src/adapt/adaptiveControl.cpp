#include "adapt/adaptiveControl.h"

#include <algorithm>
#include <string>

#include "cable/cable.h"
#include "io/printer.h"
#include "io/reader.h"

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
    const double tol = reader::read(file, "adaptivity.tol", 0.0001);
    const double hTol = reader::read(file, "adaptivity.hRefineTol", tol);
    const double pTol = reader::read(file, "adaptivity.pRefineTol", tol);
    m_hRefineTol2 = hTol * hTol;
    m_pRefineTol2 = pTol * pTol;
    const double mergeTol = reader::read(file, "adaptivity.mergeTol", 0.01);
    m_hMergeTol = reader::read(file, "adaptivity.hMergeTol", mergeTol);
    m_pMergeTol = reader::read(file, "adaptivity.pMergeTol", mergeTol);
    m_minTension = reader::read(file, "adaptivity.minTension", 1.0);
    m_shocks = reader::read(file, "adaptivity.shocks", 1);
}

void adaptiveControl::setContainerSizes(cable& line) {
    switch (line.m_adaptivity) {
    case 0:
        return;
    case 1:
        line.setContainerSizes(0, m_pMaxLevel);
        return;
    case 2: {
        int maxP = 0;
        for (const element& e : line.m_state.m_elements) maxP = std::max(maxP, e.m_polyOrder);
        line.setContainerSizes(m_hMaxLevel, maxP);
        return;
    }
    default:
        line.setContainerSizes(m_hMaxLevel, m_pMaxLevel);
        return;
    }
}

bool adaptiveControl::adapt(cable& line) {
    if (line.m_adaptivity == 0) return false;
    printer::fatalError("Cable " + line.m_cableName +
                        " asks for mesh adaptivity, which is not available in this version.");
}
