/*
 * Exchanges positions, tangents, velocities and forces between the objects that meet at one point.
 * The constructor finds the attached objects by vertex number, and updateConnectionMaps turns the
 * kind of junction into three constant matrices. Every later exchange gathers the connections'
 * blocks into input buffers, multiplies them by the matrices and hands back the blocks of the
 * output buffers. projectValues only distributes what those buffers hold, so collectValues or
 * setPosition must have filled them first, while updateT does its round trip in one call. A vertex
 * with no connection skips all of this.
 */
#include "system/vertex.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "bc/boundaryCondition.h"
#include "cable/cable.h"
#include "io/globals.h"
#include "io/printer.h"
#include "io/tarvoError.h"
#include "system/vertexMap.h"

namespace {

// out = P in for n connections of s components each (s = d for values, 2d for
// forces). P is (n s) x (n s) row-major and couples only equal components, so
// row (a, j) is read at the columns (b, j) alone. N and S fix the sizes at
// compile time (0: given at run time) so that the loops of the common small
// vertices unroll; the sums are the same in every form.
template <int N, int S>
void mapProductOf(int n, int s, const double* P, const double* in, double* out) {
    // A nonzero N or S overrides the argument, so an instance such as <2, 3> may only be called
    // with n = 2 and s = 3.
    const int nn = N ? N : n, ss = S ? S : s;
    const int m = nn * ss;
    for (int a = 0; a < nn; ++a)
        for (int j = 0; j < ss; ++j) {
            // Starts at column j of row (a, j), so steps of ss reach the same component of each
            // connection. For n = 2, s = 3, a = 1, j = 2 the row is 5 and the entries read are 32
            // and 35, columns 2 and 5.
            const double* row = P + (a * ss + j) * m + j;
            const double* x = in + j;
            double r = 0.0;
            for (int b = 0; b < nn; ++b)
                r += row[b * ss] * x[b * ss];
            // Written while later rows still read in, so in and out must not overlap.
            out[a * ss + j] = r;
        }
}

// The three value products of an exchange in one pass: r and v by Prv, q by Pq.
template <int N, int S>
void valueProductsOf(int n, int s, const double* Prv, const double* Pq, const double* r,
                     const double* v, const double* q, double* rOut, double* vOut, double* qOut) {
    mapProductOf<N, S>(n, s, Prv, r, rOut);
    mapProductOf<N, S>(n, s, Prv, v, vOut);
    mapProductOf<N, S>(n, s, Pq, q, qOut);
}

} // namespace

// The returned function fits only the n and d given here, so the choice has to be repeated
// whenever either changes.
vertex::valueProducts vertex::chooseValueProducts(int n, int d) {
    if (n == 2 && d == 3) return &valueProductsOf<2, 3>;
    if (n == 3 && d == 3) return &valueProductsOf<3, 3>;
    return &valueProductsOf<0, 0>;
}

namespace {

// Picks the form at each call by block size: s = 3 serves values and s = 6 forces when d = 3.
// Other sizes take the run-time loops.
void mapProduct(int n, int s, const double* P, const double* in, double* out) {
    if (n == 2 && s == 3) return mapProductOf<2, 3>(n, s, P, in, out);
    if (n == 2 && s == 6) return mapProductOf<2, 6>(n, s, P, in, out);
    if (n == 3 && s == 3) return mapProductOf<3, 3>(n, s, P, in, out);
    if (n == 3 && s == 6) return mapProductOf<3, 6>(n, s, P, in, out);
    mapProductOf<0, 0>(n, s, P, in, out);
}

// Entry (row of connection a, column of connection b) of component j of a map
// over n connections with s components each.
double& entry(std::vector<double>& P, int n, int s, int a, int b, int j) {
    // For n = 2, s = 3, a = 1, b = 0, j = 2 this is (3 + 2) * 6 + 0 + 2 = 32.
    return P[(a * s + j) * (n * s) + b * s + j];
}

} // namespace

vertex::vertex(int id, std::vector<boundaryCondition*>& conditions, std::vector<cable*>& cables,
               std::vector<vertexMap*>& bodies, int d)
    : m_id(id), m_dim(d), m_nConditions(0), m_nBodies(0), m_nCables(0), m_n(0), m_condition(-1),
      m_body(-1), m_conditionObject(nullptr), m_bodyMap(nullptr), m_connected(false) {
    for (std::size_t i = 0; i < conditions.size(); ++i)
        if (conditions[i]->m_vertexIndex.count(id)) {
            m_condition = int(i);
            m_conditionObject = conditions[i];
            m_nConditions = 1;
            // Stopping at the first match keeps m_nConditions at 0 or 1, matching the single block
            // reserved for connection 0.
            break;
        }
    for (std::size_t i = 0; i < cables.size(); ++i)
        if (cables[i]->m_vertexEnd.count(id)) {
            // Index and pointer are pushed together so that both lists stay parallel; their order
            // also decides which buffer block belongs to which cable.
            m_cables.push_back(int(i));
            m_cableObjects.push_back(cables[i]);
        }
    m_nCables = int(m_cables.size());
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i]->holdsVertex(id)) {
            m_body = int(i);
            m_bodyMap = bodies[i];
            m_nBodies = 1;
            break;
        }
    // Both would claim connection 0: m_n would count two blocks while firstCable() reserves one,
    // shifting every cable's block.
    if (m_conditionObject && m_bodyMap) {
        std::string body = "number " + std::to_string(m_body);
        const std::string name = m_bodyMap->vertexMapName();
        if (!name.empty()) body += " (" + name + ")";
        printer::fatalError("Vertex " + std::to_string(id) + " is driven by boundary condition " +
                            m_conditionObject->name() + " and also held by rigid body " + body +
                            ". A vertex takes either one boundary condition or one rigid body.");
    }
    // The maps and buffers are sized from m_n, so it must be final before the next call.
    m_n = m_nConditions + m_nBodies + m_nCables;
    updateConnectionMaps();
    m_connected = m_n > 0;
}

// The kind of junction is settled by precedence: a condition's own types first, then a body, then
// two or more cable ends. All buffers and maps are zeroed before filling, so a repeated call
// leaves no old entries.
void vertex::updateConnectionMaps() {
    const int d = m_dim;
    const int n = m_n;
    m_type.assign(d, -1);
    m_clamp.assign(d, 2);
    if (m_conditionObject) {
        const boundaryCondition& bc = *m_conditionObject;
        // The loop over components below indexes both arrays up to d - 1, so their sizes must
        // agree with the run.
        if (int(bc.m_dofType.size()) != d || int(bc.m_clamp.size()) != d)
            printer::fatalError(
                "Boundary condition " + bc.name() + " at vertex " + std::to_string(m_id) + " has " +
                std::to_string(bc.m_dofType.size()) +
                " components, but the run has dimension number " + std::to_string(d) + ".");
        m_type = bc.m_dofType;
        m_clamp = bc.m_clamp;
    } else if (m_bodyMap) {
        m_type.assign(d, 1);
    } else if (m_nCables >= 2) {
        m_type.assign(d, 0);
    } else if (m_nCables == 1) {
        // The free-junction rule does not work for one end: with n = 1 it would hand the end half
        // of its own force.
        std::cout << "Vertex " << m_id << " is only connected to a single cable end of "
                  << m_cableObjects[0]->m_cableName
                  << ". Add Neumann boundary condition with value (0 0 0) to simulate a free "
                     "cable end. Exiting. "
                  << std::endl;
        throw tarvoError("Vertex " + std::to_string(m_id) +
                         " is only connected to a single cable end of " +
                         m_cableObjects[0]->m_cableName +
                         ". Add Neumann boundary condition with value (0 0 0) to simulate a "
                         "free cable end.");
    } else {
        std::cout << "There is no connection of vertex " << m_id
                  << ". I'm fine with it, but is this intentional?" << std::endl;
        // Leaves the buffers unsized and m_valueProducts null; m_n is 0 here, so m_connected stays
        // false and the exchanges return before touching them.
        return;
    }

    const int nd = n * d;
    for (std::vector<double>* b : {&m_rIn, &m_qIn, &m_vIn, &m_rOut, &m_qOut, &m_vOut})
        b->assign(nd, 0.0);
    m_FIn.assign(2 * nd, 0.0);
    m_FOut.assign(2 * nd, 0.0);
    m_Prv.assign(nd * nd, 0.0);
    m_Pq.assign(nd * nd, 0.0);
    // Force blocks are twice as long in both directions, hence the factor 4: n = 3, d = 3 gives 81
    // entries in m_Pq and 324 here.
    m_PF.assign(4 * nd * nd, 0.0);

    const int first = firstCable();
    auto rv = [&](int a, int b, int j) -> double& { return entry(m_Prv, n, d, a, b, j); };
    auto pq = [&](int a, int b, int j) -> double& { return entry(m_Pq, n, d, a, b, j); };
    auto pf = [&](int a, int b, int j) -> double& { return entry(m_PF, n, 2 * d, a, b, j); };
    // Mean over the cable ends when connection 0 exists (guarded: no cable, no mean).
    const double perCable = n > 1 ? 1.0 / (n - 1) : 0.0;

    // Components are independent, so one condition may prescribe motion in one direction and force
    // in another. In every entry the first index receives and the second gives.
    for (int j = 0; j < d; ++j) {
        const int force = j, moment = d + j;
        switch (m_type[j]) {
        // Cables take position, velocity and moment from connection 0 and keep their own tangent
        // and force. Connection 0 receives the mean tangent and the sum of the forces: cable
        // forces 4 and 6 give it 10.
        case 1: // motion prescribed by connection 0
            rv(0, 0, j) = 1.0;
            pf(0, 0, moment) = 1.0;
            for (int i = first; i < n; ++i) {
                rv(i, 0, j) = 1.0;
                pq(0, i, j) = perCable;
                pq(i, i, j) = 1.0;
                pf(0, i, force) = 1.0;
                pf(i, i, force) = 1.0;
                pf(i, 0, moment) = 1.0;
            }
            break;
        // Connection 0 keeps its own force and moment and follows the mean position and velocity
        // of the cable ends.
        case 2: // force prescribed by connection 0
            for (int c : {force, moment})
                pf(0, 0, c) = 1.0;
            for (int i = first; i < n; ++i) {
                rv(0, i, j) = perCable;
                pq(0, i, j) = perCable;
                for (int k = first; k < n; ++k) {
                    rv(i, k, j) = perCable;
                    // The other ends' outward tangents are reversed before averaging, so two
                    // cables get (q1 - q2) / 2 and its opposite. A single cable keeps its own
                    // tangent.
                    pq(i, k, j) = k == i ? perCable : -perCable;
                }
                // Each cable takes the prescribed load plus half the difference to the others. A
                // load of 10 with cable forces 4 and -2 gives 10 + 3 = 13 and 10 - 3 = 7. A single
                // cable (n = 2) takes the load alone; the difference term would add half its own
                // force.
                for (int c : {force, moment}) {
                    pf(i, 0, c) = 1.0;
                    if (n > 2)
                        for (int k = first; k < n; ++k)
                            pf(i, k, c) = k == i ? 0.5 : -0.5;
                }
            }
            break;
        // All ends share the mean position and velocity and keep their tangents. Two ends leave
        // with opposite forces: 4 and -2 become 3 and -3.
        default: // 0: free junction of the cable ends
            for (int i = 0; i < n; ++i) {
                pq(i, i, j) = 1.0;
                for (int k = 0; k < n; ++k) {
                    rv(i, k, j) = 1.0 / n;
                    for (int c : {force, moment})
                        pf(i, k, c) = k == i ? 0.5 : -0.5;
                }
            }
            break;
        }
        // Must follow the switch, since it replaces the tangent and moment rows written there; the
        // position, velocity and force rows keep the type rule.
        if (m_clamp[j] == 1 && m_conditionObject) {
            // Clamped: every cable end takes the condition's tangent, the condition
            // receives the sum of the cable moments and each cable keeps its own. The
            // rows are cleared first so that no entry of the type rule survives in them.
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b) {
                    pq(a, b, j) = 0.0;
                    pf(a, b, moment) = 0.0;
                }
            pq(0, 0, j) = 1.0;
            for (int i = first; i < n; ++i) {
                pq(i, 0, j) = 1.0;
                pf(0, i, moment) = 1.0;
                pf(i, i, moment) = 1.0;
            }
        }
    }

    m_valueProducts = chooseValueProducts(n, d);
    for (cable* c : m_cableObjects)
        c->setConnectionType(m_id, m_type);
}

void vertex::collectValues() {
    if (!m_connected) return;
    const int d = m_dim;
    if (m_conditionObject)
        m_conditionObject->vertexValues(m_id, m_rIn.data(), m_qIn.data(), m_vIn.data());
    else if (m_bodyMap)
        m_bodyMap->vertexValues(m_id, m_rIn.data(), m_qIn.data(), m_vIn.data());
    // With d = 3 the cable blocks start at 3, 6, ... behind a condition or body, and at 0, 3, ...
    // without one.
    int k = firstCable() * d;
    for (cable* c : m_cableObjects) {
        c->vertexValues(m_id, m_rIn.data() + k, m_qIn.data() + k, m_vIn.data() + k);
        k += d;
    }
    // Velocity comes before tangent in this argument list, unlike in vertexValues, because r and v
    // share m_Prv.
    m_valueProducts(m_n, d, m_Prv.data(), m_Pq.data(), m_rIn.data(), m_vIn.data(), m_qIn.data(),
                    m_rOut.data(), m_vOut.data(), m_qOut.data());
}

void vertex::projectValues() {
    if (!m_connected) return;
    const int d = m_dim;
    if (m_conditionObject)
        m_conditionObject->setVertexValues(m_id, m_rOut.data(), m_qOut.data(), m_vOut.data());
    else if (m_bodyMap)
        m_bodyMap->setVertexValues(m_id, m_rOut.data(), m_qOut.data(), m_vOut.data());
    int k = firstCable() * d;
    for (cable* c : m_cableObjects) {
        c->setVertexValues(m_id, m_rOut.data() + k, m_qOut.data() + k, m_vOut.data() + k);
        k += d;
    }
}

void vertex::updaterqv() {
    collectValues();
    projectValues();
}

// All forces are gathered before any is handed back, because an output block can depend on several
// connections.
void vertex::updateT() {
    if (!m_connected) return;
    const int s = 2 * m_dim;
    if (m_conditionObject)
        m_conditionObject->vertexForces(m_id, m_FIn.data());
    else if (m_bodyMap)
        m_bodyMap->vertexForces(m_id, m_FIn.data());
    int k = firstCable() * s;
    for (cable* c : m_cableObjects) {
        c->vertexForces(m_id, m_FIn.data() + k);
        k += s;
    }
    mapProduct(m_n, s, m_PF.data(), m_FIn.data(), m_FOut.data());
    if (m_conditionObject)
        m_conditionObject->setVertexForces(m_id, m_FOut.data());
    else if (m_bodyMap)
        m_bodyMap->setVertexForces(m_id, m_FOut.data());
    // The gathering loop left k past the last block, so it is reset for the hand-out.
    k = firstCable() * s;
    for (cable* c : m_cableObjects) {
        c->setVertexForces(m_id, m_FOut.data() + k);
        k += s;
    }
}

// A condition supplies its own values instead of p, so in components of type 1 its position wins
// for the cables too. Cable tangents and velocities, and a body's, are those last gathered, or
// zero before the first exchange.
void vertex::setPosition(const double* p) {
    if (!m_connected) return;
    const int d = m_dim;
    if (m_conditionObject)
        m_conditionObject->vertexValues(m_id, m_rIn.data(), m_qIn.data(), m_vIn.data());
    else if (m_bodyMap)
        for (int j = 0; j < d; ++j)
            m_rIn[j] = p[j];
    for (int k = firstCable(); k < m_n; ++k)
        for (int j = 0; j < d; ++j)
            m_rIn[k * d + j] = p[j];
    mapProduct(m_n, d, m_Prv.data(), m_rIn.data(), m_rOut.data());
    mapProduct(m_n, d, m_Prv.data(), m_vIn.data(), m_vOut.data());
    mapProduct(m_n, d, m_Pq.data(), m_qIn.data(), m_qOut.data());
    projectValues();
}
