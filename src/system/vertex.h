#pragma once
// A numbered junction point of the mooring system. Cable ends, at most one
// boundary condition and at most one rigid body (as a vertexMap) can be
// attached to it; these are its connections. Connection 0 is the condition if
// there is one, otherwise the body if there is one; the cable ends follow in
// the order of the system's cable list. n = m_n connections, d = m_dim.
//
// Before every evaluation the vertex gathers the position, outward unit
// tangent and velocity of every connection, combines them with fixed linear
// maps that encode the kind of junction, and hands each connection its block
// of the result; after the tensions are known it does the same with forces
// and moments. The maps are built once, at construction.
//
// Buffers, connection after connection: component j of connection k is entry
// k d + j of a value buffer (m_rIn, m_qIn, m_vIn, m_rOut, m_qOut, m_vOut) and
// entry k 2d + j (force) or k 2d + d + j (moment) of a force buffer (m_FIn,
// m_FOut). The maps m_Prv, m_Pq ((n d) x (n d)) and m_PF ((2 n d) x (2 n d))
// are row-major over the same indices; an entry couples only equal components
// of two connections, and the products use that.
//
// Per component, m_type is 1 (motion prescribed by connection 0), 2 (force
// prescribed by connection 0), 0 (free junction of two or more cable ends) or
// -1 (nothing attached); m_clamp is 1 for a clamped condition, else 2.
//
// A vertex refers to the system's lists of conditions, cables and bodies,
// which are complete before it is built and never change afterwards; it keeps
// their positions and non-owning pointers to the objects.

#include <vector>

class boundaryCondition;
class cable;
class vertexMap;

class vertex {
public:
    /// Vertex id with its attachments found in the system's complete lists. Fatal for a
    /// single cable end with nothing else, and for a condition and a body at one vertex.
    /// d is the dimension of the run.
    vertex(int id, std::vector<boundaryCondition*>& conditions, std::vector<cable*>& cables,
           std::vector<vertexMap*>& bodies, int d);

    /// Types, clamp flags, buffers and the three maps; hands m_type to the attached cables.
    void updateConnectionMaps();
    /// Gathers positions, tangents and velocities of all connections and applies the maps.
    void collectValues();
    /// Hands every connection its block of m_rOut, m_qOut, m_vOut.
    void projectValues();
    /// collectValues, then projectValues.
    void updaterqv();
    /// Gathers forces and moments, applies m_PF and hands every connection its block.
    void updateT();
    /// Imposes the physical point p (d values) on all connections.
    void setPosition(const double* p);

    int m_id;
    int m_dim;
    int m_nConditions;
    int m_nBodies;
    int m_nCables;
    int m_n;
    int m_condition;                      // position in the condition list, -1 if none
    std::vector<int> m_cables;            // positions in the cable list, in list order
    int m_body;                           // position in the body list, -1 if none
    boundaryCondition* m_conditionObject; // the condition at m_condition, or null
    std::vector<cable*> m_cableObjects;   // the cables at m_cables
    vertexMap* m_bodyMap;                 // the body at m_body, or null
    std::vector<double> m_rIn;
    std::vector<double> m_qIn;
    std::vector<double> m_vIn;
    std::vector<double> m_FIn;
    std::vector<double> m_rOut;
    std::vector<double> m_qOut;
    std::vector<double> m_vOut;
    std::vector<double> m_FOut;
    std::vector<double> m_Prv;
    std::vector<double> m_Pq;
    std::vector<double> m_PF;
    std::vector<int> m_type;
    std::vector<int> m_clamp;
    bool m_connected;

private:
    using valueProducts = void (*)(int n, int s, const double* Prv, const double* Pq,
                                   const double* r, const double* v, const double* q, double* rOut,
                                   double* vOut, double* qOut);
    /// The value products for n connections of d components, unrolled for the common sizes.
    static valueProducts chooseValueProducts(int n, int d);
    valueProducts m_valueProducts = nullptr;

    /// First buffer index of connection 0's block: 1 when a condition or body is attached.
    int firstCable() const { return m_nConditions + m_nBodies > 0 ? 1 : 0; }
};
