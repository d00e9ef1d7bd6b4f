#pragma once
// Mesh and modal unknowns of one cable at every time-scheme stage.
//
// Unknowns of a stage: three blocks, always in the order position r, tangent
// q = dr/ds (|q| = 1 + strain), momentum per unit length p. Each block has d
// components; each component holds the Legendre modes of all elements in mesh
// order (P_e + 1 per element). With N = sum (P_e + 1), component c of block b
// starts at entry (b d + c) N, so a stage holds 3 d N values; the time
// derivatives use the same layout.
//
// Invariants: m_nModes = sum (P_e + 1), m_nQuad = sum Q_e, m_blockSize =
// m_nModes m_dim, m_size (the base's active size) = m_blockSize m_nBlocks.
// The stage stores and m_lag are sized for the largest mesh allowed (setSize),
// so mesh changes only move the active size.
//
// m_lag holds the time derivative of the tangent block taken at the end of the
// previous step: the source of the material's strain rate.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "cable/element.h"
#include "io/recordBuffer.h"
#include "system/tarvoObject.h"

class reader;

class cableState : public tarvoObject {
public:
    /// Empty state, d = 3.
    cableState();
    /// Empty state of dimension d.
    explicit cableState(int d);
    /// Initial mesh of the cable with input key name and length L (-1: set later);
    /// qAdded is the order library's added-points count.
    cableState(reader& in, const std::string& name, double L, int qAdded);

    /// m_blockSize = N d, then the base's active size 3 N d.
    void updateDependencies();
    /// Capacity for meshes of up to 2^hMaxLevel times the base element count at order maxP.
    void setSize(int hMaxLevel, int maxP);
    /// Base elements the mesh covers, from the levels of its elements: the element
    /// count of a base mesh, fewer for a refined one.
    double baseElements() const;
    /// Zeroes the active unknowns of stage m_k.
    void clear();
    /// m_lag = a x (tangent-block derivatives of stage s).
    void setAsLag(int s, double a);
    /// End of step: setAsLag(s, 1), then the base's reset.
    void cleanupSubSteps(int s);
    /// Takes the mesh, sizes, active unknowns of stage m_k and lag of other.
    void copy(const cableState& other);

    /// Saves the unknowns of stage m_k, the mesh, the sizes and m_lag.
    void saveState() override;
    /// Restores what saveState saved (nothing when nothing was saved).
    void loadState() override;

    /// One state record: time, the m_size unknowns of stage m_k, the N d lag values;
    /// raw doubles when binary, else a tab-separated text line.
    /// Appends the state record of time t (binary or text) to a record buffer.
    void print(recordBuffer& out, double t, bool binary) const;
    /// Reads one state record into stage m_k and m_lag (raw doubles when binary, else a
    /// text line); returns its time.
    double readModes(std::istream& in, bool binary);
    /// Reads the next line of a mesh file and rebuilds the mesh from it; after the last
    /// line the stream is cleared and positioned at its end. Returns the line's time.
    double readMesh(std::istream& in, int qAdded);
    /// Rebuilds the mesh from one mesh line; returns its time.
    double readMesh(const std::string& line, int qAdded);

    /// Parses a mesh line (time, nel, N, base length, then P, global level, local level
    /// per element) into elements, which is resized to nel; elements are read with
    /// element::read. False when the four leading fields cannot be read (nothing changed).
    static bool parseMeshLine(const std::string& line, int qAdded, std::vector<element>& elements,
                              double& time, int& nel, int& N);

    std::vector<element> m_elements;
    std::vector<double> m_lag;
    int m_dim;
    int m_nBlocks;
    int m_nComponents;
    int m_capacity;
    int m_maxP;
    int m_maxElements;
    int m_nModes;
    int m_nQuad;
    int m_nElements;
    int m_blockSize;
    std::vector<element> m_savedElements;
    std::vector<double> m_savedLag;
    std::vector<int> m_savedSizes;
    double m_dx0;
};
