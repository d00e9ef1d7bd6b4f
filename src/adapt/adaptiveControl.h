#pragma once
// Settings and rules of the h/p adaptivity of cable meshes. The controller
// decides, from the jumps of the tension magnitude between neighbouring
// elements, which elements to split or merge (h) and whose polynomial order to
// raise or lower (p), makes neighbouring requests compatible, and lets
// `adaptivity` carry the modal solution over to the new mesh.
//
// A cable's mode (cable::m_adaptivity) selects what may change: 0 nothing,
// 1 orders only, 2 the mesh only, 3 (and above) both. Requests live in the
// elements: m_flag (+n split n more levels, -1 merge with the sibling) and
// m_pFlag (change of order). Levels: an element of global level g has length
// 0.5^g of a base element; the local level is < 0 for a left child and > 0
// for a right child. Tolerances are compared with squared jumps, so the
// refinement tolerances are kept squared. The controller holds no state
// besides its settings.

#include <vector>

class cable;
class element;
class reader;

class adaptiveControl {
public:
    /// The defaults of the adaptivity keys.
    adaptiveControl();
    /// initialise(in).
    explicit adaptiveControl(reader& in);

    /// Reads the top-level "adaptivity." keys.
    void initialise(reader& in);
    /// Capacity of the cable's arrays for the finest mesh its mode allows; nothing for mode 0.
    /// Fatal when a mode that changes orders allows more than the order library holds.
    void setContainerSizes(cable& line);
    /// One adaptation of the cable from its current tension magnitudes (m_tension); true only
    /// for an order-only cable whose orders changed.
    bool adapt(cable& line);

    /// Sets the request flags of every element (all others cleared); true when any was set.
    bool setFlags(cable& line);
    /// Rule of one element in mode 2: jumps JL, JR (normalised), its point tensions T
    /// (m_quadOrder values) and the minimum tension, all in cable units.
    bool setFlagH(double JL, double JR, element& e, const double* T, double Tmin);
    /// Rule of one element in mode 1.
    bool setFlagP(double JL, double JR, element& e, const double* T, double Tmin);
    /// Rule of one element in mode 3.
    bool setFlagHP(double JL, double JR, element& e, const double* T, double Tmin);

    /// Neighbour pass on h requests: target levels of neighbours differ by at most
    /// m_hDifference; merges only between agreeing siblings.
    void hSmoothFlags(std::vector<element>& elements);
    /// Neighbour pass on order increases: target orders of neighbours differ by at most
    /// m_pDifference; siblings that merge get equal orders.
    void pSmoothRefine(std::vector<element>& elements);
    /// Neighbour pass on order decreases: target orders differ by at most m_pDifference.
    void pSmoothCoarsen(std::vector<element>& elements);

    int m_hMaxLevel;
    int m_pMaxLevel;
    int m_pMinLevel;
    int m_hDifference;
    int m_pDifference;
    double m_hRefineTol2;
    double m_hMergeTol;
    double m_pRefineTol2;
    double m_pMergeTol;
    double m_minTension;
    int m_shocks;

private:
    bool shockTreatment(element& e);
    bool plainRefinement(element& e);
};
