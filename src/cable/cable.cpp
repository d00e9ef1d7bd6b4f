/*
 * Evaluates an elastic cable made of polynomial elements. The unknowns are the modes of position,
 * tangent vector and momentum, in that order, each component running over the whole mesh. A force
 * evaluation passes through shared point arrays: getStrain fills tangent, strain and strain rate,
 * getMoment the bending moment, and getTension the modes of the tension vector; drag and added
 * mass use the same tangents. Later calls overwrite or rescale some of these arrays, so that order
 * matters. Initial state, unit changes, resizing for a new mesh and the exchange with the end
 * vertices are handled here too.
 */
#include "cable/cable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include "cable/elementKernels.h"
#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"
#include "material/materialModel.h"
#include "numerics/basis.h"
#include "numerics/matrixOp.h"
#include "numerics/numLib.h"
#include "system/channelOutput.h"

namespace {

/// A required integer key (no alternative spelling); fatal when absent.
int mustReadInt(reader& in, const std::string& key) {
    int value = 0;
    if (!reader::read(in.input(), key, value)) printer::fatalNotFound(key, "");
    return value;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and set-up
// ---------------------------------------------------------------------------

cable::cable(reader& in, const std::string& key, const numLib& lib)
    : cableType(in, key), m_cableName(key), m_key(key), m_numLib(lib),
      m_startVertex(mustReadInt(in, key + ".startVertex")),
      m_endVertex(mustReadInt(in, key + ".endVertex")),
      m_length(reader::read(in.input(), key + ".length", -1.0)),
      m_state(in, key, m_length, lib.m_qPointsAdded), m_startBC(-1, in.settings()),
      m_endBC(1, in.settings()), m_bendingBeta(0.0), m_fluid(m_state.m_nQuad, in.settings()),
      m_isDimensional(1), m_scales(m_gamma0), m_nonDimensionalise(1), m_binary(in.binaryOutput),
      m_adaptivity(0), m_printMode(1), m_globals(in.settingsPtr()) {
    std::istream& input = in.input();
    // Without a .length key m_length is -1 here, and this spacing has no meaning until setLength
    // or setLengthFromMesh has run.
    m_state.m_dx0 = m_length / m_state.m_nElements;

    const int d = m_state.m_dim;
    const int N = m_state.m_nModes;
    const int nq = m_state.m_nQuad;
    // Modal arrays hold N values per component and point arrays nq, component after component.
    // m_nodal has three blocks of d components: position, tangent vector and momentum.
    m_tensionModes.assign(N * d, 0.0);
    m_nodal.assign(3 * d * nq, 0.0);
    m_tangent.assign(d * nq, 0.0);
    m_strain.assign(nq, 0.0);
    m_strainRate.assign(nq, 0.0);
    m_moment.assign(d * nq, 0.0);
    m_tension.assign(nq, 0.0);
    m_work1.assign(d * nq, 0.0);
    m_work2.assign(d * nq, 0.0);
    m_work3.assign(nq, 0.0);
    m_lagNodal.assign(d * nq, 0.0);
    m_lagSeen.assign(d * N, 0.0);
    m_lagSeenOrders.assign(m_state.m_nElements, -1); // nothing transformed yet
    m_modeWork1.assign(d * N, 0.0);
    m_modeWork2.assign(d * N, 0.0);
    // dds works on one element at a time, so its scratch must hold the modes of the highest order,
    // whether that is in the mesh or in the library.
    m_ddsWork.assign(std::max(lib.m_pMax, m_state.m_maxP) + 1, 0.0);

    // An absent length is computed by the initial condition; a given one must be positive.
    double givenLength = 0.0;
    // The key is read a second time so that the test applies to a length that was given; the -1
    // that marks an absent one would fail it.
    if (reader::read(input, key + ".length", givenLength) && !(givenLength > 0.0))
        printer::fatalBadValue(key + ".length", givenLength, "a positive length [m]");
    m_bendingBeta = reader::read(input, key + ".bendingBeta", 0.0);
    // The cable's own key wins over the top-level one, and 1 applies when neither is present.
    m_nonDimensionalise = reader::read(input, key + ".nonDimensionalise",
                                       reader::read(input, "nonDimensionalise", 1));
    if (m_nonDimensionalise != 0 && m_nonDimensionalise != 1)
        printer::fatalBadValue(key + ".nonDimensionalise (or nonDimensionalise)",
                               m_nonDimensionalise, "0 (physical units) or 1 (scaled units)");
    m_printMode = printModeSetting::read(input).fields;
    // Adaptivity mode: 0 none, 1 orders, 2 mesh, 3 both; the top-level mode is the default.
    m_adaptivity =
        reader::read(input, key + ".adaptivity", reader::read(input, "adaptivity.mode", 0));
    if (m_adaptivity < 0 || m_adaptivity > 3)
        printer::fatalError("Cable " + key + ": adaptivity mode " + std::to_string(m_adaptivity) +
                            " (" + key +
                            ".adaptivity or adaptivity.mode) is not one of 0 (none), "
                            "1 (order), 2 (mesh), 3 (both).");
    // The second state begins as a copy and exists in adaptive runs alone; setContainerSizes
    // enlarges it together with m_state.
    if (m_adaptivity != 0) m_adaptState = std::make_unique<cableState>(m_state);
    readMeshGrading(in);

    // cableObject12 -> cable12. A shorter key that contains "Object" cannot be
    // shortened this way and names its files itself.
    if (key.find("Object") != std::string::npos && key.size() >= 11)
        m_cableName = key.substr(0, 5) + key.substr(11);

    // In the vertex exchange, end 0 goes with the first element and m_startBC, and end 1 with the
    // last element and m_endBC.
    m_vertexEnd[m_startVertex] = 0;
    m_vertexEnd[m_endVertex] = 1;

    // Every element indexes the library's basis of its order.
    if (m_state.m_maxP > lib.m_pMax)
        printer::fatalError("Cable " + key + " uses elements of order " +
                            std::to_string(m_state.m_maxP) +
                            ", but the order library holds orders up to numLib.pMax = " +
                            std::to_string(lib.m_pMax) + ".");

    // The bending moment is a three-component cross product; the point arrays
    // of a run in fewer dimensions have no room for it.
    if (m_material->m_EI != 0.0 && d != 3)
        printer::fatalError(
            "Cable " + key + " has a bending stiffness (EI = " + std::to_string(m_material->m_EI) +
            "), which needs dimensionNumber = 3; found dimensionNumber = " + std::to_string(d) +
            ".");
}

cable::~cable() = default;

// The touchdown zone is read and checked for a uniform mesh as well, so a bad value stops the run
// with either grading. The checks after the early return concern touchdown grading alone.
void cable::readMeshGrading(reader& in) {
    std::istream& input = in.input();
    const std::string key = m_key + ".mesh.grading";
    const std::string grading = reader::read(input, key, "uniform");
    if (grading != "uniform" && grading != "touchdown")
        printer::fatalError("Cable " + m_key + ": " + key + " = " + grading +
                            " is not one of uniform, touchdown.");
    m_touchdownGrading = grading == "touchdown";
    std::vector<double> zone;
    const std::string zoneKey = m_key + ".mesh.touchdownZone";
    if (reader::read(input, zoneKey, zone)) {
        // The negated comparisons make NaN fail along with values outside the range; 0 and 1
        // themselves pass.
        if (zone.size() != 2 || !(zone[0] >= 0.0) || !(zone[1] >= 0.0) || !(zone[0] <= 1.0) ||
            !(zone[1] <= 1.0))
            printer::fatalError("Cable " + m_key + ": " + zoneKey +
                                " needs two fractions of the suspended length from 0 to 1 (into "
                                "the grounded part, into the suspended part), for example [0.2 "
                                "0.15].");
        m_touchdownZone.grounded = zone[0];
        m_touchdownZone.suspended = zone[1];
    }
    if (!m_touchdownGrading) return;
    // The grading follows the catenary start; a mesh that adaptivity changes keeps the
    // relation of its elements to a uniform base mesh.
    const std::string ic = reader::read(input, m_key + ".IC.type", "");
    // Both catenary starts qualify, and a run with old results is exempt from this requirement.
    if (ic != "catenary" && ic != "catenaryStatic" && !in.oldResults())
        printer::fatalError("Cable " + m_key + ": " + key +
                            " = touchdown grades the mesh from the catenary start; set " + m_key +
                            ".IC.type = catenary.");
    if (m_adaptivity != 0)
        printer::fatalError("Cable " + m_key + ": " + key +
                            " = touchdown needs a fixed mesh; set " + m_key +
                            ".adaptivity = 0 (or adaptivity.mode = 0).");
}

// Sizes the arrays for the finest mesh adaptivity may reach: E elements with Pm + 1 modes and Pm +
// a points each. For E = 40, Pm = 5, a = 3 and d = 3, m_tensionModes gets 40 * 6 * 3 = 720 values
// and m_nodal 40 * 8 * 9 = 2880. The state is sized first because the limits are read back from
// it.
void cable::setContainerSizes(int hMaxLevel, int maxP) {
    m_state.setSize(hMaxLevel, maxP);
    const int E = m_state.m_maxElements;
    const int Pm = m_state.m_maxP;
    const int a = m_numLib.m_qPointsAdded;
    const int d = m_state.m_dim;
    m_tensionModes.resize(E * (Pm + 1) * d, 0.0);
    m_modeWork1.resize(E * (Pm + 1) * d, 0.0);
    m_modeWork2.resize(E * (Pm + 1) * d, 0.0);
    m_nodal.resize(E * (Pm + a) * 3 * d, 0.0);
    m_tangent.resize(E * (Pm + a) * d, 0.0);
    m_moment.resize(E * (Pm + a) * d, 0.0);
    m_work1.resize(E * (Pm + a) * d, 0.0);
    m_work2.resize(E * (Pm + a) * d, 0.0);
    m_lagNodal.resize(E * (Pm + a) * d, 0.0);
    m_lagSeen.resize(E * (Pm + 1) * d, 0.0);
    // Room for E orders is reserved now so that updateLagNodal can follow a changing mesh without
    // allocating. The -1 entries set next force a new transform.
    m_lagSeenOrders.reserve(E);
    m_lagSeenOrders.assign(m_lagSeenOrders.size(), -1);
    m_tension.resize(E * (Pm + a), 0.0);
    m_strain.resize(E * (Pm + a), 0.0);
    m_strainRate.resize(E * (Pm + a), 0.0);
    m_work3.resize(E * (Pm + a), 0.0);
    if (int(m_ddsWork.size()) < Pm + 1) m_ddsWork.resize(Pm + 1, 0.0);
    // The probes follow the quadrature points of every mesh adaptivity makes.
    const std::size_t probes = std::size_t(E) * (Pm + a);
    m_fluid.m_positions.resize(d * probes, 0.0);
    m_fluid.m_velocity.resize(d * probes, 0.0);
    m_fluid.m_acceleration.resize(d * probes, 0.0);
    m_fluid.m_density.resize(probes, m_globals->m_rhoWater);
    // The assignment may replace the arrays of the copy, so its capacity is set afterwards and not
    // before.
    if (m_adaptivity != 0 && m_adaptState) {
        *m_adaptState = m_state;
        m_adaptState->setSize(hMaxLevel, maxP);
    }
}

// Brings arrays, fluid probes and the lag cache into line with a changed element list; m_nModes
// and m_nQuad must already describe the new mesh. Old values are not moved to the new layout, so
// the fields have to be evaluated again before they are read.
void cable::fitArraysToMesh() {
    const int d = m_state.m_dim;
    const std::size_t N = m_state.m_nModes;
    const std::size_t nq = m_state.m_nQuad;
    // Grown only: arrays sized for the finest mesh adaptivity allows keep that size.
    auto grow = [](std::vector<double>& v, std::size_t n) {
        if (v.size() < n) v.resize(n, 0.0);
    };
    for (std::vector<double>* v : {&m_tensionModes, &m_modeWork1, &m_modeWork2})
        grow(*v, N * d);
    grow(m_nodal, 3 * d * nq);
    for (std::vector<double>* v : {&m_tangent, &m_moment, &m_work1, &m_work2, &m_lagNodal})
        grow(*v, d * nq);
    grow(m_lagSeen, N * d);
    m_lagSeenOrders.assign(m_lagSeenOrders.size(), -1); // a new mesh: transform again
    if (m_stateFile.is_open()) reserveRecord();
    for (std::vector<double>* v : {&m_tension, &m_strain, &m_strainRate, &m_work3})
        grow(*v, nq);
    // Orders may differ between elements, and the scratch of dds must fit the highest of them.
    int maxP = 0;
    for (const element& e : m_state.m_elements)
        maxP = std::max(maxP, e.m_polyOrder);
    if (int(m_ddsWork.size()) < maxP + 1) m_ddsWork.resize(maxP + 1, 0.0);
    // The fluid state has exactly one probe per quadrature point; its arrays keep the
    // capacity of the finest mesh.
    m_fluid.m_nPoints = int(nq);
    for (std::vector<double>* v :
         {&m_fluid.m_positions, &m_fluid.m_velocity, &m_fluid.m_acceleration})
        grow(*v, d * nq);
    // New entries start at the water density of the run and not at zero, since drag and added mass
    // are proportional to it; existing entries keep their values.
    if (m_fluid.m_density.size() < nq) m_fluid.m_density.resize(nq, m_globals->m_rhoWater);
}

// Rebuilds every element length as 0.5^level * dx0, so the individual lengths of a graded mesh are
// lost. For L = 100 on 10 base elements dx0 is 10, and an element of level 2 becomes 2.5 long.
void cable::setLength(double L) {
    m_state.m_dx0 = L / m_state.baseElements();
    for (element& e : m_state.m_elements)
        e.m_deltax = std::pow(0.5, e.m_globalLevel) * m_state.m_dx0;
    m_length = L;
}

// Works the other way round from setLength: the element lengths stay and the cable length follows
// from their sum. On a graded mesh dx0 is then just the mean length of a base element and no
// longer gives the length of a single one.
void cable::setLengthFromMesh() {
    double length = 0.0;
    for (const element& e : m_state.m_elements)
        length += e.m_deltax;
    m_length = length;
    m_state.m_dx0 = m_length / m_state.baseElements();
}

// Imposes one length per element, in mesh order, and derives the total from them. A list whose
// size differs from the element count leaves the mesh as it was.
void cable::setElementLengths(const std::vector<double>& lengths) {
    std::vector<element>& elements = m_state.m_elements;
    if (lengths.size() != elements.size()) return;
    for (std::size_t e = 0; e < elements.size(); ++e)
        elements[e].m_deltax = lengths[e];
    setLengthFromMesh();
}

// True once an element's length departs from the one its level implies. The tolerance is relative
// to dx0, so the answer is the same in both unit systems and rounding is not taken for grading.
bool cable::meshIsGraded() const {
    for (const element& e : m_state.m_elements)
        if (std::fabs(e.m_deltax - std::pow(0.5, e.m_globalLevel) * m_state.m_dx0) >
            1e-12 * m_state.m_dx0)
            return true;
    return false;
}

// Must run while m_nodal still holds physical positions, because the first quadrature point
// becomes the origin of the scaled coordinates. In scaled units it returns at once, so the scales
// needed to convert back are not overwritten.
void cable::setDimensionMap() {
    if (!m_isDimensional) return;
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    std::vector<double> origin(d, 0.0);
    if (m_nonDimensionalise == 1) {
        for (int c = 0; c < d; ++c)
            origin[c] = m_nodal[c * nq];
        m_scales.set(m_length, m_gamma0, m_material->m_EA, origin, m_gamma0);
    } else {
        // Unit scales and a zero origin let a run in physical units go through the same
        // switchDimensions call as a scaled one, including the change of m_isDimensional.
        m_scales.set(1.0, 1.0, 1.0, origin, m_gamma0);
    }
}

// Converts lengths, material and mass per length together, and the flag keeps a second call from
// dividing twice. The unknowns are not touched; switchDimensions converts those. The time scale is
// handed to the state, where getTension and the material updates find it.
void cable::makeNonDim() {
    if (!m_isDimensional) return;
    const double L = m_scales.m_lengthScale;
    m_length /= L;
    m_state.m_dx0 /= L;
    for (element& e : m_state.m_elements)
        e.m_deltax /= L;
    m_material->makeNonDim(m_scales.m_forceScale, m_scales.m_timeScale, L);
    m_gamma0 /= m_scales.m_massScale;
    m_state.m_timeScale = m_scales.m_timeScale;
    m_isDimensional = 0;
}

// Undoes makeNonDim with the same scales, so m_scales must not change between the two calls. The
// time scale is set to 1, which leaves a time divided by it as it is.
void cable::makeDim() {
    if (m_isDimensional) return;
    const double L = m_scales.m_lengthScale;
    m_length *= L;
    m_state.m_dx0 *= L;
    for (element& e : m_state.m_elements)
        e.m_deltax *= L;
    m_material->makeDim(m_scales.m_forceScale, m_scales.m_timeScale, L);
    m_gamma0 *= m_scales.m_massScale;
    m_state.m_timeScale = 1.0;
    m_isDimensional = 1;
}

// Toggles cable and unknowns between physical and scaled units: the modes go to point values, are
// converted there and are transformed back. The middle block, the tangent vector, is skipped
// because a ratio of lengths has no units.
void cable::switchDimensions() {
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    const std::vector<element>& elements = m_state.m_elements;
    double* q = m_state.m_q[m_state.m_k];
    bwdTrans(m_numLib, elements, 3 * d, m_nodal.data(), q);
    double* position = m_nodal.data();
    double* momentum = m_nodal.data() + 2 * d * nq;
    // makeNonDim and makeDim both change the flag, so the direction is settled by this single
    // test.
    if (m_isDimensional) {
        makeNonDim();
        m_scales.makeNonDimPosition(d * nq, position);
        m_scales.makeNonDimMomentum(d * nq, momentum);
    } else {
        makeDim();
        m_scales.makeDimPosition(d * nq, position);
        m_scales.makeDimMomentum(d * nq, momentum);
    }
    fwdTrans(m_numLib, elements, 3 * d, q, m_nodal.data());
}

// Takes physical point values, d * m_nQuad of each kind. The two optional arrays refine the
// projected modes: heightWeights refits the last position component and tangentLength corrects the
// magnitude of the tangent vector. Units are switched last because both refinements compare with
// physical values.
void cable::setInitialCondition(const double* r, const double* q, const double* v,
                                const double* tangentLength, const double* heightWeights) {
    // The values are physical: a cable still in non-dimensional units from an
    // earlier initial state is made physical first.
    makeDim();
    const int d = m_state.m_dim;
    const int n = d * m_state.m_nQuad;
    std::copy(r, r + n, m_nodal.begin());
    std::copy(q, q + n, m_nodal.begin() + n);
    // The unknowns hold momentum per unit length.
    matrixOp::axy(n, m_gamma0, v, m_nodal.data() + 2 * n);
    // The refinements below change the modes alone; m_nodal keeps the given points, from which
    // setDimensionMap takes the origin.
    fwdTrans(m_numLib, m_state.m_elements, 3 * d, m_state.m_q[m_state.m_k], m_nodal.data());
    if (heightWeights)
        fitComponent(m_numLib, m_state.m_elements,
                     m_state.m_q[m_state.m_k] + (d - 1) * m_state.m_nModes,
                     r + (d - 1) * m_state.m_nQuad, heightWeights);
    if (tangentLength)
        matchTangentLength(m_numLib, m_state.m_elements, d,
                           m_state.m_q[m_state.m_k] + d * m_state.m_nModes, tangentLength);
    // The scales have to be known before switchDimensions applies them. Since makeDim ran first,
    // setDimensionMap does not return early here.
    setDimensionMap();
    switchDimensions();
}

namespace {

/// Solves A x = b in place (A n x n row-major, b overwritten by x) by Gaussian elimination
/// with partial pivoting; false when a pivot vanishes.
bool solveDense(int n, std::vector<double>& A, std::vector<double>& b) {
    // Bringing up the row with the largest entry of column k keeps the factors f at or below 1 in
    // size, which limits the growth of rounding errors.
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(A[i * n + k]) > std::fabs(A[pivot * n + k])) pivot = i;
        // A NaN pivot fails this test as well. On false, A and b are left partly reduced, so b
        // must not be used.
        if (!(std::fabs(A[pivot * n + k]) > 0.0)) return false;
        if (pivot != k) {
            for (int j = 0; j < n; ++j)
                std::swap(A[k * n + j], A[pivot * n + j]);
            std::swap(b[k], b[pivot]);
        }
        for (int i = k + 1; i < n; ++i) {
            const double f = A[i * n + k] / A[k * n + k];
            for (int j = k; j < n; ++j)
                A[i * n + j] -= f * A[k * n + j];
            b[i] -= f * b[k];
        }
    }
    // Back substitution from the last row up: the entries b[j] with j > k are already part of the
    // solution.
    for (int k = n - 1; k >= 0; --k) {
        for (int j = k + 1; j < n; ++j)
            b[k] -= A[k * n + j] * b[j];
        b[k] /= A[k * n + k];
    }
    return true;
}

} // namespace

// Weighted least-squares fit, element by element, through the normal equations A = V^T W V and b =
// V^T W values. Elements share no modes, so each small system is solved on its own.
void cable::fitComponent(const numLib& lib, const std::vector<element>& elements, double* modes,
                         const double* values, const double* weights) {
    int m0 = 0, x0 = 0;
    std::vector<double> A, b;
    for (const element& el : elements) {
        const basis& B = lib.m_bases[el.m_polyOrder];
        const int n = el.m_polyOrder + 1;
        const int Q = el.m_quadOrder;
        const double* V = B.m_vandermonde.data();
        A.assign(n * n, 0.0);
        b.assign(n, 0.0);
        for (int j = 0; j < Q; ++j) {
            // The fit weight multiplies the quadrature weight, so a constant weight gives the same
            // fit as no extra weighting, whatever its positive value.
            const double w = weights[x0 + j] * B.m_qWeights[j];
            for (int k = 0; k < n; ++k) {
                b[k] += w * V[j * n + k] * values[x0 + j];
                for (int l = 0; l < n; ++l)
                    A[k * n + l] += w * V[j * n + k] * V[j * n + l];
            }
        }
        // If the system is singular, as when the weights of an element are all zero, that element
        // keeps the modes it came with, which are those of fwdTrans when setInitialCondition calls
        // this.
        if (solveDense(n, A, b)) std::copy(b.begin(), b.end(), modes + m0);
        m0 += n;
        x0 += Q;
    }
}

// Corrects |q| at the quadrature points by Gauss-Newton steps within each element. The best
// iterate is written back, so no element ends with a larger deviation than it began with, and the
// largest relative deviation that remains is returned. Target lengths must be positive because
// deviations are divided by them.
double cable::matchTangentLength(const numLib& lib, const std::vector<element>& elements, int d,
                                 double* modes, const double* length) {
    // Per element the unknowns are the d (P+1) tangent modes and the conditions the Q
    // magnitudes |q(z_j)| = length_j. A step solves (J J^T + mu I) y = g, dx = -J^T y: the
    // least change of the modes that meets the linearised conditions (mu only keeps
    // dependent conditions, as on a straight element, solvable).
    int N = 0;
    // The mode count of the whole mesh is needed first, since component c of an element lies at c
    // * N + m0.
    for (const element& el : elements)
        N += el.m_polyOrder + 1;
    double worst = 0.0;
    int m0 = 0, x0 = 0;
    std::vector<double> values, J, A, g, y, best, x;
    for (const element& el : elements) {
        const basis& b = lib.m_bases[el.m_polyOrder];
        const int n = el.m_polyOrder + 1;
        const int Q = el.m_quadOrder;
        const double* V = b.m_vandermonde.data();
        const double* target = length + x0;
        x.resize(d * n);
        for (int c = 0; c < d; ++c)
            for (int k = 0; k < n; ++k)
                x[c * n + k] = modes[c * N + m0 + k];
        values.resize(d * Q);
        g.resize(Q);
        J.resize(Q * d * n);
        A.resize(Q * Q);
        // point values, magnitudes and the largest relative deviation of x
        auto evaluate = [&](const std::vector<double>& y) {
            double dev = 0.0;
            for (int j = 0; j < Q; ++j) {
                double sum = 0.0;
                for (int c = 0; c < d; ++c) {
                    double v = 0.0;
                    for (int k = 0; k < n; ++k)
                        v += V[j * n + k] * y[c * n + k];
                    values[c * Q + j] = v;
                    sum += v * v;
                }
                // The step uses the absolute residual and the stop test the relative one: |q| =
                // 2.04 against a target of 2.00 gives g = 0.04 and a deviation of 0.02.
                g[j] = std::sqrt(sum) - target[j];
                dev = std::max(dev, std::fabs(g[j]) / target[j]);
            }
            return dev;
        };
        double dev = evaluate(x);
        best = x;
        double bestDev = dev;
        // Stops near the limit of double precision, after 50 steps, or through a break below when
        // a step fails or brings no gain.
        for (int it = 0; it < 50 && bestDev > 1e-14; ++it) {
            for (int j = 0; j < Q; ++j) {
                double mag = 0.0;
                for (int c = 0; c < d; ++c)
                    mag += values[c * Q + j] * values[c * Q + j];
                mag = std::sqrt(mag);
                for (int c = 0; c < d; ++c) {
                    // The derivative of |q| with respect to a mode is the matching component of
                    // the unit vector times the basis value. A point with q = 0 has no direction
                    // and gets a zero row.
                    const double u = mag > 0.0 ? values[c * Q + j] / mag : 0.0;
                    for (int k = 0; k < n; ++k)
                        J[(j * d + c) * n + k] = u * V[j * n + k];
                }
            }
            double trace = 0.0;
            for (int i = 0; i < Q; ++i)
                for (int j = 0; j < Q; ++j) {
                    double sum = 0.0;
                    for (int m = 0; m < d * n; ++m)
                        sum += J[i * d * n + m] * J[j * d * n + m];
                    A[i * Q + j] = sum;
                    if (i == j) trace += sum;
                }
            // trace / Q is the mean diagonal entry, so the added term stays at 1e-12 of the matrix
            // whatever its size.
            for (int i = 0; i < Q; ++i)
                A[i * Q + i] += 1e-12 * trace / Q;
            // solveDense replaces its right-hand side by the solution, so it is given a copy of
            // the residual.
            y = g;
            if (!solveDense(Q, A, y)) break;
            for (int m = 0; m < d * n; ++m) {
                double sum = 0.0;
                for (int j = 0; j < Q; ++j)
                    sum += J[j * d * n + m] * y[j];
                x[m] -= sum;
            }
            dev = evaluate(x);
            // The negated test also ends the loop on NaN; best still holds the last iterate that
            // improved.
            if (!(dev < bestDev)) break;
            bestDev = dev;
            best = x;
        }
        for (int c = 0; c < d; ++c)
            for (int k = 0; k < n; ++k)
                modes[c * N + m0 + k] = best[c * n + k];
        worst = std::max(worst, bestDev);
        m0 += n;
        x0 += Q;
    }
    return worst;
}

void cable::setConnectionType(int vertex, const std::vector<int>& types) {
    std::vector<int>& target = endRecord(vertex).m_connectionType;
    // The shorter list sets the count: surplus input is dropped, and entries without a new value
    // keep the old one.
    const std::size_t n = std::min(target.size(), types.size());
    std::copy(types.begin(), types.begin() + n, target.begin());
}

// ---------------------------------------------------------------------------
// Transforms
// ---------------------------------------------------------------------------

namespace {

/// Modes per component (N) and quadrature points (nq) of a mesh.
void meshSizes(const std::vector<element>& elements, int& N, int& nq) {
    N = 0;
    nq = 0;
    for (const element& e : elements) {
        N += e.m_polyOrder + 1;
        nq += e.m_quadOrder;
    }
}

/// Calls run(first, count, basis) for every run of consecutive elements of one order,
/// with the mode and point offsets of the run's first element in m0 and x0.
template <class Run>
TARVO_INLINE inline void forEachOrderRun(const numLib& lib, const std::vector<element>& elements,
                                         Run&& run) {
    // Orders 4, 4, 3, 4, with equal point counts for equal orders, give three runs of 2, 1 and 1
    // elements at mode offsets 0, 10 and 14. Grouping lets a kernel be chosen once per run instead
    // of once per element.
    const std::size_t nel = elements.size();
    int m0 = 0, x0 = 0;
    for (std::size_t e0 = 0; e0 < nel;) {
        const int P = elements[e0].m_polyOrder, Q = elements[e0].m_quadOrder;
        std::size_t e1 = e0 + 1;
        while (e1 < nel && elements[e1].m_polyOrder == P && elements[e1].m_quadOrder == Q)
            ++e1;
        const int count = int(e1 - e0);
        run(m0, x0, count, lib.m_bases[P], P + 1, Q);
        m0 += count * (P + 1);
        x0 += count * Q;
        e0 = e1;
    }
}

} // namespace

// Modes to point values, using the Vandermonde matrix of each element's order. Component c begins
// at c * N in the modes and at c * nq at the points, so nodal needs room for components * nq
// values.
TARVO_HOT_CLONES void cable::bwdTrans(const numLib& lib, const std::vector<element>& elements,
                                      int components, double* nodal, const double* modal) {
    int N = 0, nq = 0;
    meshSizes(elements, N, nq);
    forEachOrderRun(lib, elements,
                    [&](int m0, int x0, int count, const basis& b, int n, int q) TARVO_INLINE {
                        const double* V = b.m_vandermondeColumns.data();
                        // NN and NQ carry the sizes as compile-time constants, or zero when they
                        // are known at run time only, which is why n and q are passed on as well.
                        elementKernels::forOrder(n, q, [&](auto NN, auto NQ) TARVO_INLINE {
                            constexpr int Nc = decltype(NN)::value, Qc = decltype(NQ)::value;
                            for (int c = 0; c < components; ++c) {
                                const double* m = modal + c * N + m0;
                                double* x = nodal + c * nq + x0;
                                for (int e = 0; e < count; ++e, m += n, x += q)
                                    elementKernels::mv<Qc, Nc>(q, n, V, m, x);
                            }
                        });
                    });
}

// Point values to modes, in the layout of bwdTrans. Where an element has more points than modes,
// the part of the data its polynomial cannot represent is lost, so a round trip through both
// transforms acts as a filter.
TARVO_HOT_CLONES void cable::fwdTrans(const numLib& lib, const std::vector<element>& elements,
                                      int components, double* modal, const double* nodal) {
    int N = 0, nq = 0;
    meshSizes(elements, N, nq);
    forEachOrderRun(lib, elements,
                    [&](int m0, int x0, int count, const basis& b, int n, int q) TARVO_INLINE {
                        const double* F = b.m_fwdTransColumns.data();
                        elementKernels::forOrder(n, q, [&](auto NN, auto NQ) TARVO_INLINE {
                            constexpr int Nc = decltype(NN)::value, Qc = decltype(NQ)::value;
                            for (int c = 0; c < components; ++c) {
                                double* m = modal + c * N + m0;
                                const double* x = nodal + c * nq + x0;
                                for (int e = 0; e < count; ++e, m += n, x += q)
                                    elementKernels::mv<Nc, Qc>(n, q, F, x, m);
                            }
                        });
                    });
}

// Lists the values on both sides of the element faces: out[2f] lies left of face f and out[2f + 1]
// right of it, with the given outer values closing the two ends. out needs 2 * nel + 2 entries;
// two elements fill six: left, both edges of element 0, both edges of element 1, right.
void cable::edgeVals(const numLib& lib, const std::vector<element>& elements, const double* modes,
                     double left, double right, double* out) {
    const int nel = int(elements.size());
    out[0] = left;
    const double* m = modes;
    for (int k = 0; k < nel; ++k) {
        const basis& b = lib.m_bases[elements[k].m_polyOrder];
        out[2 * k + 1] = b.bwdTransUp(m);
        out[2 * k + 2] = b.bwdTransDown(m);
        m += elements[k].m_polyOrder + 1;
    }
    out[2 * nel + 1] = right;
}

// Derivative along the cable in weak form, in which neighbouring elements meet only through one
// value f per face. The bias b selects it: 0 takes the mean of both sides, 0.5 the right side
// alone and -0.5 the left side alone. The arguments left and right are the face values at the
// cable ends.
void cable::dds(const double* modes, double left, double right, double b, double* out) {
    const std::vector<element>& elements = m_state.m_elements;
    const int nel = int(elements.size());
    double* w = m_ddsWork.data();
    double f = left;
    int offset = 0;
    for (int k = 0; k < nel; ++k) {
        const element& e = elements[k];
        const basis& B = m_numLib.m_bases[e.m_polyOrder];
        const int n = e.m_polyOrder + 1;
        const double* u = modes + offset;
        // w = Dw u - f_L phi(-1) + f_R phi(+1), Dw_ij = -int phi_i' phi_j
        matrixOp::MV(n, n, B.m_wdmFlux.data(), u, w);
        // f is still the value at this element's left face, computed in the previous pass. It must
        // be used here before it is replaced by the value at the right face.
        matrixOp::axpy(n, -f, B.m_upValues.data(), w);
        if (k < nel - 1) {
            const basis& next = m_numLib.m_bases[elements[k + 1].m_polyOrder];
            // With b = 0.25 and edge values 2 and 6, f = 0.25 * 2 + 0.75 * 6 = 5. u + n is where
            // the modes of the next element begin, and its order may differ, hence its own basis.
            f = (0.5 - b) * B.bwdTransDown(u) + (0.5 + b) * next.bwdTransUp(u + n);
        } else {
            f = right;
        }
        matrixOp::axpy(n, f, B.m_downValues.data(), w);
        // The reference element has length 2, so 2 / m_deltax turns the derivative in reference
        // coordinates into one per unit of cable length.
        matrixOp::MV(n, n, 2.0 / e.m_deltax, B.m_invMass.data(), w, out + offset);
        offset += n;
    }
}

// Unstretched arc length of the quadrature points, in the units of m_deltax. In an element from 10
// to 14 half is 2, and the reference point 0.5 lies at 10 + 2 + 1 = 13.
std::vector<double> cable::sPlot(const numLib& lib, const std::vector<element>& elements) {
    std::vector<double> s;
    double start = 0.0;
    for (const element& e : elements) {
        const basis& b = lib.m_bases[e.m_polyOrder];
        const double half = 0.5 * e.m_deltax;
        for (int j = 0; j < e.m_quadOrder; ++j)
            s.push_back(start + half + b.m_qPoints[j] * half);
        start += e.m_deltax;
    }
    return s;
}

std::vector<double> cable::sPlot() const {
    return sPlot(m_numLib, m_state.m_elements);
}

// ---------------------------------------------------------------------------
// Field evaluation
// ---------------------------------------------------------------------------

namespace {

// The strain of the elements of one run of one order (Nc modes, Qc points; 0: sizes given
// at run time), element by element: at each point |q|, the unit tangent q / |q| and
// |q| - 1, with the strain rate t . lag; then the strain projected onto the element's
// modes and back to its points. The operations and their order are those of the
// whole-field passes (the norm kernel, componentDivide, addConstant, fwdTrans, bwdTrans,
// scalarProd), so the values are bitwise theirs. q, t, lag: component stride nq.
template <int D, int Nc, int Qc>
TARVO_INLINE inline void strainRun(int n, int q, int count, int nq, const double* V,
                                   const double* Fw, const double* TARVO_RESTRICT qn,
                                   const double* TARVO_RESTRICT lag, double* TARVO_RESTRICT t,
                                   double* TARVO_RESTRICT eps, double* TARVO_RESTRICT rate,
                                   double* TARVO_RESTRICT modes) {
    // The pointers step from element to element, and component c is reached from there with the
    // stride nq.
    for (int e = 0; e < count; ++e, qn += q, lag += q, t += q, eps += q, rate += q, modes += n) {
        // |q| first (eps holds it until the second pass), then the rest in blocks of
        // four points.
        if constexpr (D == 1) {
            for (int j = 0; j < (Qc ? Qc : q); ++j)
                eps[j] = std::fabs(qn[j]);
        } else {
            elementKernels::blocks<Qc>(q, [&](auto lane, int j) TARVO_INLINE {
                using Vt = typename decltype(lane)::type;
                Vt a, s2;
                elementKernels::get(a, qn + j);
                s2 = a * a;
                for (int c = 1; c < D; ++c) {
                    elementKernels::get(a, qn + c * nq + j);
                    s2 = s2 + a * a;
                }
                elementKernels::put(eps + j, s2);
            });
            for (int j = 0; j < (Qc ? Qc : q); ++j)
                eps[j] = std::sqrt(eps[j]);
        }
        // For q = (0.612, 0, 0.816) the first pass gave |q| = 1.02, so the tangent is (0.6, 0,
        // 0.8) and the strain 0.02; with lag = (1, 0, 2) the rate is 0.6 + 1.6 = 2.2.
        elementKernels::blocks<Qc>(q, [&](auto lane, int j) TARVO_INLINE {
            using Vt = typename decltype(lane)::type;
            Vt s, a, tc, l, r;
            // eps holds |q| up to this point and becomes the strain only after the tangent has
            // used it as a divisor. q must not vanish at a point, or the quotient is not finite.
            elementKernels::get(s, eps + j);
            for (int c = 0; c < D; ++c) {
                elementKernels::get(a, qn + c * nq + j);
                elementKernels::get(l, lag + c * nq + j);
                tc = a / s;
                elementKernels::put(t + c * nq + j, tc);
                if (c == 0)
                    r = tc * l;
                else
                    r = r + tc * l;
            }
            elementKernels::put(eps + j, s + -1.0);
            elementKernels::put(rate + j, r);
        });
        // |q| is in general not a polynomial, so the strain is reduced to what the element's modes
        // can hold. The strain rate is not filtered in this way.
        elementKernels::mv<Nc, Qc>(n, q, Fw, eps, modes);
        elementKernels::mv<Qc, Nc>(q, n, V, modes, eps);
    }
}

} // namespace

// Computes tangent, strain and strain rate for the unknowns of stage m_k and must run again
// whenever those change, before anything that reads these arrays. It also refreshes m_nodal and
// uses m_modeWork1 as scratch.
TARVO_HOT_CLONES void cable::getStrain() {
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    const std::vector<element>& elements = m_state.m_elements;
    bwdTrans(m_numLib, elements, 3 * d, m_nodal.data(), m_state.m_q[m_state.m_k]);
    // The element loop multiplies tangents by the point values of the lag, so these have to be
    // current before it starts.
    updateLagNodal();
    const double* q = m_nodal.data() + d * nq;
    forEachOrderRun(m_numLib, elements,
                    [&](int m0, int x0, int count, const basis& b, int n, int Q) TARVO_INLINE {
                        const double* V = b.m_vandermondeColumns.data();
                        const double* Fw = b.m_fwdTransColumns.data();
                        elementKernels::forOrder(n, Q, [&](auto NN, auto NQ) TARVO_INLINE {
                            constexpr int Nc = decltype(NN)::value, Qc = decltype(NQ)::value;
                            auto run = [&](auto DD) TARVO_INLINE {
                                strainRun<decltype(DD)::value, Nc, Qc>(
                                    n, Q, count, nq, V, Fw, q + x0, m_lagNodal.data() + x0,
                                    m_tangent.data() + x0, m_strain.data() + x0,
                                    m_strainRate.data() + x0, m_modeWork1.data() + m0);
                            };
                            elementKernels::forDimension(d, run);
                        });
                    });
}

// An order of -1 matches no element, so resetting m_lagSeenOrders is enough to force a new
// transform. Element lengths are not compared because bwdTrans does not depend on them.
bool cable::lagNodalIsCurrent() const {
    const std::vector<element>& elements = m_state.m_elements;
    if (m_lagSeenOrders.size() != elements.size()) return false;
    for (std::size_t e = 0; e < elements.size(); ++e)
        if (m_lagSeenOrders[e] != elements[e].m_polyOrder) return false;
    const std::size_t n = std::size_t(m_state.m_dim) * std::size_t(m_state.m_nModes);
    // This compares bits and not values: identical NaN patterns count as unchanged, and 0.0
    // against -0.0 merely causes one more transform.
    return std::memcmp(m_lagSeen.data(), m_state.m_lag.data(), n * sizeof(double)) == 0;
}

void cable::updateLagNodal() {
    // The lag changes once per step (at its end), the strain rate is evaluated
    // at every stage: its point values are transformed again only when its
    // modes or the mesh differ from those of the last transform.
    if (lagNodalIsCurrent()) return;
    const int d = m_state.m_dim;
    bwdTrans(m_numLib, m_state.m_elements, d, m_lagNodal.data(), m_state.m_lag.data());
    const std::size_t n = std::size_t(d) * std::size_t(m_state.m_nModes);
    std::copy(m_state.m_lag.data(), m_state.m_lag.data() + n, m_lagSeen.data());
    m_lagSeenOrders.resize(m_state.m_elements.size()); // within its reserve: no allocation
    for (std::size_t e = 0; e < m_state.m_elements.size(); ++e)
        m_lagSeenOrders[e] = m_state.m_elements[e].m_polyOrder;
}

// Renews the rate alone, with the tangents left by getStrain, for the case that the lag has
// changed and the unknowns have not.
void cable::getStrainRate() {
    updateLagNodal();
    matrixOp::scalarProd(m_state.m_dim, m_state.m_nQuad, m_tangent.data(), m_lagNodal.data(),
                         m_strainRate.data());
}

// Needs the tangents of getStrain and uses m_work1, m_modeWork1 and m_modeWork2 as scratch. For a
// cable with bending stiffness it must run anew before each getTension, because updateShearForce
// divides m_moment in place and a second pass would divide it twice.
void cable::getMoment() {
    const double EI = m_material->m_EI;
    // Without bending stiffness m_moment is left alone and keeps the zeros it was allocated with.
    if (EI == 0.0) return;
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    const std::vector<element>& elements = m_state.m_elements;
    // dt/ds per component, with the end records' tangents as outer values.
    for (int c = 0; c < d; ++c) {
        fwdTrans(m_numLib, elements, 1, m_modeWork1.data(), m_tangent.data() + c * nq);
        // The face values are biased by m_bendingBeta here and by its negative in getTension, so
        // that when one derivative leans to the right side of a face the other leans to the left.
        dds(m_modeWork1.data(), m_startBC.m_rqv[d + c], m_endBC.m_rqv[d + c], m_bendingBeta,
            m_modeWork2.data());
        bwdTrans(m_numLib, elements, 1, m_work1.data() + c * nq, m_modeWork2.data());
    }
    // M = EI t x dt/ds. The material's non-dimensional EI is EI / (F L), the
    // moment unit is F L and the curvature is taken per non-dimensional length,
    // so one more 1 / L keeps the moment equal to that of a physical-unit run.
    matrixOp::crossProductAll(nq, m_tangent.data(), m_work1.data(), m_moment.data(), nq);
    const double stiffness = m_isDimensional ? EI : EI / m_scales.m_lengthScale;
    matrixOp::scale(d * nq, stiffness, m_moment.data());
}

namespace {

// The tension vector t T at the points of the elements of one run of one order and its
// modes, element by element (component stride nq at the points, N in the modes): the
// operations of componentMultiply and fwdTrans, in their order.
template <int D, int Nc, int Qc>
TARVO_INLINE inline void tensionRun(int n, int q, int count, int N, int nq, const double* Fw,
                                    const double* TARVO_RESTRICT t, const double* TARVO_RESTRICT T,
                                    double* TARVO_RESTRICT work, double* TARVO_RESTRICT modes) {
    // An array cannot have length zero, hence the 1 when the point count is not a compile-time
    // constant; the products then go to work instead.
    double local[Qc ? Qc : 1];
    for (int e = 0; e < count; ++e, t += q, T += q, work += q, modes += n) {
        for (int c = 0; c < D; ++c) {
            // work is filled in the run-time case alone, so the tension vector at the points
            // cannot be taken from it afterwards; m_work1 is plain scratch here.
            double* x = Qc ? local : work + c * nq;
            for (int j = 0; j < (Qc ? Qc : q); ++j)
                x[j] = t[c * nq + j] * T[j];
            elementKernels::mv<Nc, Qc>(n, q, Fw, x, modes + c * N);
        }
    }
}

} // namespace

// Turns strain and strain rate into the modes of the tension vector, the form that vertexForces
// reads at the cable ends. The material works in the cable's present units, so the time is divided
// by the time scale, which is 1 in physical units.
TARVO_HOT_CLONES void cable::getTension(double t) {
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    m_material->getForce(nq, t / m_state.m_timeScale, m_strain.data(), m_strainRate.data(),
                         m_tension.data());
    // The shear force has to join the vector at the points before the projection, so a cable with
    // bending stiffness takes whole-field passes instead of tensionRun.
    if (m_material->m_EI > 0.0) {
        matrixOp::componentMultiply(d, nq, m_tangent.data(), m_tension.data(), m_work1.data());
        updateShearForce(m_work1.data(), -m_bendingBeta);
        fwdTrans(m_numLib, m_state.m_elements, d, m_tensionModes.data(), m_work1.data());
        return;
    }
    const int N = m_state.m_nModes;
    forEachOrderRun(m_numLib, m_state.m_elements,
                    [&](int m0, int x0, int count, const basis& b, int n, int Q) TARVO_INLINE {
                        const double* Fw = b.m_fwdTransColumns.data();
                        elementKernels::forOrder(n, Q, [&](auto NN, auto NQ) TARVO_INLINE {
                            constexpr int Nc = decltype(NN)::value, Qc = decltype(NQ)::value;
                            auto run = [&](auto DD) TARVO_INLINE {
                                tensionRun<decltype(DD)::value, Nc, Qc>(
                                    n, Q, count, N, nq, Fw, m_tangent.data() + x0,
                                    m_tension.data() + x0, m_work1.data() + x0,
                                    m_tensionModes.data() + m0);
                            };
                            elementKernels::forDimension(d, run);
                        });
                    });
}

// Replaces the material's tension by the component of the projected tension vector along the
// tangent, and so must follow getTension. A shear force t x w is normal to t and contributes
// nothing to that component apart from the effect of the projection.
void cable::updateTensionMagnitude() {
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    bwdTrans(m_numLib, m_state.m_elements, d, m_work1.data(), m_tensionModes.data());
    matrixOp::scalarProd(d, nq, m_tangent.data(), m_work1.data(), m_tension.data());
}

// Adds the shear force of the bending moment to the tension vector T at the points. The strain and
// the moment must belong to the same state, from getStrain and getMoment.
void cable::updateShearForce(double* T, double b) {
    const double EI = m_material->m_EI;
    if (EI == 0.0) return;
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    const int N = m_state.m_nModes;
    const std::vector<element>& elements = m_state.m_elements;
    const double* eps = m_strain.data();
    // The moments in the end records are divided by the squared stretch at the nearest quadrature
    // point, to match the division of the inner values; otherwise dds would see a jump at the
    // cable ends.
    const double stretchFirst = (1.0 + eps[0]) * (1.0 + eps[0]);
    const double stretchLast = (1.0 + eps[nq - 1]) * (1.0 + eps[nq - 1]);
    // Two parts of one scratch array of d * N values. They fit because the constructor demands d =
    // 3 for a cable with bending stiffness.
    double* derivative = m_modeWork1.data();
    double* momentModes = m_modeWork1.data() + N;
    for (int c = 0; c < d; ++c) {
        // w = d/ds (M / (1 + eps)^2) / (1 + eps); m_moment keeps M / (1 + eps)^2.
        double* M = m_moment.data() + c * nq;
        for (int j = 0; j < nq; ++j)
            M[j] /= (1.0 + eps[j]) * (1.0 + eps[j]);
        fwdTrans(m_numLib, elements, 1, momentModes, M);
        dds(momentModes, m_startBC.m_M[c] / stretchFirst, m_endBC.m_M[c] / stretchLast, b,
            derivative);
        double* w = m_work2.data() + c * nq;
        bwdTrans(m_numLib, elements, 1, w, derivative);
        for (int j = 0; j < nq; ++j)
            w[j] /= 1.0 + eps[j];
    }
    // T += t x w
    matrixOp::crossProductAllAdd(nq, m_tangent.data(), m_work2.data(), T, nq);
}

// On return u holds the part normal to the cable, uTangential the rest and ut the signed
// tangential speed. For t = (0.6, 0, 0.8) and u = (5, 0, 0), ut is 3, uTangential (1.8, 0, 2.4)
// and u (3.2, 0, -2.4).
void cable::splitInComponents(double* u, double* uTangential, double* ut) {
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    matrixOp::scalarProd(d, nq, m_tangent.data(), u, ut);
    matrixOp::componentMultiply(d, nq, m_tangent.data(), ut, uTangential);
    for (int i = 0; i < d * nq; ++i)
        u[i] -= uTangential[i];
}

namespace {

// Drag at n points of a D-component field, one pass per point: u is split into
// t (t . u) and the normal part u - t (t . u), which u keeps. The arithmetic is
// that of splitInComponents followed by the drag formula, term for term.
template <int D>
TARVO_INLINE inline void
dragPoints(int n, const double* TARVO_RESTRICT t, const double* TARVO_RESTRICT eps,
           const double* TARVO_RESTRICT rho, double diameter, double CDn, double CDt,
           double CDnLinear, double CDtLinear, double* TARVO_RESTRICT u, double* TARVO_RESTRICT f) {
    using kernels = elementKernels;
    // Chunks of eight points: the products in blocks of four points, the square roots
    // and absolute values one point at a time in between.
    constexpr int chunk = 8;
    // These arrays cover one chunk and have component stride chunk, whereas the field arrays keep
    // stride n.
    double ut[chunk], uTangential[D * chunk], un2[chunk], s[chunk], speedN[chunk], speedT[chunk];
    // Half the unstretched diameter: at a strain of 0.21 the factor s becomes 1.1 times this
    // value.
    const double halfDiameter = 0.5 * diameter;
    for (int j0 = 0; j0 < n; j0 += chunk) {
        const int m = n - j0 < chunk ? n - j0 : chunk;
        auto split = [&](auto lane, int i) TARVO_INLINE {
            using V = typename decltype(lane)::type;
            const int j = j0 + i;
            V tc, uc, a;
            kernels::get(tc, t + j);
            kernels::get(uc, u + j);
            a = tc * uc;
            for (int c = 1; c < D; ++c) {
                kernels::get(tc, t + c * n + j);
                kernels::get(uc, u + c * n + j);
                a = a + tc * uc;
            }
            kernels::put(ut + i, a);
            // The tangential speed a must be complete before this loop, which overwrites u with
            // its normal part one component at a time.
            V sum = {};
            for (int c = 0; c < D; ++c) {
                kernels::get(tc, t + c * n + j);
                kernels::get(uc, u + c * n + j);
                const V tangential = tc * a;
                uc = uc - tangential;
                kernels::put(uTangential + c * chunk + i, tangential);
                kernels::put(u + c * n + j, uc);
                sum = (c == 0 ? 0.0 + uc * uc : sum + uc * uc);
            }
            kernels::put(un2 + i, sum);
        };
        auto force = [&](auto lane, int i) TARVO_INLINE {
            using V = typename decltype(lane)::type;
            const int j = j0 + i;
            V r, sq, ua, stretch, uc, tangential, fc;
            kernels::get(r, rho + j);
            kernels::get(sq, speedN + i);
            kernels::get(ua, speedT + i);
            kernels::get(stretch, s + i);
            // For r = 1000, CDn = 1.2, a normal speed of 2 and no linear term, normal is 2400. An
            // unstrained cable of diameter 0.1 has stretch = 0.05, so the force per length is 0.05
            // * 2400 * 2 = 240.
            const V normal = r * CDn * sq + CDnLinear;
            const V along = r * CDt * ua + CDtLinear;
            for (int c = 0; c < D; ++c) {
                kernels::get(uc, u + c * n + j);
                kernels::get(tangential, uTangential + c * chunk + i);
                kernels::get(fc, f + c * n + j);
                kernels::put(f + c * n + j, fc + stretch * (normal * uc + along * tangential));
            }
        };
        // The last chunk may be short: n = 20 gives chunks of 8, 8 and 4, and the short one takes
        // its count at run time so that no point beyond n is touched.
        if (m == chunk)
            kernels::blocks<chunk>(m, split);
        else
            kernels::blocks<0>(m, split);
        for (int i = 0; i < m; ++i) {
            // sqrt(1 + eps): stretched diameter times stretch at constant volume.
            s[i] = halfDiameter * std::sqrt(1.0 + eps[j0 + i]);
            speedN[i] = std::sqrt(un2[i]);
            speedT[i] = std::fabs(ut[i]);
        }
        if (m == chunk)
            kernels::blocks<chunk>(m, force);
        else
            kernels::blocks<0>(m, force);
    }
}

} // namespace

// Adds the drag of the velocity u to f. Afterwards u holds its normal part only, so a caller that
// needs the full velocity must keep a copy. Tangent and strain are those of the last getStrain.
TARVO_HOT_CLONES void cable::dragForce(double* u, const double* rho, double* f) {
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    const double* t = m_tangent.data();
    const double* eps = m_strain.data();
    // The branches make the dimension a template argument, so the component loops have fixed
    // lengths.
    if (d == 3)
        dragPoints<3>(nq, t, eps, rho, m_diameter, m_CDn, m_CDt, m_CDnLinear, m_CDtLinear, u, f);
    else if (d == 2)
        dragPoints<2>(nq, t, eps, rho, m_diameter, m_CDn, m_CDt, m_CDnLinear, m_CDtLinear, u, f);
    else
        dragPoints<1>(nq, t, eps, rho, m_diameter, m_CDn, m_CDt, m_CDnLinear, m_CDtLinear, u, f);
}

// Adds the force of the fluid acceleration a: rho A (1 + CMn) times its normal part and rho A (1 +
// CMt) times its tangential part. With CMn = 1 and CMt = 0, acceleration across the cable gives 2
// rho A a and acceleration along it gives rho A a.
void cable::addedMass(const double* a, const double* rho, double* f) {
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    const double* t = m_tangent.data();
    for (int j = 0; j < nq; ++j) {
        double ta = 0.0;
        for (int c = 0; c < d; ++c)
            ta += t[c * nq + j] * a[c * nq + j];
        const double s = rho[j] * m_area;
        // The first term applies CMn to the whole acceleration, and the second exchanges CMn for
        // CMt in the tangential part, so the normal part need not be formed.
        for (int c = 0; c < d; ++c)
            f[c * nq + j] +=
                s * ((1.0 + m_CMn) * a[c * nq + j] + (m_CMt - m_CMn) * ta * t[c * nq + j]);
    }
}

namespace {

// The added-mass correction of the elements of one run of one order, element by element:
// the momentum rates at the element's points (modes N apart per component, points nq
// apart), the normal part divided by 1 + rho A CMn / gamma0 and the tangential part by
// 1 + rho A CMt / gamma0, then the modes again. The operations and their order are those
// of bwdTrans, scalarProd, the point formula and fwdTrans over the whole field.
template <int D, int Nc, int Qc>
TARVO_INLINE inline void addedMassRun(int n, int q, int count, int N, int nq, const double* V,
                                      const double* Fw, const double* TARVO_RESTRICT t,
                                      const double* TARVO_RESTRICT rho, double an, double ad,
                                      double* TARVO_RESTRICT work, double* TARVO_RESTRICT pDot) {
    // Room for D components of one element when the point count is a compile-time constant;
    // otherwise the shared work array is used, with the stride of the whole field.
    double local[D * (Qc ? Qc : 1)];
    const int fs = Qc ? Qc : nq; // component stride of f
    for (int e = 0; e < count; ++e, t += q, rho += q, work += q, pDot += n) {
        double* f = Qc ? local : work;
        for (int c = 0; c < D; ++c)
            elementKernels::mv<Qc, Nc>(q, n, V, pDot + c * N, f + c * fs);
        // f = (f - t f_t h / (h + g)) / g
        elementKernels::blocks<Qc>(q, [&](auto lane, int j) TARVO_INLINE {
            using V = typename decltype(lane)::type;
            V tc, fc, r;
            elementKernels::get(tc, t + j);
            elementKernels::get(fc, f + j);
            V ft = tc * fc;
            for (int c = 1; c < D; ++c) {
                elementKernels::get(tc, t + c * nq + j);
                elementKernels::get(fc, f + c * fs + j);
                ft = ft + tc * fc;
            }
            elementKernels::get(r, rho + j);
            // g divides the normal part and h + g the tangential one. With r * an = 1 and CMt = 0,
            // g = 2 and h = -1: a tangential rate of 4 becomes (4 + 4) / 2 = 4, unchanged, and a
            // normal rate of 4 becomes 2.
            const V g = 1.0 + r * an;
            const V h = r * ad;
            const V tangential = ft * h / (h + g);
            for (int c = 0; c < D; ++c) {
                elementKernels::get(tc, t + c * nq + j);
                elementKernels::get(fc, f + c * fs + j);
                elementKernels::put(f + c * fs + j, (fc - tc * tangential) / g);
            }
        });
        for (int c = 0; c < D; ++c)
            elementKernels::mv<Nc, Qc>(n, q, Fw, f + c * fs, pDot + c * N);
    }
}

} // namespace

// Divides the momentum rates of stage m_kDot in place by the inertia that includes the added mass.
// It therefore has to follow the last force added to them and run once per evaluation. Tangents
// and fluid density must be current, and m_work2 is overwritten.
TARVO_HOT_CLONES void cable::correctForAddedMass() {
    // Without added mass the divisors would be 1, and the two transforms would be wasted work.
    if (!(m_CMn + m_CMt > 0.0)) return;
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    const int N = m_state.m_nModes;
    // In scaled units the mass scale brings back the physical mass per length. Density and m_area
    // are not scaled by makeNonDim, so the ratio has no units.
    const double gamma0 = m_scales.m_massScale * m_gamma0;
    const double an = m_area * m_CMn / gamma0;
    const double ad = (m_CMt - m_CMn) * m_area / gamma0;
    // The momentum rates are the third block of the derivative, after d * N values each for
    // position and tangent vector.
    double* pDot = m_state.m_qDot[m_state.m_kDot] + 2 * d * N;
    const double* t = m_tangent.data();
    const double* rho = m_fluid.m_density.data();
    double* work = m_work2.data();
    forEachOrderRun(m_numLib, m_state.m_elements,
                    [&](int m0, int x0, int count, const basis& b, int n, int Q) TARVO_INLINE {
                        const double* V = b.m_vandermondeColumns.data();
                        const double* Fw = b.m_fwdTransColumns.data();
                        elementKernels::forOrder(n, Q, [&](auto NN, auto NQ) TARVO_INLINE {
                            constexpr int Nc = decltype(NN)::value, Qc = decltype(NQ)::value;
                            auto run = [&](auto DD) TARVO_INLINE {
                                addedMassRun<decltype(DD)::value, Nc, Qc>(n, Q, count, N, nq, V, Fw,
                                                                          t + x0, rho + x0, an, ad,
                                                                          work + x0, pDot + m0);
                            };
                            elementKernels::forDimension(d, run);
                        });
                    });
}

namespace {
// Largest stable step of the damping term as a multiple of h^2 / nu, measured
// on damped catenary lines of 20 to 160 elements of order 4.
constexpr double dampingLimit = 0.75;
} // namespace

// Bounds an explicit time step by the faster of the two wave speeds and by the internal damping,
// taking the smallest bound over the elements. It reads m_strain and m_tension as the last
// evaluation left them, so both must be current. The search uses the cable's own units, and the
// factor tau makes the result a physical time.
double cable::cflCondition() {
    const std::vector<element>& elements = m_state.m_elements;
    // A cable without elements sets no limit and returns the same large value that caps the search
    // below.
    if (elements.empty()) return 1e12;
    const double tau = m_state.m_timeScale;
    double dt = 1e12 / tau;
    // The internal damping xi epsDot diffuses the momentum with strength
    // nu = xi / gamma0; an explicit step must stay below dampingLimit h^2 / nu on
    // the element's point spacing h, which binds on fine meshes of damped lines.
    const double nu = m_material->dampingCoefficient() / m_gamma0;
    int j = 0;
    for (const element& e : elements) {
        double speed = -1.0;
        for (int i = 0; i < e.m_quadOrder; ++i, ++j) {
            const double eps = m_strain[j];
            // Speed of transverse waves under the local tension; the absolute value keeps the root
            // real where the tension is negative.
            const double transverse = std::sqrt(std::fabs(m_tension[j] / ((1.0 + eps) * m_gamma0)));
            // Axial waves follow the slope of the material law at the local strain, not the
            // tension itself.
            const double axial = std::sqrt(m_material->dTdEpsilon(eps) / m_gamma0);
            speed = std::max(speed, std::max(axial, transverse));
        }
        const double h = e.cflCondition();
        dt = std::min(dt, h / speed);
        // For h = 0.1 and nu = 0.5 this bound is 0.75 * 0.01 / 0.5 = 0.015. Halving h quarters it,
        // while the wave bound is only halved.
        if (nu > 0.0) dt = std::min(dt, dampingLimit * h * h / nu);
    }
    return tau * dt;
}

// The positions are worked out inside m_fluid, so the call also moves the fluid probes to the
// present cable shape; out receives a copy in physical units with room for 3 * nq values.
int cable::getQuadPoints(double* out) {
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    double* positions = m_fluid.m_positions.data();
    bwdTrans(m_numLib, m_state.m_elements, d, positions, m_state.m_q[m_state.m_k]);
    m_scales.makeDimPosition(d * nq, positions);
    // Three blocks of nq values; a two-dimensional run fills the first and the
    // vertical (third) one.
    std::copy(positions, positions + nq, out);
    if (d == 3) std::copy(positions + nq, positions + 3 * nq, out + nq);
    // The middle block of out is not written in two dimensions, so it keeps what the caller put
    // there.
    if (d == 2) std::copy(positions + nq, positions + 2 * nq, out + 2 * nq);
    return nq;
}

// Rebuilds the position from the tangent vector by integrating within each element. Integration
// leaves one constant per element and component open, and this is taken from the lowest position
// mode as it stands, so elements keep their place while their shape changes.
void cable::integratePosition() {
    const int d = m_state.m_dim;
    const int N = m_state.m_nModes;
    double* q = m_state.m_q[m_state.m_k];
    for (int c = 0; c < d; ++c) {
        double* position = q + c * N;
        const double* tangent = q + (d + c) * N;
        for (const element& e : m_state.m_elements) {
            const basis& b = m_numLib.m_bases[e.m_polyOrder];
            const int n = e.m_polyOrder + 1;
            // The matrix product below overwrites the lowest mode together with the others, so it
            // is saved here and put back afterwards.
            const double mean = position[0];
            matrixOp::MV(n, n, 0.5 * e.m_deltax, b.m_integrator.data(), tangent, position);
            position[0] = mean;
            position += n;
            tangent += n;
        }
    }
    // Refreshes the position block of m_nodal alone; the blocks of tangent vector and momentum
    // stay as they were.
    bwdTrans(m_numLib, m_state.m_elements, d, m_nodal.data(), q);
}

// Starts the material's history from the strain of the present state, so the unknowns must be set
// before this call. The time is converted as in getTension.
void cable::initMemoryMaterial(double t) {
    getStrain();
    m_material->init(m_state.m_nQuad, t / m_state.m_timeScale, m_strain.data(),
                     m_strainRate.data());
}

void cable::updateMemoryMaterial(double t) {
    // Laws without a strain history have nothing to update: skip the strain
    // evaluation (the next right-hand side evaluates it anyway).
    if (!m_material->hasMemory()) return;
    // The strain arrays may still belong to an earlier stage, and the history must be given the
    // strain of the present one.
    getStrain();
    m_material->update(t / m_state.m_timeScale, m_strain.data(), m_strainRate.data());
}

// ---------------------------------------------------------------------------
// Vertex exchange
// ---------------------------------------------------------------------------

void cable::vertexValues(int vertex, double* r, double* q, double* v) {
    const int N = m_state.m_nModes;
    const double* modes = m_state.m_q[m_state.m_k];
    // The mode pointer selects the end element, while N stays the stride from one component to the
    // next.
    if (endOf(vertex) == 0) {
        const element& first = m_state.m_elements.front();
        m_startBC.set_rqv(N, modes, m_scales, m_numLib.m_bases[first.m_polyOrder], r, q, v);
    } else {
        const element& last = m_state.m_elements.back();
        // The modes of the last element begin P + 1 before the end of each component: for N = 50
        // and order 4 at 45.
        m_endBC.set_rqv(N, modes + N - last.m_polyOrder - 1, m_scales,
                        m_numLib.m_bases[last.m_polyOrder], r, q, v);
    }
}

void cable::setVertexValues(int vertex, const double* r, const double* q, const double* v) {
    endRecord(vertex).set_u(m_scales, r, q, v);
}

// Writes d force components and then the moment from F + d on. The force is evaluated at the cable
// end from m_tensionModes, so getTension must come first; the moment is taken at the first or last
// quadrature point.
void cable::vertexForces(int vertex, double* F) {
    const int d = m_state.m_dim;
    const int N = m_state.m_nModes;
    const int nq = m_state.m_nQuad;
    if (endOf(vertex) == 0) {
        const basis& b = m_numLib.m_bases[m_state.m_elements.front().m_polyOrder];
        m_startBC.set_T(N, m_tensionModes.data(), m_scales, b, F);
        m_startBC.set_M(nq, m_moment.data(), m_scales, F + d);
    } else {
        const element& last = m_state.m_elements.back();
        const basis& b = m_numLib.m_bases[last.m_polyOrder];
        m_endBC.set_T(N, m_tensionModes.data() + N - last.m_polyOrder - 1, m_scales, b, F);
        // nq - 1 is the last quadrature point of the first component, and nq is the stride to the
        // others.
        m_endBC.set_M(nq, m_moment.data() + nq - 1, m_scales, F + d);
    }
}

// Expects the layout that vertexForces writes: d force components followed by the moment.
void cable::setVertexForces(int vertex, const double* F) {
    cableBC& record = endRecord(vertex);
    record.set_T(m_scales, F);
    record.set_M(m_scales, F + m_state.m_dim);
}
