/*
 * Keeps the pose and velocities of a rigid body and converts between its body frame and the world.
 * The constructor reads the vertices and the initial state. After that, vertex positions and
 * velocities are derived from the state of stage m_k, while cable loads are stored per vertex in
 * the body frame until sumVertexForces adds them up. The results file holds fixed-size records of
 * time and state, and reloading one goes through setState, so the rotation matrix follows the
 * restored quaternion.
 */
#include "bodies/dynamicRigidBody.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <istream>
#include <sstream>

#include "bodies/quaternion.h"
#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"

namespace {

const double degree = 0.017453292519943295;

/// Reads an optional list of exactly n numbers into out; false when the key is absent.
bool readFixed(std::istream& in, const std::string& key, int n, double* out) {
    std::vector<double> values;
    if (!reader::read(in, key, values)) return false;
    printer::fatalCheckSize(int(values.size()), n, key);
    std::copy(values.begin(), values.end(), out);
    return true;
}

/// Scales the quaternion q to unit length; a zero quaternion is no orientation.
void normalise(double* q, const std::string& key) {
    // unit divides by the length, so a zero quaternion would turn into NaN and spread into every
    // position.
    if (quaternion::norm(q) == 0.0)
        printer::fatalError("The orientation quaternion of " + key +
                            " is zero; give one of non-zero length, e.g. [1 0 0 0].");
    quaternion::unit(q);
}

} // namespace

dynamicRigidBody::dynamicRigidBody(reader& input, const std::string& name)
    : vertexMap(), m_dim(3), m_name(name), m_mass(1000.0), m_volume(0.0), m_buoyancy(0.0),
      m_weight(0.0), m_nProbePoints(1), m_fluid(1, input.settings()), m_R{}, m_force(3, 0.0),
      m_load(6, 0.0) {
    m_state.m_Nstages = input.stageCount();
    // The state storage has to exist before read runs, because read ends by writing the initial
    // state into stage m_k.
    m_state.init(13);
    if (input.settings().m_dimensionNumber != 3)
        printer::fatalError("Rigid body " + name +
                            " works in three dimensions, but this run has dimensionNumber = " +
                            std::to_string(input.settings().m_dimensionNumber) +
                            ". Use dimensionNumber = 3; to simulate rigid bodies.");
    m_nVertices = read(input, name);
    m_vertexForces.assign(6 * m_nVertices, 0.0);
    updateRotation();

    // Bodies whose name begins with "bc" skip these keys and keep the initial mass of 1000 and
    // zero volume, buoyancy and weight.
    if (name.compare(0, 2, "bc") != 0) {
        m_mass = input.mustRead<double>(name + ".mass", name + ".m");
        m_volume = input.mustRead<double>(name + ".volume", name + ".V");
        // Written as a negated comparison so that NaN is rejected as well as negative numbers.
        if (!(m_mass >= 0.0))
            printer::fatalBadValue(name + ".mass", m_mass, "a mass [kg] of zero or more");
        if (!(m_volume >= 0.0))
            printer::fatalBadValue(name + ".volume", m_volume, "a volume [m^3] of zero or more");
        const double gz = input.settings().m_g[2];
        // Both forces take their sign from the z component of gravity. With gz = -9.81, density
        // 1000, volume 2 and mass 1000, the buoyancy is +19620 and the weight -9810.
        m_buoyancy = -m_volume * input.settings().m_rhoWater * gz;
        m_weight = m_mass * gz;
    }
}

dynamicRigidBody::~dynamicRigidBody() {
    if (m_resultsFile.is_open()) m_resultsFile.close();
}

int dynamicRigidBody::read(reader& input, const std::string& name) {
    std::istream& in = input.input();

    int master = 0;
    if (!reader::read(in, name + ".vertex", master) &&
        !reader::read(in, name + ".vertexNumber", master))
        printer::fatalNotFound(name + ".vertex", "");
    std::vector<int> vertices(1, master);
    reader::read(in, name + ".slaves", vertices); // appends the slaves after the master
    for (int v : vertices)
        addVertex(v);

    // The master's own offset of three zeros comes first, so the offset of local vertex i starts
    // at 3 i. The read below appends the slave offsets after it.
    m_slavePositions.assign(3, 0.0);
    if (vertices.size() > 1) {
        const std::string key = name + ".slavePositions";
        if (!reader::read(in, key, m_slavePositions)) printer::fatalNotFound(key, "");
        // Three numbers per slave: a missing coordinate would place a vertex nowhere.
        printer::fatalCheckSize(int(m_slavePositions.size()) - 3, 3 * int(vertices.size() - 1),
                                key);
    }

    // A complete 13-value state takes precedence. Otherwise the state starts at rest at the origin
    // with the identity quaternion, and the separate keys overwrite their parts. A given ".q" wins
    // over ".rpy", which is then not read.
    const std::string stateKey = name + ".initialState";
    std::vector<double> state;
    if (!reader::read(in, stateKey, state)) {
        state.assign(13, 0.0);
        state[3] = 1.0;
        readFixed(in, stateKey + ".r", 3, &state[0]);
        readFixed(in, stateKey + ".v", 3, &state[7]);
        readFixed(in, stateKey + ".omega", 3, &state[10]);
        if (readFixed(in, stateKey + ".q", 4, &state[3])) {
            normalise(&state[3], stateKey + ".q");
        } else {
            double angles[3];
            if (readFixed(in, stateKey + ".rpy", 3, angles)) {
                for (double& a : angles)
                    a *= degree;
                quaternion::updateFromEuler(angles, &state[3]);
            }
        }
    }
    printer::fatalCheckSize(int(state.size()), 13, stateKey);
    // Covers the complete 13-value form too, whose quaternion has not been scaled yet. The
    // rotation matrix is a pure rotation only for unit length.
    normalise(&state[3], stateKey);
    setState(state.data());
    return int(vertices.size());
}

void dynamicRigidBody::setState(const double* p) {
    std::copy(p, p + 13, m_state.m_q[m_state.m_k]);
    updateRotation();
}

// Types 6 and 7 leave the velocities of the stage as they were, and any type outside the three
// cases also keeps the orientation. The matrix is refreshed in each case.
void dynamicRigidBody::setState(const double* p, int type) {
    double* x = m_state.m_q[m_state.m_k];
    std::copy(p, p + 3, x);
    switch (type) {
    case 7:
        std::copy(p + 3, p + 7, x + 3);
        break;
    case 13:
        std::copy(p + 3, p + 13, x + 3);
        break;
    case 6:
        quaternion::updateFromEuler(p + 3, x + 3);
        break;
    default:
        break;
    }
    updateRotation();
}

int dynamicRigidBody::localIndex(int vertex) const {
    auto it = m_vertexIndex.find(vertex);
    return it == m_vertexIndex.end() ? -1 : it->second;
}

void dynamicRigidBody::updateRotation() {
    quaternion::setRotationMatrix(m_state.m_q[m_state.m_k] + 3, m_R);
}

void dynamicRigidBody::projectPositions(double* out) {
    // Recomputed here because m_R may belong to another stage if m_k has changed since the last
    // update.
    updateRotation();
    const double* r = m_state.m_q[m_state.m_k];
    for (int i = 0; i < m_nVertices; ++i) {
        const double* s = &m_slavePositions[3 * i];
        double* o = out + 3 * i;
        // World position is r + R s. With a yaw of 90 degrees, an offset of (1, 0, 0) lands at r +
        // (0, 1, 0).
        for (int j = 0; j < 3; ++j)
            o[j] = r[j] + m_R[3 * j] * s[0] + m_R[3 * j + 1] * s[1] + m_R[3 * j + 2] * s[2];
    }
}

// Adds to b without clearing it, so the caller sets the starting values. Forces and offsets are
// both in the body frame, which lets the cross product be taken without a rotation.
int dynamicRigidBody::sumVertexForces(double* b) {
    for (int i = 0; i < m_nVertices; ++i) {
        const double* F = &m_vertexForces[6 * i];
        const double* s = &m_slavePositions[3 * i];
        for (int j = 0; j < 3; ++j) {
            b[j] += F[j];
            b[3 + j] += F[3 + j];
        }
        // Moment of the vertex force about the reference point: s x F.
        b[3] += s[1] * F[2] - s[2] * F[1];
        // An offset of (1, 0, 0) with a force of (0, 0, 10) contributes -10 here, a moment about
        // the body's y axis.
        b[4] += s[2] * F[0] - s[0] * F[2];
        b[5] += s[0] * F[1] - s[1] * F[0];
    }
    return m_nVertices;
}

void dynamicRigidBody::vertexValues(int vertex, double* r, double*, double* v) {
    const int c = localIndex(vertex);
    // For a vertex the body does not hold, r and v are left as the caller passed them.
    if (c < 0) return;
    updateRotation();
    const double* x = m_state.m_q[m_state.m_k];
    const double* vb = x + 7;
    const double* w = x + 10;
    double vBody[3] = {vb[0], vb[1], vb[2]};
    double p[3] = {0.0, 0.0, 0.0};
    // The master has a zero offset, so omega adds nothing to its velocity.
    if (c != 0) {
        const double* s = &m_slavePositions[3 * c];
        p[0] = s[0];
        p[1] = s[1];
        p[2] = s[2];
        // Velocity of a point fixed in the body: v + omega x s.
        vBody[0] += w[1] * s[2] - w[2] * s[1];
        vBody[1] += w[2] * s[0] - w[0] * s[2];
        vBody[2] += w[0] * s[1] - w[1] * s[0];
    }
    for (int j = 0; j < 3; ++j) {
        const double* Rj = m_R + 3 * j;
        r[j] = x[j] + Rj[0] * p[0] + Rj[1] * p[1] + Rj[2] * p[2];
        // The velocity was summed in the body frame and is turned to world axes only here.
        v[j] = Rj[0] * vBody[0] + Rj[1] * vBody[1] + Rj[2] * vBody[2];
    }
}

void dynamicRigidBody::vertexForces(int, double*) {}

void dynamicRigidBody::setVertexValues(int vertex, const double* r, const double*,
                                       const double* v) {
    // Slaves are ignored because their motion follows from the master and the rotation.
    // Orientation and angular velocity are not changed by this call either.
    if (localIndex(vertex) != 0) return;
    updateRotation();
    double* x = m_state.m_q[m_state.m_k];
    for (int j = 0; j < 3; ++j) {
        x[j] = r[j];
        x[7 + j] = m_R[j] * v[0] + m_R[3 + j] * v[1] + m_R[6 + j] * v[2]; // R^T v
    }
}

void dynamicRigidBody::setVertexForces(int vertex, const double* F) {
    const int c = localIndex(vertex);
    if (c < 0) return;
    // Overwrites the vertex's previous load, so repeated calls do not accumulate.
    updateRotation();
    // The vertex hands over the load of the cables as they see it; the body
    // keeps the reaction on itself, in its own frame: -R^T F.
    double* out = &m_vertexForces[6 * c];
    for (int j = 0; j < 3; ++j) {
        out[j] = -(m_R[j] * F[0] + m_R[3 + j] * F[1] + m_R[6 + j] * F[2]);
        out[3 + j] = -(m_R[j] * F[3] + m_R[3 + j] * F[4] + m_R[6 + j] * F[5]);
    }
}

std::string dynamicRigidBody::vertexMapName() const {
    return m_name;
}

void dynamicRigidBody::solve(const double&, environment&) {}

int dynamicRigidBody::getQuadPoints(double* out) {
    const double* r = m_state.m_q[m_state.m_k];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
    return 1;
}

void dynamicRigidBody::setProbePositions() {
    const double* r = m_state.m_q[m_state.m_k];
    // The stride is the number of points in the fluid state: component c of the first point sits
    // at c n.
    const int n = m_fluid.m_nPoints;
    for (int c = 0; c < 3; ++c)
        m_fluid.m_positions[c * n] = r[c];
}

void dynamicRigidBody::printOpen(reader& input, const int& L, char mode, double recordTime) {
    m_resultsPath = input.outputname() + "/" + m_name + ".dat";
    input.openBinFile(m_resultsFile, m_name, mode, recordSize * L);
    // A fresh file has no record to restore, so the state from the input stays in force.
    if (mode == 't') return;
    const double t = reload(L);
    // A recordTime of NaN means none was given and skips the check. The tolerance is relative
    // above 1: at time 100 a difference of 1e-6 is accepted.
    if (std::isfinite(recordTime) &&
        std::fabs(t - recordTime) > 1e-8 * std::max(1.0, std::fabs(recordTime))) {
        std::ostringstream message;
        message << std::setprecision(17) << "Record " << L << " of " << m_resultsPath
                << " holds time " << t << ", but line " << L << " of the time file holds "
                << recordTime << ". The result files do not belong together.";
        printer::fatalError(message.str());
    }
    // Records written from here on follow the restart record.
    m_resultsFile.seekp(0, std::ios::end);
}

bool dynamicRigidBody::print(const double& t) {
    // The whole record in one write: the file only ever holds complete records.
    double record[recordSize];
    record[0] = t;
    const double* q = m_state.m_q[m_state.m_k];
    std::copy(q, q + (recordSize - 1), record + 1);
    printer::writeDoubles(m_resultsFile, recordSize, record);
    // Flushing before the check lets a write refused by the file show up in the return value.
    m_resultsFile.flush();
    return m_resultsFile.good();
}

void dynamicRigidBody::printClose() {
    if (!m_resultsFile.is_open()) return;
    m_resultsFile.flush();
    m_resultsFile.close();
}

double dynamicRigidBody::reload(const int& L) {
    // A failed earlier read leaves the stream in an error state in which seekg would not move, so
    // the flags are cleared first.
    m_resultsFile.clear();
    // Records have equal length, so the offset is a product: record 3 starts at 2 x 14 x 8 = 224
    // bytes. L counts from 1.
    m_resultsFile.seekg(std::streamoff(L - 1) * recordSize * std::streamoff(sizeof(double)),
                        std::ios::beg);
    return reloadNext();
}

// Reads from the current file position, which reload sets and each successful read moves on by one
// record. The state is replaced only after the whole record has been read.
double dynamicRigidBody::reloadNext() {
    double record[recordSize];
    reader::readDoubles(m_resultsFile, recordSize, record);
    if (!m_resultsFile)
        printer::fatalError("Cannot read the state of rigid body " + m_name +
                            " from its results file " + m_resultsPath +
                            ": the record is missing or incomplete.");
    setState(record + 1); // record[0] is the record's time
    return record[0];
}

void dynamicRigidBody::printCloseAndClean(const std::string& directory,
                                          const std::vector<bool>& keep) {
    // The file is closed first so that buffered records are on disk before it is rewritten.
    printClose();
    const int n = int(keep.size());
    printer::makeBinCausal(m_name + ".dat", directory, n, keep, std::vector<int>(n, recordSize));
}
