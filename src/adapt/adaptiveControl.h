#pragma once
// Settings of the h/p adaptivity of cable meshes and the operations the
// mooring system calls on each cable: sizing its containers for the finest
// mesh its adaptivity mode allows, and one adaptation. Mode 0 (the mode of
// every cable in this version) means no adaptivity: nothing is resized and
// nothing changes. The refinement rules themselves are not part of this
// version; a cable with another mode is rejected by adapt.

class cable;
class reader;

class adaptiveControl {
public:
    /// The defaults of the adaptivity keys.
    adaptiveControl();
    /// initialise(in).
    explicit adaptiveControl(reader& in);

    /// Reads the "adaptivity." keys (tolerances squared where the rules compare squares).
    void initialise(reader& in);
    /// Capacity for the finest mesh the cable's mode allows (mode 0: nothing).
    void setContainerSizes(cable& line);
    /// One adaptation of the cable; false for mode 0 (nothing to do).
    bool adapt(cable& line);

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
};
