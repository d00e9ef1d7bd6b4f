#include "system/mooringSystem.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "adapt/limiter.h"
#include "bc/bcFactory.h"
#include "bc/boundaryCondition.h"
#include "bodies/dynamicRigidBody.h"
#include "bodies/rigidBodyFactory.h"
#include "cable/cable.h"
#include "environment/waveModel.h"
#include "initial/catenaryQuasiStaticState.h"
#include "initial/initialCondition.h"
#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"
#include "io/resultsDirectory.h"
#include "material/materialModel.h"
#include "numerics/matrixOp.h"
#include "system/staticRelaxation.h"
#include "system/tarvoObject.h"
#include "system/threadPool.h"

namespace {

int readLibraryKey(std::istream& in, const std::string& name, const int def) {
    const int fallback = reader::read(in, "numSet." + name, def);
    return reader::read(in, "numLib." + name, fallback);
}

} // namespace

mooringSystem::mooringSystem(int)
    : m_lib(), m_nConditions(0), m_nCables(0), m_nBodies(0), m_environment(),
      m_riemannSolver(m_lib), m_nPoints(0), m_settings(), m_nAdaptiveCables(0),
      m_integratePosition(false), m_globals(std::make_shared<const globals>()) {}

mooringSystem::mooringSystem(reader& in, const double& t)
    : m_lib(reader::read(in.input(), "numLib.pMax", 12),
            reader::read(in.input(), "numLib.pType", 0),
            reader::read(in.input(), "numLib.qPointsAdded", 2)),
      m_nConditions(0), m_nCables(0), m_nBodies(0), m_environment(), m_riemannSolver(m_lib, in),
      m_nPoints(0), m_settings(), m_nAdaptiveCables(0), m_integratePosition(false),
      m_globals(std::make_shared<const globals>()) {
    setup(in, t);
}

mooringSystem::~mooringSystem() {
    m_pool.reset();
    printClose();
    m_conditionStore.clear();
    m_cableStore.clear();
    m_bodyStore.clear();
}

void mooringSystem::setup(reader& in, const double& t) {
    initialise(in);
    // A run on its own needs something to move; a coupled host may start an
    // empty system and add nothing.
    if (m_nCables == 0 && m_nBodies == 0 && m_nConditions == 0)
        printer::fatalError("The input " + in.inputFile() +
                            " defines no line (keys cable1..., cableObject1...), no rigid body "
                            "(rigidBody1..., rb1...) and no boundary condition (bc1...): there "
                            "is nothing to simulate. Is it an input file of tarvo?");
    setStartState(in, t);
}

void mooringSystem::initialise(reader& in) {
    std::istream& file = in.input();
    in.settings().set(in);
    m_globals = in.settingsPtr();
    const int d = m_globals->m_dimensionNumber;

    const int qAdded = readLibraryKey(file, "qPointsAdded", 2);
    const int pMax = readLibraryKey(file, "pMax", 12);
    const int pType = readLibraryKey(file, "pType", 0);
    // Every basis needs at least two quadrature points; very high orders or point
    // counts only cost set-up time and memory without a usable run.
    if (qAdded < 2 || qAdded > 100)
        printer::fatalBadValue("numLib.qPointsAdded (or numSet.qPointsAdded)", qAdded,
                               "a whole number from 2 to 100");
    if (pMax < 0 || pMax > 100)
        printer::fatalBadValue("numLib.pMax (or numSet.pMax)", pMax,
                               "a whole number from 0 to 100");
    if (pType != 0 && pType != 1)
        printer::fatalBadValue("numLib.pType (or numSet.pType)", pType,
                               "0 (Legendre) or 1 (boundary-interior)");
    m_lib = numLib(pMax, pType, qAdded);

    m_integratePosition = reader::read(file, "integratePosition", 0) != 0;

    m_environment.set(in);
    m_riemannSolver.init(in);

    std::vector<double> locations;
    reader::read(file, "vertexLocations", locations);
    if (locations.size() % 4 != 0) {
        std::ostringstream message;
        message << "vertexLocations holds " << locations.size()
                << " numbers; it must list groups of four: vertex number, x, y, z.";
        printer::fatalError(message.str());
    }
    checkVertexLocations(locations);
    m_vertexNumbers.clear();
    m_vertexCoordinates.clear();
    for (std::size_t i = 0; i + 3 < locations.size(); i += 4) {
        m_vertexNumbers.push_back(locations[i]);
        // d = 3: (x, y, z); d = 2: (x, z); d = 1: (x).
        m_vertexCoordinates.push_back(locations[i + 1]);
        if (d == 3) m_vertexCoordinates.push_back(locations[i + 2]);
        if (d >= 2) m_vertexCoordinates.push_back(locations[i + 3]);
    }

    m_conditionStore = bcFactory::initiateBCs(in);
    for (const std::unique_ptr<boundaryCondition>& c : m_conditionStore)
        m_conditions.push_back(c.get());
    m_nConditions = static_cast<int>(m_conditions.size());
    for (boundaryCondition* c : m_conditions)
        c->setCoefficients(c->startTime(), vertexLocation(c->vertex(), c->name()));

    std::vector<std::string> cableNames = in.getKeys("cableObject");
    if (cableNames.empty()) cableNames = in.getKeys("cable");
    for (const std::string& name : cableNames) {
        m_cableStore.push_back(std::make_unique<cable>(in, name, m_lib));
        cable* line = m_cableStore.back().get();
        m_cables.push_back(line);
        vertexLocation(line->m_startVertex, name);
        vertexLocation(line->m_endVertex, name);
    }
    m_nCables = static_cast<int>(m_cables.size());
    m_nAdaptiveCables = 0;
    for (cable* line : m_cables)
        if (line->m_adaptivity > 0) ++m_nAdaptiveCables;

    m_settings.initialise(in, m_cables);

    std::vector<std::string> bodyNames = in.getKeys("rigidBody");
    if (bodyNames.empty()) bodyNames = in.getKeys("rb");
    for (const std::string& name : bodyNames) {
        m_bodyStore.push_back(rigidBodyFactory::create(in, name));
        dynamicRigidBody* body = m_bodyStore.back().get();
        m_bodies.push_back(body);
        m_bodyMaps.push_back(body);
    }
    m_nBodies = static_cast<int>(m_bodies.size());
    checkObjects(in);
    m_printMode = printModeSetting::read(in.input());
    if (m_printMode.channels) m_channels.readPoints(in.input(), m_cables);
    checkResultFileNames();

    connectObjects();
    rebuildStagedObjects();
    m_pointCounts.assign(m_nCables + m_nBodies, 0);
    updatePointSize();

    const int threads =
        in.commandLineThreads() > 0 ? in.commandLineThreads() : reader::read(file, "threads", 1);
    if (threads < 1 || threads > 1024)
        printer::fatalBadValue("threads", threads, "a whole number from 1 to 1024");
    setThreads(threads);
}

namespace {

// True when all n values are finite: x * 0 is 0 for every finite x and NaN
// otherwise, and the sum keeps a NaN (one pass, no branch per value).
bool allFinite(const double* x, int n) {
    // Four independent sums, which the compiler runs as vectors (a single sum is a
    // chain of dependent additions).
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += x[i] * 0.0;
        s1 += x[i + 1] * 0.0;
        s2 += x[i + 2] * 0.0;
        s3 += x[i + 3] * 0.0;
    }
    for (; i < n; ++i)
        s0 += x[i] * 0.0;
    return (s0 + s1) + (s2 + s3) == 0.0;
}

// Begins (workers + 1 values) of contiguous runs of tasks of about equal cost:
// task i goes to the worker whose share holds the middle of its cost.
std::vector<int> contiguousSplit(const std::vector<long>& costs, int workers) {
    long total = 0;
    for (long c : costs)
        total += c;
    std::vector<int> begins(workers + 1, int(costs.size()));
    begins[0] = 0;
    long before = 0;
    int owner = 0;
    for (std::size_t i = 0; i < costs.size(); ++i) {
        const long middle = 2 * before + costs[i]; // twice the task's midpoint
        const int w = std::min(workers - 1, int(middle * workers / (2 * std::max(1L, total))));
        for (; owner < w; ++owner)
            begins[owner + 1] = int(i);
        before += costs[i];
    }
    return begins;
}

} // namespace

void mooringSystem::setThreads(int threads) {
    // More workers than cables or bodies would have nothing to do.
    const int useful = std::max(1, std::min(threads, std::max(m_nCables, m_nBodies)));
    m_threads = std::max(1, threads);
    m_pool.reset();
    m_workerSolvers.clear();
    m_groups.clear();
    m_workerBegins.clear();
    m_cableBegins.clear();
    m_objectBegins.clear();
    m_looseConditions.clear();
    m_grouped = false;
    m_stableStepReady = false;
    m_finiteReady = false;
    m_keptStages.clear();
    m_keeping = false;
    if (useful == 1) return;
    m_pool = std::make_unique<threadPool>(useful);
    for (int w = 1; w < useful; ++w)
        m_workerSolvers.push_back(std::make_unique<riemannSolver>(m_riemannSolver));
    reserveSolvers();
    buildGroups(useful);
}

void mooringSystem::buildGroups(int workers) {
    // Union-find over the cables, bodies and conditions: the objects at one vertex
    // belong to one group (the vertex exchange reads and writes all of them).
    const int nC = m_nCables, nB = m_nBodies, nK = m_nConditions;
    std::vector<int> parent(nC + nB + nK);
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = int(i);
    auto root = [&parent](int i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    auto join = [&](int a, int b) {
        a = root(a);
        b = root(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    };
    auto nodeOf = [&](const vertex& v) {
        if (!v.m_cables.empty()) return v.m_cables.front();
        if (v.m_body >= 0) return nC + v.m_body;
        return v.m_condition >= 0 ? nC + nB + v.m_condition : -1;
    };
    for (const vertex& v : m_vertices) {
        const int first = nodeOf(v);
        if (first < 0) continue;
        for (int c : v.m_cables)
            join(first, c);
        if (v.m_body >= 0) join(first, nC + v.m_body);
        if (v.m_condition >= 0) join(first, nC + nB + v.m_condition);
    }
    // Groups in the order of their first object; conditions at no vertex stay out.
    std::vector<char> atVertex(nK, 0);
    for (const vertex& v : m_vertices)
        if (v.m_condition >= 0) atVertex[v.m_condition] = 1;
    std::vector<int> groupOfRoot(parent.size(), -1);
    auto groupOf = [&](int node) -> lineGroup& {
        const int r = root(node);
        if (groupOfRoot[r] < 0) {
            groupOfRoot[r] = int(m_groups.size());
            m_groups.emplace_back();
        }
        return m_groups[groupOfRoot[r]];
    };
    for (int c = 0; c < nC; ++c) {
        lineGroup& g = groupOf(c);
        g.m_cables.push_back(c);
        g.m_cost += m_cables[c]->m_state.m_nQuad;
    }
    for (int b = 0; b < nB; ++b) {
        lineGroup& g = groupOf(nC + b);
        g.m_bodies.push_back(b);
        g.m_cost += 1;
    }
    for (int k = 0; k < nK; ++k) {
        if (!atVertex[k]) {
            m_looseConditions.push_back(k);
            continue;
        }
        groupOf(nC + nB + k).m_conditions.push_back(k);
    }
    for (std::size_t v = 0; v < m_vertices.size(); ++v) {
        const int first = nodeOf(m_vertices[v]);
        if (first >= 0) groupOf(first).m_vertices.push_back(int(v));
    }
    // Only with a group for every worker does the grouped path use them all.
    // Where the phases are shared out (too few groups, or a limiter or held ends),
    // they go by line, each line owned by one worker throughout.
    std::vector<long> lineCosts;
    for (const cable* line : m_cables)
        lineCosts.push_back(line->m_state.m_nQuad);
    m_cableBegins = contiguousSplit(lineCosts, workers);
    lineCosts.resize(nC + nB, 1);
    m_objectBegins = contiguousSplit(lineCosts, workers);
    m_grouped = int(m_groups.size()) >= workers;
    if (!m_grouped) {
        m_groups.clear();
        m_looseConditions.clear();
        return;
    }
    // Contiguous runs of groups of about equal cost, owned by one worker for the run,
    // so that a line's data stay with one worker from evaluation to evaluation.
    std::vector<long> costs;
    for (const lineGroup& g : m_groups)
        costs.push_back(g.m_cost);
    m_workerBegins = contiguousSplit(costs, workers);
    m_stableSteps.assign(nC, 0.0);
    m_finite.assign(nC + nB, 1);
    m_keptStages.reserve(16); // the stages of a step
    m_failedAt.assign(m_groups.size(), -1);
    m_failures.assign(m_groups.size(), nullptr);
}

bool mooringSystem::groupedNow() const {
    return m_grouped && !m_holdConditions && !(m_settings.m_limiter && m_settings.m_limiter->m_on);
}

void mooringSystem::groupFieldValues(const lineGroup& g, const double& t, bool bending) {
    for (int k : g.m_conditions)
        m_conditions[k]->evaluate(t);
    for (int v : g.m_vertices)
        m_vertices[v].updaterqv();
    if (m_integratePosition) {
        for (int c : g.m_cables)
            m_cables[c]->integratePosition();
        for (int v : g.m_vertices)
            m_vertices[v].updaterqv();
    }
    for (int c : g.m_cables) {
        m_cables[c]->getStrain();
        m_cables[c]->getMoment();
    }
    if (bending)
        for (int v : g.m_vertices)
            m_vertices[v].updateT();
    for (int c : g.m_cables)
        m_cables[c]->getTension(t);
    for (int v : g.m_vertices)
        m_vertices[v].updateT();
}

void mooringSystem::updateFieldValues(const double& t) {
    if (!groupedNow()) {
        updateBoundaryConditions(t);
        limit(t);
        updateTensionValues(t);
        return;
    }
    // On groups of lines: conditions, vertex values, strains and tensions of each
    // group on its worker, in the order of one thread (no limiter runs here).
    m_stableStepReady = false;
    const bool bending = anyBending();
    for (int k : m_looseConditions)
        m_conditions[k]->evaluate(t);
    auto task = [&](int g, int) { groupFieldValues(m_groups[g], t, bending); };
    m_pool->runAffine(m_workerBegins.data(), task);
}

void mooringSystem::evaluateGroup(const lineGroup& g, const double& t, const stageOperation& before,
                                  bool bending, bool stableStep, riemannSolver& solver) {
    // The steps of solve in their order, on the group's objects alone.
    for (int c : g.m_cables)
        before.apply(m_cables[c]->m_state);
    for (int b : g.m_bodies)
        before.apply(m_bodies[b]->m_state);
    groupFieldValues(g, t, bending);
    for (int c : g.m_cables) {
        solver.solve(m_cables[c], t, m_environment);
        if (stableStep) m_stableSteps[c] = m_cables[c]->cflCondition();
    }
    for (int b : g.m_bodies)
        m_bodies[b]->solve(t, m_environment);
}

void mooringSystem::reserveSolvers() {
    // On threads any worker may meet any cable, so every solver is sized for all of them
    // here and none allocates while the pool runs.
    if (!m_pool) return;
    for (const cable* line : m_cables) {
        m_riemannSolver.reserve(*line);
        for (const std::unique_ptr<riemannSolver>& solver : m_workerSolvers)
            solver->reserve(*line);
    }
}

int mooringSystem::workers() const {
    return m_pool ? m_pool->size() : 1;
}

riemannSolver& mooringSystem::workerSolver(int worker) {
    if (worker == 0) return m_riemannSolver;
    riemannSolver& solver = *m_workerSolvers[worker - 1];
    // The worker's own workspaces, with the penalty factors of the system's solver.
    solver.m_nComponents = m_riemannSolver.m_nComponents;
    solver.m_betaFactor1 = m_riemannSolver.m_betaFactor1;
    solver.m_betaFactor2 = m_riemannSolver.m_betaFactor2;
    solver.m_betaFactor3 = m_riemannSolver.m_betaFactor3;
    return solver;
}

void mooringSystem::checkVertexLocations(const std::vector<double>& locations) const {
    // Vertex numbers become ints and coordinates lengths: a number that is no
    // whole number in range, or a coordinate far beyond any mooring, is a typo.
    const double maxNumber = 1e9, maxCoordinate = 1e7;
    std::set<double> numbers;
    for (std::size_t i = 0; i + 3 < locations.size(); i += 4) {
        const double v = locations[i];
        std::ostringstream message;
        if (!(std::fabs(v) <= maxNumber) || v != std::floor(v)) {
            message << "vertexLocations names the vertex number " << v
                    << ": a vertex number is a whole number from " << -maxNumber << " to "
                    << maxNumber << " (groups of: vertex number, x, y, z).";
            printer::fatalError(message.str());
        }
        if (!numbers.insert(v).second) {
            message << "vertexLocations lists vertex " << static_cast<long long>(v)
                    << " twice: each vertex number may appear once.";
            printer::fatalError(message.str());
        }
        for (int c = 1; c <= 3; ++c)
            if (!(std::fabs(locations[i + c]) <= maxCoordinate)) {
                message << "vertexLocations places vertex " << static_cast<long long>(v) << " at "
                        << "xyz"[c - 1] << " = " << locations[i + c]
                        << " m: coordinates lie within " << maxCoordinate << " m.";
                printer::fatalError(message.str());
            }
    }
}

void mooringSystem::checkObjects(reader& in) const {
    // Bytes that no text holds: a binary file given as input.
    std::istream& file = in.input();
    file.clear();
    file.seekg(0, std::ios::beg);
    long controls = 0, bytes = 0;
    for (std::istreambuf_iterator<char> c(file), end; c != end; ++c, ++bytes) {
        const unsigned char b = static_cast<unsigned char>(*c);
        if (b == 0 || (b < 32 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v'))
            ++controls;
    }
    file.clear();
    file.seekg(0, std::ios::beg);
    if (controls > 0)
        printer::fatalError("The input " + in.inputFile() + " holds " + std::to_string(controls) +
                            " control or zero bytes in " + std::to_string(bytes) +
                            ": it is no text file. Give the input file of the case (key = value; "
                            "lines).");
    // A vertex takes at most one body, and once.
    std::map<int, std::string> holders;
    for (const dynamicRigidBody* body : m_bodies) {
        for (const auto& held : body->m_vertexIndex) {
            const auto placed = holders.emplace(held.first, body->m_name);
            if (placed.second) continue;
            printer::fatalError("Vertex " + std::to_string(held.first) + " is held by rigid body " +
                                placed.first->second + " and by rigid body " + body->m_name +
                                ". A vertex takes one rigid body.");
        }
        if (int(body->m_vertexIndex.size()) != body->m_nVertices)
            printer::fatalError("Rigid body " + body->m_name +
                                " names one of its vertices twice (.vertex and .slaves): each "
                                "vertex of a body must be listed once.");
    }
    // Gravity is off unless given: say so, as a line without it is weightless.
    bool gravity = false;
    for (double g : in.settings().m_g)
        gravity = gravity || g != 0.0;
    if (!gravity && m_nCables > 0)
        std::cout << "WARNING: The input gives no gravity: the lines and bodies are weightless "
                     "and buoyancy is off. Add gravity = 1; for standard gravity."
                  << std::endl;
}

void mooringSystem::warnLargeStartStrain() const {
    // A start state a few percent stretched is far from any line at rest: most
    // often the line is too short for its vertices, or the vertices are wrong.
    const double limit = 0.05;
    for (const cable* line : m_cables) {
        double largest = 0.0;
        const int n = std::min<int>(line->m_state.m_nQuad, int(line->m_strain.size()));
        for (int i = 0; i < n; ++i)
            largest = std::max(largest, line->m_strain[i]);
        if (largest > limit)
            std::cout << "WARNING: The start state of " << line->m_key << " is stretched by up to "
                      << 100.0 * largest << " % (more than " << 100.0 * limit
                      << " %): check its length against the distance of its vertices, and its "
                         "start state (IC.type)."
                      << std::endl;
    }
}

void mooringSystem::checkResultFileNames() const {
    // Two objects writing one file would garble it: names such as cable1 and
    // cable1_mesh both claim cable1_mesh.dat.
    std::map<std::string, std::string> owners{{"setup.txt", "the run"},
                                              {"time.dat", "the run"},
                                              {"APIvalues.dat", "the run"},
                                              {"APIoutput.dat", "the run"},
                                              {"AB3history.dat", "the run"}};
    auto claim = [&owners](const std::string& file, const std::string& owner) {
        const auto placed = owners.emplace(file, owner);
        if (!placed.second)
            printer::fatalError("The result file " + file + " of " + owner +
                                " would also be written by " + placed.first->second +
                                ". Rename one of them in the input.");
    };
    for (const cable* line : m_cables) {
        for (const std::string& file : line->resultFileNames())
            claim(file, line->m_key);
        claim(line->m_cableName + "_sPlot.dat", line->m_key);
    }
    for (const dynamicRigidBody* body : m_bodies)
        claim(body->m_name + ".dat", body->m_name);
}

const double* mooringSystem::vertexLocation(int v, const std::string& namedBy) const {
    const int p = pointFromVertex(v);
    if (p < 0) {
        std::ostringstream message;
        message << "Vertex " << v << " named by " << namedBy
                << " is not listed in vertexLocations (groups of: vertex number, x, y, z).";
        printer::fatalError(message.str());
    }
    return m_vertexCoordinates.data() + p;
}

void mooringSystem::connectObjects() {
    const int d = m_globals->m_dimensionNumber;
    m_vertices.clear();
    std::size_t i = 0;
    while (i < m_vertexNumbers.size()) {
        m_vertices.emplace_back(static_cast<int>(m_vertexNumbers[i]), m_conditions, m_cables,
                                m_bodyMaps, d);
        if (m_vertices.back().m_connected) {
            ++i;
            continue;
        }
        m_vertices.pop_back();
        m_vertexNumbers.erase(m_vertexNumbers.begin() + i);
        m_vertexCoordinates.erase(m_vertexCoordinates.begin() + i * d,
                                  m_vertexCoordinates.begin() + (i + 1) * d);
    }
}

int mooringSystem::pointFromVertex(int v) const {
    const int d = m_globals->m_dimensionNumber;
    for (std::size_t i = 0; i < m_vertexNumbers.size(); ++i)
        if (m_vertexNumbers[i] == static_cast<double>(v)) return static_cast<int>(i) * d;
    return -1;
}

void mooringSystem::setStartState(reader& in, const double& t) {
    const int d = m_globals->m_dimensionNumber;
    std::istream& file = in.input();
    updateBoundaryConditions(t);
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        m_vertices[i].setPosition(m_vertexCoordinates.data() + i * d);
    // A restart reads a mesh that adaptivity may refine further: the stores are sized for
    // the finest mesh from the base mesh of the input before the record is loaded.
    if (in.oldResults())
        for (cable* line : m_cables)
            m_settings.m_control.setContainerSizes(*line);
    printOpen(in, t);

    if (in.oldResults()) {
        // Sized again from the mesh of the record: its base may differ from the input's.
        for (cable* line : m_cables)
            m_settings.m_control.setContainerSizes(*line);
        // The start state is the record read: from here on its time counts, and its mesh
        // gives the probe counts. The keys of the initial states are not used.
        const double start = m_startTime;
        for (const cable* line : m_cables)
            in.ignoreKeys(line->m_key + ".IC.");
        in.ignoreKeys("staticSolver.");
        in.ignoreKeys("midElementBreak");
        for (cable* line : m_cables) {
            line->setLengthFromMesh();
            line->setDimensionMap();
            line->makeNonDim();
            line->initMemoryMaterial(start);
        }
        updatePointSize();
        updateBoundaryConditions(start);
        updateTensionValues(start);
        rebuildStagedObjects();
        return;
    } else {
        std::vector<std::unique_ptr<initialCondition>> conditions;
        for (cable* line : m_cables) {
            conditions.push_back(std::make_unique<initialCondition>(in, m_environment, line));
            m_settings.m_control.setContainerSizes(*line);
            line->initMemoryMaterial(t);
        }

        const int solveAgain = reader::read(file, "staticSolver.solve", 0);
        const int relax = reader::read(file, "staticSolver.relax", 0);
        const int bodies = reader::read(file, "staticSolver.bodies", 0);
        const bool solveBodies = bodies != 0 && !m_bodies.empty();
        staticRelaxation::settings s;
        if (solveAgain != 0 || relax != 0 || solveBodies) {
            s.m_cfl = reader::read(file, "staticSolver.cfl", 0.1);
            s.m_maxIter = reader::read(file, "staticSolver.maxIter", 100);
            s.m_timeSteps = reader::read(file, "staticSolver.timeSteps", 100);
            s.m_relaxFactor = reader::read(file, "staticSolver.relaxFactor", 0.9);
            s.m_tolerance = reader::read(file, "staticSolver.tolerance", 1e-3);
            const std::string damping =
                reader::read(file, "staticSolver.damping", std::string("kinetic"));
            if (!(s.m_cfl > 0.0 && s.m_cfl <= 1.0))
                printer::fatalBadValue("staticSolver.cfl", s.m_cfl,
                                       "a fraction of the stable step above 0 and at most 1");
            if (!(s.m_relaxFactor >= 0.0 && s.m_relaxFactor <= 1.0))
                printer::fatalBadValue("staticSolver.relaxFactor", s.m_relaxFactor,
                                       "a factor from 0 to 1");
            if (!(s.m_tolerance >= 0.0))
                printer::fatalBadValue("staticSolver.tolerance", s.m_tolerance,
                                       "a residual of 0 or more");
            if (damping != "kinetic" && damping != "viscous")
                printer::fatalError("staticSolver.damping = " + damping +
                                    " is not a damping of the static solver: use kinetic or "
                                    "viscous.");
            s.m_damp = relax != 0;
            s.m_kinetic = damping == "kinetic";
        }
        if (solveAgain != 0 || relax != 0) {
            staticRelaxation loop(*this);
            std::function<void()> reapply;
            if (solveAgain != 0)
                reapply = [&]() {
                    for (std::size_t c = 0; c < m_cables.size(); ++c)
                        conditions[c]->set(m_cables[c]);
                };
            const staticRelaxation::outcome r = loop.run(t, s, reapply);
            std::cout << "Looped initial condition solver " << r.m_iterations << " times. "
                      << std::endl;
            reportRelaxation(r, s.m_tolerance);
        } else if (m_nCables > 0 && !solveBodies) {
            checkStartResidual(in, t);
        }
        if (solveBodies) {
            // The bodies' equilibrium: bodies and lines relaxed together, each body
            // damped on its own.
            staticRelaxation::bodySettings b;
            b.m_tolerance = reader::read(file, "staticSolver.bodyTolerance", 1e-4);
            b.m_maxIter = reader::read(file, "staticSolver.bodyIterations", 50);
            b.m_smoothDepth = reader::read(file, "staticSolver.smoothDepth",
                                           staticRelaxation::bodySettings().m_smoothDepth);
            b.m_smoothStrain = reader::read(file, "staticSolver.smoothStrain",
                                            staticRelaxation::bodySettings().m_smoothStrain);
            b.m_smoothStages = reader::read(file, "staticSolver.smoothStages",
                                            staticRelaxation::bodySettings().m_smoothStages);
            b.m_measureStiffness = reader::read(file, "staticSolver.measureStiffness", 0) != 0;
            if (!(b.m_smoothDepth >= 0.0))
                printer::fatalBadValue("staticSolver.smoothDepth", b.m_smoothDepth,
                                       "a penetration band of 0 m or more");
            if (!(b.m_smoothStrain >= 0.0 && b.m_smoothStrain < 0.1))
                printer::fatalBadValue("staticSolver.smoothStrain", b.m_smoothStrain,
                                       "a strain band from 0 to below 0.1");
            if (b.m_smoothStages < 0)
                printer::fatalBadValue("staticSolver.smoothStages", b.m_smoothStages,
                                       "a number of smoothed stages of 0 or more");
            if (!(b.m_tolerance > 0.0))
                printer::fatalBadValue("staticSolver.bodyTolerance", b.m_tolerance,
                                       "a residual above 0");
            if (b.m_maxIter < 0)
                printer::fatalBadValue("staticSolver.bodyIterations", b.m_maxIter,
                                       "a number of outer iterations of 0 or more");
            staticRelaxation loop(*this);
            reportBodyEquilibrium(loop.solveBodies(t, s, b), b.m_tolerance, s.m_tolerance);
        }

        checkStartTensions(conditions, t);

        if (m_nAdaptiveCables > 0) {
            int count = 0;
            bool adapted = true;
            do {
                updateBoundaryConditions(t);
                updateTensionValues(t);
                adapted = adapt(t);
                for (std::size_t c = 0; c < m_cables.size(); ++c)
                    conditions[c]->set(m_cables[c]);
                ++count;
            } while (count <= 7 && adapted);
            std::cout << "Looped initial adpativity mesh " << count << " times." << std::endl;
        }
    }

    updateBoundaryConditions(t);
    updateTensionValues(t);
    rebuildStagedObjects();
    warnLargeStartStrain();
    // A static-only run (no time to advance) is there for its start state: the line-end
    // tensions are its result.
    double end = reader::read(file, "time.end", std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(end)) end = reader::read(file, "endTime", 1.0);
    if (end == t) printPretension();
}

void mooringSystem::printPretension() {
    std::ostringstream table;
    table.precision(6);
    table << "Pretension table (static state at the start time), N:\n";
    table << "  line            vertex  |T|           horizontal    vertical\n";
    for (cable* line : m_cables) {
        const int d = line->m_state.m_dim;
        for (int side = 0; side < 2; ++side) {
            const cableBC& end = side == 0 ? line->m_startBC : line->m_endBC;
            std::vector<double> F(end.m_T.begin(), end.m_T.begin() + d);
            if (!line->m_isDimensional) line->m_scales.makeDimForce(d, F.data());
            double all = 0.0, horizontal = 0.0;
            for (int c = 0; c < d; ++c)
                all += F[c] * F[c];
            for (int c = 0; c + 1 < d; ++c)
                horizontal += F[c] * F[c];
            table << "  " << std::left;
            table.width(16);
            table << line->m_key;
            table.width(8);
            table << (side == 0 ? line->m_startVertex : line->m_endVertex);
            table.width(14);
            table << std::sqrt(all);
            table.width(14);
            table << std::sqrt(horizontal);
            table << std::fabs(F[d - 1]) << "\n";
        }
    }
    std::cout << table.str() << std::flush;
}

void mooringSystem::reportRelaxation(const staticRelaxation::outcome& r, double tolerance) {
    std::ostringstream line;
    line.precision(3);
    if (r.m_diverged)
        line << " WARNING: the static relaxation was stopped after " << r.m_steps
             << " pseudo steps: it moved the state away from balance, not towards it. The "
                "start state is the initial condition, unrelaxed (residual "
             << r.m_residual << " of the line weight).";
    else if (r.m_converged)
        line << "Static relaxation converged in " << r.m_steps << " pseudo steps: residual "
             << r.m_residual << " of the line weight (from " << r.m_startResidual << ", tolerance "
             << tolerance << "); at rest " << r.m_restResidual << ".";
    else if (r.m_rejected)
        line << " WARNING: the start state is out of balance and the static relaxation did "
                "not settle it within "
             << r.m_steps << " pseudo steps (residual " << r.m_startResidual
             << " of the line weight); the start state is kept unrelaxed. Check the start "
                "state, or set staticSolver.relax = 1.";
    else if (r.m_stalled)
        line << " WARNING: the static relaxation stalled after " << r.m_steps
             << " pseudo steps: residual " << r.m_residual << " of the line weight (from "
             << r.m_startResidual << ", tolerance " << tolerance
             << "); the state reached is kept. (A seabed whose force jumps at its level, "
                "ground.keepGravity = 0, keeps points at a touchdown from settling.)";
    else
        line << " WARNING: the static relaxation did not converge in " << r.m_steps
             << " pseudo steps: residual " << r.m_residual << " of the line weight (from "
             << r.m_startResidual << ", tolerance " << tolerance
             << "). Raise staticSolver.maxIter or staticSolver.tolerance.";
    std::cout << line.str() << std::endl;
}

void mooringSystem::reportBodyEquilibrium(const staticRelaxation::bodyOutcome& r, double tolerance,
                                          double lineTolerance) {
    std::ostringstream line;
    line.precision(3);
    if (r.m_converged)
        line << "Static equilibrium of the bodies converged in " << r.m_iterations
             << " secant steps (" << r.m_steps << " pseudo steps): net force " << r.m_residual
             << " of the body weight or buoyancy (from " << r.m_startResidual << ", tolerance "
             << tolerance << "); lines " << r.m_lines.m_residual << " of the line weight "
             << "(tolerance " << lineTolerance << "), at rest " << r.m_lineResidual << ".";
    else
        line << " WARNING: the static equilibrium of the bodies did not converge"
             << (r.m_lines.m_diverged ? " (stopped: the lines' state was not finite; it is "
                                        "restored to the one before the last step)"
                                      : (r.m_stalled ? " (stopped: the relaxation of the "
                                                       "lines stalled)"
                                                     : ""))
             << " in " << r.m_iterations << " secant steps (" << r.m_steps
             << " pseudo steps): net force " << r.m_residual
             << " of the body weight or buoyancy (from " << r.m_startResidual << ", tolerance "
             << tolerance << "); lines " << r.m_lines.m_residual << " of the line weight "
             << "(tolerance " << lineTolerance << "), at rest " << r.m_lineResidual
             << ". Raise staticSolver.bodyIterations or staticSolver.bodyTolerance, or start "
                "the bodies closer to balance.";
    line.precision(6);
    for (std::size_t i = 0; i < r.m_bodies.size(); ++i) {
        const dynamicRigidBody* body = m_bodies[r.m_bodies[i]];
        const double* x = body->m_state.m_q[body->m_state.m_k];
        const double* F = &r.m_forces[3 * i];
        line << "\n  " << body->m_name << " at (" << x[0] << ", " << x[1] << ", " << x[2]
             << ") m, net force (" << F[0] << ", " << F[1] << ", " << F[2] << ") N";
    }
    std::cout << line.str() << std::endl;
}

void mooringSystem::checkStartTensions(
    const std::vector<std::unique_ptr<initialCondition>>& conditions, const double& t) {
    // The tension a catenary start carries, element by element, against the catenary's:
    // a coarse mesh at a touchdown or a stiff line makes the projected tangent's strain,
    // and with it the tension, far off in the element that holds the touchdown.
    updateBoundaryConditions(t);
    updateTensionValues(t);
    for (std::size_t c = 0; c < m_cables.size() && c < conditions.size(); ++c) {
        const auto* state =
            dynamic_cast<const catenaryQuasiStaticState*>(conditions[c]->getQuasiStaticState());
        if (!state) continue;
        cable* line = m_cables[c];
        const std::vector<double> s = line->sPlot();
        const double Ls = line->m_isDimensional ? 1.0 : line->m_scales.m_lengthScale;
        const double Fs = line->m_isDimensional ? 1.0 : line->m_scales.m_forceScale;
        int point = 0, worstElement = -1;
        double worst = 0.0, carried = 0.0, expected = 0.0;
        for (std::size_t e = 0; e < line->m_state.m_elements.size(); ++e) {
            const int Q = line->m_state.m_elements[e].m_quadOrder;
            double sumLine = 0.0, sumCatenary = 0.0;
            for (int i = point; i < point + Q && i < static_cast<int>(s.size()); ++i) {
                sumLine += std::fabs(line->m_tension[i]) * Fs;
                sumCatenary += state->tensionAt(s[i] * Ls);
            }
            point += Q;
            if (!(sumCatenary > 0.0)) continue;
            const double deviation = std::fabs(sumLine / sumCatenary - 1.0);
            if (!(deviation <= worst)) {
                worst = deviation;
                worstElement = static_cast<int>(e);
                carried = sumLine / Q;
                expected = sumCatenary / Q;
            }
        }
        if (worstElement < 0 || worst <= 0.1) continue;
        std::ostringstream message;
        message.precision(4);
        message << " WARNING: the start state of " << line->m_key
                << " is not the catenary's: element " << worstElement + 1
                << " carries a mean tension of " << carried << " N where the catenary gives "
                << expected << " N (" << 100.0 * worst
                << " % off; a coarse mesh at a touchdown or a stiff line). Unrelaxed, the line "
                   "rings from its start; relaxed (staticSolver.startSolve = 1), it rests in the "
                   "balance of its mesh, which a finer mesh brings closer to the catenary.";
        std::cout << message.str() << std::endl;
    }
}

void mooringSystem::checkStartResidual(reader& in, const double& t) {
    std::istream& file = in.input();
    const int startSolve = reader::read(file, "staticSolver.startSolve", 0);
    // A catenary start carries an imbalance of a few tenths of the line weight per length
    // at any mesh (the seabed contact at the touchdown's quadrature points); one above the
    // line's whole weight is more than any start close to its static shape has.
    const double allowed = reader::read(file, "staticSolver.startResidual", 1.0);
    if (!(allowed > 0.0))
        printer::fatalBadValue("staticSolver.startResidual", allowed, "a residual above 0");
    staticRelaxation loop(*this);
    const double start = loop.residual(t);
    // asked for, the relaxation runs on every fresh start: a residual below the warning's
    // threshold still leaves coarse touchdowns ringing
    if (start <= allowed && startSolve == 0) return;
    std::ostringstream line;
    line.precision(3);
    if (startSolve == 0) {
        line << " WARNING: the start state is out of balance: unbalanced force up to " << start
             << " of the line weight per length (staticSolver.startResidual = " << allowed
             << "); staticSolver.startSolve = 1 relaxes it.";
        std::cout << line.str() << std::endl;
        return;
    }
    line << "Relaxing the start state (unbalanced force up to " << start
         << " of the line weight per length).";
    std::cout << line.str() << std::endl;
    staticRelaxation::settings s;
    s.m_cfl = 0.5;
    s.m_maxIter = 1000;
    s.m_timeSteps = 100;
    s.m_minGain = 100.0;
    s.m_tolerance = reader::read(file, "staticSolver.tolerance", 1e-3);
    if (!(s.m_tolerance >= 0.0))
        printer::fatalBadValue("staticSolver.tolerance", s.m_tolerance, "a residual of 0 or more");
    // the lines between their ends as given: a body out of balance is not moved here
    s.m_implicit = loop.implicitPossible();
    reportRelaxation(loop.relaxLines(t, s), s.m_tolerance);
}

void mooringSystem::rebuildStagedObjects() {
    m_stagedObjects.clear();
    for (cable* line : m_cables)
        m_stagedObjects.push_back(&line->m_state);
    for (dynamicRigidBody* body : m_bodies)
        m_stagedObjects.push_back(&body->m_state);
    reserveSolvers();
}

int mooringSystem::getQuadPoints(double* out) {
    int k = 0;
    for (std::size_t c = 0; c < m_cables.size(); ++c) {
        const int n = m_pointCounts[c];
        // Components a lower-dimensional run does not have are zero.
        std::fill(m_pointWork.begin(), m_pointWork.begin() + 3 * n, 0.0);
        m_cables[c]->getQuadPoints(m_pointWork.data());
        matrixOp::transposeTo(m_pointWork.data(), out + 3 * k, 3, n);
        k += n;
    }
    for (dynamicRigidBody* body : m_bodies)
        k += body->getQuadPoints(out + 3 * k);
    return k;
}

void mooringSystem::setExternalFlow(const double& t, const double* u, const double* a,
                                    const double* rho) {
    waveModel::distributeExternalFlow(t, m_globals->m_dimensionNumber, m_fluidStates, m_pointCounts,
                                      u, a, rho, m_flowWork);
}

void mooringSystem::updateBoundaryConditions(const double& t) {
    for (boundaryCondition* c : m_conditions)
        c->evaluate(t);
    updateVertexValues();
    if (m_integratePosition) {
        for (cable* line : m_cables)
            line->integratePosition();
        updateVertexValues();
    }
    if (m_holdConditions) holdConditionEnds();
}

void mooringSystem::holdConditionEnds() {
    // The static loop holds every end a condition drives where it is at the loop's
    // time: a moving condition's velocity would drag the line through the pseudo time.
    for (const vertex& v : m_vertices) {
        if (v.m_condition < 0) continue;
        for (int c : v.m_cables) {
            cable* line = m_cables[c];
            const int d = line->m_state.m_dim;
            for (cableBC* end : {&line->m_startBC, &line->m_endBC}) {
                const int id = end == &line->m_startBC ? line->m_startVertex : line->m_endVertex;
                if (id != v.m_id) continue;
                std::fill(end->m_rqv.begin() + 2 * d, end->m_rqv.begin() + 3 * d, 0.0);
            }
        }
    }
}

void mooringSystem::updateVertexValues() {
    for (vertex& v : m_vertices)
        v.updaterqv();
}

void mooringSystem::updateVertexTension() {
    for (vertex& v : m_vertices)
        v.updateT();
}

void mooringSystem::updateTensionValues(const double& t) {
    if (m_pool) {
        // Only a pool's evaluations keep per-cable steps and finiteness flags.
        m_stableStepReady = false;
        tensionsInParallel(t);
        return;
    }
    bool bending = false;
    for (cable* line : m_cables) {
        line->getStrain();
        line->getMoment();
        bending = bending || line->m_material->m_EI != 0.0;
    }
    // The first exchange hands the end moments to the bending shear of getTension.
    // Without bending stiffness every value it sets (end records, condition and
    // body forces) is set again by the second exchange, so it is left out.
    if (bending) updateVertexTension();
    for (cable* line : m_cables)
        line->getTension(t);
    updateVertexTension();
}

bool mooringSystem::limit(const double& t) {
    const bool limited = m_settings.limit();
    if (limited) updateBoundaryConditions(t);
    return limited;
}

void mooringSystem::solve(const double& t) {
    solve(t, stageOperation(), false);
}

void mooringSystem::solve(const double& t, const stageOperation& before, bool stableStep) {
    if (m_pool) {
        m_stableStepReady = false;
        m_finiteReady = false;
    }
    if (m_keeping) {
        if (!stableStep) {
            for (int k : m_looseConditions)
                m_conditions[k]->evaluate(t);
            m_keptStages.push_back({m_stagedObjects.front()->m_k, before, t});
            return;
        }
        flushKeptStages();
    }
    if (groupedNow()) {
        // One hand-out per evaluation: every worker takes its groups through all of it.
        const bool bending = anyBending();
        for (int k : m_looseConditions)
            m_conditions[k]->evaluate(t);
        auto task = [&](int g, int worker) {
            evaluateGroup(m_groups[g], t, before, bending, stableStep, workerSolver(worker));
        };
        m_pool->runAffine(m_workerBegins.data(), task);
        m_stableStepReady = stableStep;
        return;
    }
    apply(before);
    updateBoundaryConditions(t);
    limit(t);
    updateTensionValues(t);
    if (m_pool) {
        // Cables, then bodies, as tasks of one call: each writes only its own
        // derivatives, fluid state and workspaces.
        auto task = [this, &t](int i, int worker) {
            if (i < m_nCables)
                workerSolver(worker).solve(m_cables[i], t, m_environment);
            else
                m_bodies[i - m_nCables]->solve(t, m_environment);
        };
        m_pool->runAffine(m_objectBegins.data(), task);
        return;
    }
    for (cable* line : m_cables)
        m_riemannSolver.solve(line, t, m_environment);
    for (dynamicRigidBody* body : m_bodies)
        body->solve(t, m_environment);
}

void mooringSystem::apply(const stageOperation& op) {
    if (m_keeping) flushKeptStages();
    if (op.m_kind == stageOperation::none) return;
    if (m_grouped) {
        m_stableStepReady = false;
        m_finiteReady = false;
        auto task = [&](int g, int) {
            for (int c : m_groups[g].m_cables)
                op.apply(m_cables[c]->m_state);
            for (int b : m_groups[g].m_bodies)
                op.apply(m_bodies[b]->m_state);
        };
        m_pool->runAffine(m_workerBegins.data(), task);
        return;
    }
    for (tarvoObject* object : m_stagedObjects)
        op.apply(*object);
}

void mooringSystem::endGroupStep(const lineGroup& g, const stageOperation& op, int lagStage) {
    for (int c : g.m_cables) {
        cableState& state = m_cables[c]->m_state;
        op.apply(state);
        state.cleanupSubSteps(lagStage);
        m_finite[c] = allFinite(state.m_q[state.m_k], state.m_size);
    }
    for (int b : g.m_bodies) {
        tarvoObject& state = m_bodies[b]->m_state;
        op.apply(state);
        state.reset();
        m_finite[m_nCables + b] = allFinite(state.m_q[state.m_k], state.m_size);
    }
}

template <class End>
void mooringSystem::keptStagesThen(int g, int worker, bool bending, int last, const End& end) {
    if (!runKeptStages(g, bending, workerSolver(worker))) return;
    try {
        setGroupStage(m_groups[std::size_t(g)], last);
        end(g, worker);
    } catch (...) {
        m_failedAt[g] = int(m_keptStages.size());
        m_failures[g] = std::current_exception();
    }
}

void mooringSystem::endStep(const stageOperation& op, int lagStage) {
    if (m_keeping) {
        // The kept stages, then the end of the step, in one hand-out.
        m_keeping = false;
        m_stableStepReady = false;
        m_finiteReady = false;
        const bool bending = anyBending();
        const int last = m_stagedObjects.front()->m_k;
        auto end = [&](int g, int) { endGroupStep(m_groups[g], op, lagStage); };
        auto task = [&](int g, int worker) { keptStagesThen(g, worker, bending, last, end); };
        m_pool->runAffine(m_workerBegins.data(), task);
        m_finiteReady = true;
        rethrowKeptFailure(-1.0);
        return;
    }
    if (m_grouped) {
        m_stableStepReady = false;
        auto task = [&](int g, int) { endGroupStep(m_groups[g], op, lagStage); };
        m_pool->runAffine(m_workerBegins.data(), task);
        m_finiteReady = true;
        return;
    }
    apply(op);
    for (cable* line : m_cables)
        line->m_state.cleanupSubSteps(lagStage);
    for (dynamicRigidBody* body : m_bodies)
        body->m_state.reset();
}

bool mooringSystem::endStepAndSolve(const stageOperation& op, int lagStage, const double& t,
                                    bool stableStep, const objectTask& after) {
    if (!groupedNow()) return false;
    // One hand-out for the end of a step and the evaluation at its end time: each
    // worker ends the step of its groups and evaluates those that are finite at
    // once, while their data are in its caches. A group that is not finite is not
    // evaluated: the stopIfNotFinite that follows ends the run.
    m_stableStepReady = false;
    m_finiteReady = false;
    const bool bending = anyBending();
    for (int k : m_looseConditions)
        m_conditions[k]->evaluate(t);
    auto task = [&](int g, int worker) {
        const lineGroup& group = m_groups[g];
        endGroupStep(group, op, lagStage);
        for (int c : group.m_cables)
            if (!m_finite[c]) return;
        for (int b : group.m_bodies)
            if (!m_finite[m_nCables + b]) return;
        evaluateGroup(group, t, stageOperation(), bending, stableStep, workerSolver(worker));
        if (!after) return;
        for (int c : group.m_cables)
            after(c);
        for (int b : group.m_bodies)
            after(m_nCables + b);
    };
    if (m_keeping) {
        // The kept stages of the step, its end and the evaluation at its end time: the
        // whole step in one hand-out.
        m_keeping = false;
        const int last = m_stagedObjects.front()->m_k;
        auto whole = [&](int g, int worker) { keptStagesThen(g, worker, bending, last, task); };
        m_pool->runAffine(m_workerBegins.data(), whole);
        m_finiteReady = true;
        rethrowKeptFailure(t);
        m_stableStepReady = stableStep;
        return true;
    }
    try {
        m_pool->runAffine(m_workerBegins.data(), task);
    } catch (...) {
        // A state that is not finite is reported first, as on one thread, where the
        // check comes before the evaluation that failed here.
        m_finiteReady = true;
        stopIfNotFinite(t);
        throw;
    }
    m_finiteReady = true;
    m_stableStepReady = stableStep;
    return true;
}

bool mooringSystem::keepStages() {
    if (!groupedNow() || m_keeping) return m_keeping;
    m_keptStages.clear();
    m_keeping = true;
    return true;
}

void mooringSystem::setGroupStage(const lineGroup& g, int k) {
    for (int c : g.m_cables) {
        m_cables[c]->m_state.m_k = k;
        m_cables[c]->m_state.m_kDot = k;
    }
    for (int b : g.m_bodies) {
        m_bodies[b]->m_state.m_k = k;
        m_bodies[b]->m_state.m_kDot = k;
    }
}

bool mooringSystem::runKeptStages(int g, bool bending, riemannSolver& solver) {
    const lineGroup& group = m_groups[std::size_t(g)];
    m_failedAt[g] = -1;
    m_failures[g] = nullptr;
    for (std::size_t e = 0; e < m_keptStages.size(); ++e) {
        const keptStage& stage = m_keptStages[e];
        try {
            setGroupStage(group, stage.m_stage);
            evaluateGroup(group, stage.m_t, stage.m_op, bending, false, solver);
        } catch (...) {
            m_failedAt[g] = int(e);
            m_failures[g] = std::current_exception();
            return false;
        }
    }
    return true;
}

void mooringSystem::rethrowKeptFailure(const double& t) {
    int first = -1;
    for (std::size_t g = 0; g < m_groups.size(); ++g)
        if (m_failedAt[g] >= 0 && (first < 0 || m_failedAt[g] < m_failedAt[first])) first = int(g);
    if (first < 0) return;
    std::exception_ptr failure = m_failures[first];
    const bool inEnd = t >= 0.0 && m_failedAt[first] == int(m_keptStages.size());
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        m_failedAt[g] = -1;
        m_failures[g] = nullptr;
    }
    if (inEnd) {
        // As on one thread, where the check of the step's end comes before the
        // evaluation that failed here.
        stopIfNotFinite(t);
    } else {
        m_finiteReady = false;
    }
    std::rethrow_exception(failure);
}

void mooringSystem::flushKeptStages() {
    m_keeping = false;
    if (m_keptStages.empty()) return;
    const bool bending = anyBending();
    const int current = m_stagedObjects.front()->m_k;
    auto task = [&](int g, int worker) {
        if (runKeptStages(g, bending, workerSolver(worker))) setGroupStage(m_groups[g], current);
    };
    m_pool->runAffine(m_workerBegins.data(), task);
    m_keptStages.clear();
    rethrowKeptFailure(-1.0);
}

bool mooringSystem::instantOnGroups(const double& t, const objectTask& prepare, bool fields,
                                    const objectTask& finish) {
    if (!groupedNow()) return false;
    // One hand-out per output instant: each worker makes the state of its groups, checks
    // it, evaluates its fields and formats its channel values, in the order of one thread.
    if (fields) m_stableStepReady = false;
    m_finiteReady = false;
    const bool bending = anyBending();
    const bool sample = m_summary.linesOnWorkers();
    if (fields)
        for (int k : m_looseConditions)
            m_conditions[k]->evaluate(t);
    auto task = [&](int g, int) {
        const lineGroup& group = m_groups[std::size_t(g)];
        bool finite = true;
        for (int c : group.m_cables) {
            if (prepare) prepare(c);
            const cableState& state = m_cables[c]->m_state;
            m_finite[c] = allFinite(state.m_q[state.m_k], state.m_size);
            finite = finite && m_finite[c];
        }
        for (int b : group.m_bodies) {
            if (prepare) prepare(m_nCables + b);
            const tarvoObject& state = m_bodies[b]->m_state;
            m_finite[m_nCables + b] = allFinite(state.m_q[state.m_k], state.m_size);
            finite = finite && m_finite[m_nCables + b];
        }
        // A group that is not finite is not evaluated: the print that follows stops the run.
        if (finite) {
            if (fields) groupFieldValues(group, t, bending);
            for (int c : group.m_cables) {
                m_channels.formatCable(c);
                if (sample) m_summary.sampleLine(c, t);
            }
            for (int b : group.m_bodies)
                m_channels.formatBody(b);
        }
        if (!finish) return;
        for (int c : group.m_cables)
            finish(c);
        for (int b : group.m_bodies)
            finish(m_nCables + b);
    };
    m_pool->runAffine(m_workerBegins.data(), task);
    m_finiteReady = true;
    m_linesSampled = sample;
    return true;
}

bool mooringSystem::printReadsState() const {
    return m_printMode.fields >= 0 || !m_bodies.empty();
}

bool mooringSystem::anyBending() const {
    for (const cable* line : m_cables)
        if (line->m_material->m_EI != 0.0) return true;
    return false;
}

void mooringSystem::tensionsInParallel(const double& t) {
    const bool bending = anyBending();
    // The same sequence as on one thread: without bending the first force exchange
    // is left out, so strains, moments and tensions of a cable are one task.
    if (bending) {
        auto strains = [this](int i, int) {
            m_cables[i]->getStrain();
            m_cables[i]->getMoment();
        };
        m_pool->runAffine(m_cableBegins.data(), strains);
        updateVertexTension();
        auto tensions = [this, &t](int i, int) { m_cables[i]->getTension(t); };
        m_pool->runAffine(m_cableBegins.data(), tensions);
    } else {
        auto all = [this, &t](int i, int) {
            m_cables[i]->getStrain();
            m_cables[i]->getMoment();
            m_cables[i]->getTension(t);
        };
        m_pool->runAffine(m_cableBegins.data(), all);
    }
    updateVertexTension();
}

void mooringSystem::move(int from, double dt, int d, int to) {
    apply(stageOperation::makeMove(from, dt, d, to));
}

void mooringSystem::blend(double a, int j, double b) {
    if (m_keeping) flushKeptStages();
    if (m_pool) {
        m_stableStepReady = false;
        m_finiteReady = false;
    }
    for (tarvoObject* object : m_stagedObjects) {
        const int n = object->m_size;
        double* x = object->m_q[object->m_k];
        const double* y = object->m_q[j];
        for (int i = 0; i < n; ++i)
            x[i] = a * x[i] + b * y[i];
    }
}

void mooringSystem::blendDots(double a, int j, double b) {
    if (m_keeping) flushKeptStages();
    for (tarvoObject* object : m_stagedObjects) {
        const int n = object->m_size;
        double* x = object->m_qDot[object->m_kDot];
        const double* y = object->m_qDot[j];
        for (int i = 0; i < n; ++i)
            x[i] = a * x[i] + b * y[i];
    }
}

bool mooringSystem::adapt(const double& t) {
    updateBoundaryConditions(t);
    limit(t);
    for (cable* line : m_cables)
        line->updateMemoryMaterial(t);
    if (m_nAdaptiveCables == 0) return false;
    updateTensionValues(t);
    m_settings.adapt();
    rebuildStagedObjects();
    updatePointSize();
    return true;
}

bool mooringSystem::adaptHasWork() const {
    // Without adaptive cables, limiter, position integration and strain memory,
    // adapt(t) only evaluates the conditions, which the right-hand side at t
    // that follows does again.
    if (m_nAdaptiveCables > 0 || m_integratePosition) return true;
    if (m_settings.m_limiter && m_settings.m_limiter->m_on) return true;
    for (const cable* line : m_cables)
        if (line->m_material->hasMemory()) return true;
    return false;
}

double mooringSystem::cflCondition() {
    // Nothing bounds the step of a system without cables; the time scheme then
    // takes its fixed step.
    if (m_cables.empty()) return 1e12;
    // The workers' per-cable steps of the evaluation just made, reduced in cable order.
    const bool ready = m_stableStepReady;
    double dt = ready ? m_stableSteps.front() : m_cables.front()->cflCondition();
    for (std::size_t c = 1; c < m_cables.size(); ++c)
        dt = std::min(dt, ready ? m_stableSteps[c] : m_cables[c]->cflCondition());
    return dt;
}

void mooringSystem::updatePointSize() {
    m_pointCounts.assign(m_cables.size() + m_bodies.size(), 0);
    m_fluidStates.clear();
    m_nPoints = 0;
    int largest = 0;
    for (std::size_t c = 0; c < m_cables.size(); ++c) {
        m_pointCounts[c] = m_cables[c]->m_state.m_nQuad;
        m_fluidStates.push_back(&m_cables[c]->m_fluid);
        m_nPoints += m_pointCounts[c];
        largest = std::max(largest, m_pointCounts[c]);
    }
    for (std::size_t b = 0; b < m_bodies.size(); ++b) {
        const std::size_t j = m_cables.size() + b;
        m_pointCounts[j] = m_bodies[b]->m_nProbePoints;
        m_fluidStates.push_back(&m_bodies[b]->getFluid());
        m_nPoints += m_pointCounts[j];
    }
    if (static_cast<int>(m_pointWork.size()) < 3 * largest) m_pointWork.resize(3 * largest);
}

void mooringSystem::stopIfNotFinite(const double& t) {
    std::string object;
    if (m_finiteReady) {
        // After a grouped endStep the workers have checked their objects already.
        m_finiteReady = false;
        for (std::size_t i = 0; i < m_finite.size() && object.empty(); ++i)
            if (!m_finite[i])
                object = i < m_cables.size()
                             ? "cable " + m_cables[i]->m_key
                             : "rigid body " + m_bodies[i - m_cables.size()]->m_name;
    } else {
        for (const cable* line : m_cables)
            if (!allFinite(line->m_state.m_q[line->m_state.m_k], line->m_state.m_size)) {
                object = "cable " + line->m_key;
                break;
            }
        if (object.empty())
            for (const dynamicRigidBody* body : m_bodies)
                if (!allFinite(body->m_state.m_q[body->m_state.m_k], body->m_state.m_size)) {
                    object = "rigid body " + body->m_name;
                    break;
                }
    }
    if (object.empty()) return;
    // Every record written so far is complete (each print flushes); the state that
    // is not finite is never written.
    printClose();
    std::cout << std::endl; // ends a progress bar line
    std::ostringstream message;
    message << "The state of " << object << " is not finite (not a number or infinite) at t = " << t
            << " s: the run has become unstable. A time step above the stable one "
            << "(time.cfl, time.dt) or an input far outside its range is the usual cause. The "
               "result files hold the records written before.";
    printer::fatalError(message.str());
}

void mooringSystem::print(const double& t) {
    printRecords(t, false);
}

void mooringSystem::printFormatted(const double& t) {
    printRecords(t, true);
}

void mooringSystem::printRecords(const double& t, bool formatted) {
    stopIfNotFinite(t);
    // The stream's own "%g" text at its precision, formatted without the stream's
    // locale and facet machinery (a third of the instructions).
    char text[64];
    const std::to_chars_result r = std::to_chars(
        text, text + sizeof text - 1, t, std::chars_format::general, int(m_timeFile.precision()));
    if (r.ec == std::errc()) {
        *r.ptr = '\n';
        m_timeFile.write(text, r.ptr + 1 - text);
    } else {
        m_timeFile << t << "\n"; // a precision too large for the buffer
    }
    // Every record is flushed by its writer, so a record that did not reach the
    // file shows in the stream's state at once.
    m_timeFile.flush();
    if (!m_timeFile.good()) stopOnWriteFailure("time.dat", t);
    // Files of a removed (or moved) results directory still take writes that
    // nobody will ever read.
    if (!m_resultsDirectory.empty() && access(m_timeFilePath.c_str(), F_OK) != 0)
        stopOnWriteFailure("time.dat", t);
    if (m_grouped && m_printMode.fields >= 0) {
        // Each line writes only its own files: on the workers that own them.
        auto task = [this, &t](int g, int) {
            for (int c : m_groups[g].m_cables)
                m_cables[c]->print(t);
        };
        m_pool->runAffine(m_workerBegins.data(), task);
    }
    for (cable* line : m_cables) {
        if (!m_grouped) line->print(t);
        const std::string failed = line->failedResultFile();
        if (!failed.empty()) stopOnWriteFailure(failed, t);
    }
    if (m_printMode.fields >= 0)
        for (dynamicRigidBody* body : m_bodies)
            if (!body->print(t)) stopOnWriteFailure(body->m_name + ".dat", t);
    if (m_channels.isOpen() && !(formatted ? m_channels.printFormatted(t) : m_channels.print(t)))
        stopOnWriteFailure(channelOutput::fileName, t);
    if (formatted && m_linesSampled)
        m_summary.sampleRest(t);
    else
        m_summary.sample(t);
    m_linesSampled = false;
}

void mooringSystem::stopOnWriteFailure(const std::string& file, const double& t) {
    printClose();
    std::cout << std::endl; // ends a progress bar line
    std::ostringstream message;
    message << "Cannot write the record of t = " << t << " s to the result file "
            << m_resultsDirectory << "/" << file
            << " (the disk may be full, the results directory removed or the file not "
               "writable). The run stops rather than lose its results.";
    printer::fatalError(message.str());
}

namespace {

// Descriptors the process has open now (Linux: the entries of /proc/self/fd).
int openDescriptors() {
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return 0;
    int n = 0;
    while (readdir(fds))
        ++n;
    closedir(fds);
    return n - 3; // ".", ".." and the directory stream itself
}

} // namespace

void mooringSystem::checkOpenFileLimit() const {
    int files = 1; // time.dat
    for (const cable* line : m_cables)
        files += int(line->resultFileNames().size());
    files += m_nBodies + (m_printMode.channels ? 1 : 0);
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    // Room for the files a restart or the cleaning opens beside them.
    const long needed = long(files) + openDescriptors() + 16;
    if (needed <= long(limit.rlim_cur)) return;
    std::ostringstream message;
    message << "This run keeps " << files << " result files open (" << m_nCables << " cables, "
            << m_nBodies << " bodies), but the process may open only " << limit.rlim_cur
            << " files (its hard limit). Raise the limit (ulimit -n " << needed
            << " or more) or write fewer files per cable (print.mode = 0).";
    printer::fatalError(message.str());
}

void mooringSystem::printOpen(reader& in, const double& t) {
    m_resultsDirectory = in.outputname();
    m_timeFilePath = m_resultsDirectory + "/time.dat";
    checkOpenFileLimit();
    m_startTime = t;
    m_timeReadPosition = 0;
    if (!in.oldResults()) {
        in.commitSetup();
        const int line = in.openTimeFile(m_timeFile, 't', t);
        for (cable* c : m_cables)
            c->printOpen(in, line, 't');
        if (m_printMode.fields >= 0)
            for (dynamicRigidBody* body : m_bodies)
                body->printOpen(in, line, 't');
        if (m_printMode.channels)
            m_channels.open(m_resultsDirectory, m_resultsDirectory, 't', 0, m_cables, m_bodies);
        return;
    }
    refuseRestartWithoutState(in);
    // Restart: every file carries the records up to the restart record over.
    const char mode = in.outputname() == in.sourcename() ? 'a' : 'c';
    const int line = restartRecord(in, mode, t, m_startTime);
    // Into another directory the new files are created: its earlier run goes first.
    if (mode != 'a') finishRestart(in, mode);
    in.openFile(m_timeFile, "time", mode, line);
    m_bodyReadPositions.clear();
    for (cable* c : m_cables)
        c->printOpen(in, line, mode, m_startTime);
    for (dynamicRigidBody* body : m_bodies)
        body->printOpen(in, line, mode, m_startTime);
    if (m_printMode.channels)
        m_channels.open(m_resultsDirectory, in.sourcename(), mode, line, m_cables, m_bodies);
    // In place the files are opened for appending and the record is read before
    // anything is cut.
    if (mode == 'a') finishRestart(in, mode);
}

void mooringSystem::refuseRestartWithoutState(reader& in) const {
    // A channels-only directory holds the time file and the channels, but no
    // state of any cable or body: there is nothing to start from.
    const std::string source = in.sourcename();
    std::string stateFile;
    if (!m_cables.empty())
        stateFile = source + "/" + m_cables.front()->m_cableName + ".dat";
    else if (!m_bodies.empty())
        stateFile = source + "/" + m_bodies.front()->m_name + ".dat";
    if (!stateFile.empty() && access(stateFile.c_str(), F_OK) != 0 &&
        access((source + "/" + channelOutput::fileName).c_str(), F_OK) == 0)
        printer::fatalError("Cannot restart from " + source +
                            ": it was written with print.mode "
                            "= channels and holds no state of the cables and bodies (" +
                            stateFile +
                            " does not exist). A run that is to be restarted "
                            "needs print.mode = full or both.");
    if (m_printMode.fields < 0)
        printer::fatalError("print.mode = channels starts fresh runs only: a restart from " +
                            source +
                            " needs the state files, which this mode does not write. "
                            "Restart with print.mode = both (or full).");
}

namespace {

/// Complete records of n doubles each in a binary file; tail tells whether more bytes follow.
int binaryRecords(const std::string& path, int n, bool& tail) {
    std::ifstream in(path, std::ios::in | std::ios::binary);
    tail = false;
    if (!in.is_open()) return 0;
    in.seekg(0, std::ios::end);
    const long size = long(in.tellg());
    const long bytes = long(sizeof(double)) * n;
    tail = size % bytes != 0;
    return int(size / bytes);
}

/// The read position of file, which is then moved to its end for the next records.
std::streampos continueAtEnd(std::fstream& file) {
    file.clear();
    const std::streampos at = file.tellg();
    file.seekg(0, std::ios::end);
    return at;
}

/// Cuts path to length bytes when it is longer; false, with a warning, when that failed.
bool cutTo(const std::string& path, long length) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || info.st_size <= length) return true;
    if (resultsDirectory::cut(path, length)) return true;
    std::cout << "WARNING: Cannot remove the incomplete records at the end of " << path << "."
              << std::endl;
    return false;
}

} // namespace

int mooringSystem::restartRecord(reader& in, char, const double& t, double& recordTime) {
    const std::string& source = in.sourcename();
    const std::string timePath = source + "/time.dat";
    std::ifstream timeFile(timePath, std::ios::in | std::ios::binary);
    if (!timeFile.is_open())
        printer::fatalError("Cannot restart from " + source +
                            ": its time file time.dat cannot be opened.");
    // The time of every line; the leading lines that end in a line end and hold a
    // number are complete (a stopped run may leave its last line cut short).
    std::vector<double> times;
    std::vector<long> ends; // bytes up to the end of each complete line
    std::string text;
    while (std::getline(timeFile, text)) {
        std::istringstream value(text);
        double time = 0.0;
        const bool ok = bool(value >> time) && !timeFile.eof();
        times.push_back(time);
        if (ok && ends.size() + 1 == times.size())
            ends.push_back((ends.empty() ? 0 : ends.back()) + long(text.size()) + 1);
    }
    int complete = int(ends.size());

    // Records complete in every result file.
    std::string shortest = timePath;
    int most = int(times.size()); // the most records, complete or not, any file holds
    bool tail = false;
    for (cable* c : m_cables) {
        std::string file;
        const int n = c->countRecords(source, file);
        most = std::max(most, n);
        if (n < complete) {
            complete = n;
            shortest = file;
        }
    }
    for (dynamicRigidBody* body : m_bodies) {
        const std::string file = source + "/" + body->m_name + ".dat";
        bool cutShort = false;
        const int n = binaryRecords(file, dynamicRigidBody::recordSize, cutShort);
        most = std::max(most, n);
        tail = tail || cutShort;
        if (n < complete) {
            complete = n;
            shortest = file;
        }
    }
    if (complete < 1) {
        // A file that exists but cannot be read shows no record either: say which it is.
        std::ifstream readable(shortest, std::ios::in | std::ios::binary);
        const int error = readable.is_open() ? 0 : errno;
        if (error != 0 && error != ENOENT)
            printer::fatalError("Cannot restart from " + source + ": " + shortest +
                                " cannot be read (" + std::strerror(error) + ").");
        printer::fatalError("Cannot restart from " + source + ": " + shortest +
                            " holds no complete record (a run stopped before its first record "
                            "leaves such files): there is nothing to continue. Leave out "
                            "-startState to run it afresh.");
    }

    // Without a start time a stand-alone restart continues from the last complete record.
    const bool last = in.continuesLastRecord();
    timeFile.clear();
    const int asked = last            ? complete
                      : times.empty() ? 1
                                      : reader::findStartTimeLine(timeFile, t, 1e-10);
    const double askedTime = times.empty() ? t : times[asked - 1];

    // A later record of the same time supersedes the earlier ones (a restart appended in
    // place, a repeated coupling step): the latest complete one is read.
    int L = 0;
    for (int j = complete; j >= asked && L == 0; --j)
        if (std::fabs(times[j - 1] - askedTime) <= 1e-8) L = j;
    std::ostringstream message;
    if (last) {
        message << "Continuing from record " << L << " at t = " << times[L - 1]
                << ", the last complete record of " << source << " (no start time was given).";
    } else if (L > 0) {
        message << "Continuing from record " << L << " at t = " << times[L - 1] << " of " << source
                << ".";
    } else {
        L = complete;
        message << "Continuing from record " << L << " at t = " << times[L - 1]
                << ", the last complete record of " << source << ": record " << asked
                << " at t = " << askedTime << " is not complete in " << shortest << ".";
    }
    // In place, records are appended after the last complete one: whatever a stopped run
    // left after it is cut off (finishRestart), once every file has been opened and read.
    m_restart.complete = complete;
    m_restart.timeBytes = ends[complete - 1];
    m_restart.incomplete = most > complete || tail;
    m_restart.message = message.str();
    recordTime = times[L - 1];
    return L;
}

void mooringSystem::finishRestart(reader& in, char mode) {
    // Every check has passed: from here on the results directory changes.
    in.commitSetup();
    std::string message = m_restart.message;
    if (mode == 'a') {
        const std::string& source = in.sourcename();
        const int complete = m_restart.complete;
        bool cut = cutTo(source + "/time.dat", m_restart.timeBytes);
        for (cable* c : m_cables)
            cut = c->cutRecords(source, complete) && cut;
        for (dynamicRigidBody* body : m_bodies)
            cut = cutTo(source + "/" + body->m_name + ".dat",
                        long(sizeof(double)) * dynamicRigidBody::recordSize * complete) &&
                  cut;
        if (!cut)
            printer::fatalError("Cannot restart in place from " + source +
                                ": the records after record " + std::to_string(complete) +
                                " could not be removed from every result file.");
        if (m_restart.incomplete)
            message += " The records after record " + std::to_string(complete) +
                       ", not complete in every file, were removed.";
    }
    std::cout << message << std::endl;
}

void mooringSystem::printClose() {
    m_channels.close();
    if (m_timeFile.is_open()) {
        m_timeFile.flush();
        m_timeFile.close();
    }
    for (cable* line : m_cables)
        line->printClose();
    for (dynamicRigidBody* body : m_bodies)
        body->printClose();
}

void mooringSystem::printCloseAndClean(const std::string& outputName) {
    if (!m_timeFile.is_open()) return;
    m_timeFile.flush();
    m_timeFile.clear();
    m_timeFile.seekg(0, std::ios::beg);
    std::vector<bool> keep;
    const bool causal = reader::checkCausality(m_timeFile, keep);
    if (causal) {
        m_timeFile.clear();
        m_timeFile.seekg(0, std::ios::end);
        m_timeFile.close();
        for (cable* line : m_cables)
            line->printClose();
        for (dynamicRigidBody* body : m_bodies)
            body->printClose();
        m_channels.close();
        // Every other result file is closed by now and holds all its records.
        for (cable* line : m_cables)
            if (line->m_printMode >= 0 && !line->printSPlot(outputName))
                stopOnCloseWriteFailure(outputName, line->m_cableName);
        return;
    }
    m_timeFile.close();
    std::cout << "time file was not causal, cleaning all output files..." << std::endl;
    // Record n of every file belongs to line n of the time file, so the files are cleaned
    // all or none: every cleaned copy is written first, then they replace the originals.
    const int n = int(keep.size());
    std::vector<std::string> copies;
    bool ok = printer::writeCausalCopy("time.dat", outputName, keep);
    if (ok) copies.push_back("time.dat");
    for (cable* line : m_cables)
        ok = ok && line->writeCleanCopies(outputName, keep, copies);
    for (dynamicRigidBody* body : m_bodies) {
        body->printClose();
        const std::string name = body->m_name + ".dat";
        if (!ok || m_printMode.fields < 0) continue;
        ok = printer::writeBinCausalCopy(name, outputName, n, keep,
                                         std::vector<int>(n, dynamicRigidBody::recordSize));
        if (ok) copies.push_back(name);
    }
    if (!ok) {
        for (cable* line : m_cables)
            line->printClose();
        for (const std::string& name : copies)
            printer::discardCausalCopy(name, outputName);
        std::cout << "WARNING: Cleaning failed; every result file in " << outputName
                  << " was left as it was, with the records of repeated times." << std::endl;
    } else {
        for (const std::string& name : copies)
            if (!printer::replaceByCausalCopy(name, outputName)) ok = false;
        if (!ok)
            std::cout << "WARNING: Not every result file in " << outputName
                      << " could be replaced by its cleaned copy; the files named above still "
                         "hold the records of repeated times."
                      << std::endl;
    }
    m_channels.closeAndClean(keep);
    for (cable* line : m_cables)
        if (line->m_printMode == 1 && !line->printSPlot(outputName))
            stopOnCloseWriteFailure(outputName, line->m_cableName);
}

void mooringSystem::stopOnCloseWriteFailure(const std::string& directory,
                                            const std::string& cableName) {
    // Every other result file is closed (and cleaned) by now and holds all records.
    printer::fatalError("Cannot write the result file " + directory + "/" + cableName +
                        "_sPlot.dat (the arc lengths of the points of the records; the disk may "
                        "be full or the file not writable). Every other result file is complete.");
}

void mooringSystem::reload(const double& t) {
    m_timeFile.flush();
    const int line = reader::findStartTimeLine(m_timeFile, t, 1e-8);
    m_timeFile.clear();
    m_timeFile.seekg(0, std::ios::beg);
    double time = t;
    for (int j = 0; j < line && (m_timeFile >> time); ++j)
        m_timeFile.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    // Writing continues at the end of the files (a stream reads and writes at one place).
    m_timeReadPosition = continueAtEnd(m_timeFile);
    // Every record read must hold the time of the time file's line.
    const auto check = [&](double read, const char* files, const std::string& name) {
        if (std::fabs(read - time) > 1e-8 * std::max(1.0, std::fabs(time)))
            printer::fatalError("Record " + std::to_string(line) + " of the " + files + name +
                                " does not hold the time of line " + std::to_string(line) +
                                " of the time file.");
    };
    for (cable* c : m_cables)
        check(c->reload(line), "files of cable ", c->m_cableName);
    m_bodyReadPositions.clear();
    for (dynamicRigidBody* body : m_bodies) {
        check(body->reload(line), "file of rigid body ", body->m_name);
        m_bodyReadPositions.push_back(continueAtEnd(body->m_resultsFile));
    }
    updateBoundaryConditions(time);
    updateTensionValues(time);
}

double mooringSystem::reloadNext() {
    m_timeFile.flush();
    m_timeFile.clear();
    m_timeFile.seekg(m_timeReadPosition);
    double t = 0.0;
    if (!(m_timeFile >> t))
        printer::fatalError("Cannot read the next time of the time file: it holds no more.");
    m_timeFile.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    m_timeReadPosition = continueAtEnd(m_timeFile);
    for (cable* c : m_cables)
        c->reloadNext();
    m_bodyReadPositions.resize(m_bodies.size(), 0);
    for (std::size_t b = 0; b < m_bodies.size(); ++b) {
        std::fstream& file = m_bodies[b]->m_resultsFile;
        file.clear();
        file.seekg(m_bodyReadPositions[b]);
        m_bodies[b]->reloadNext();
        m_bodyReadPositions[b] = continueAtEnd(file);
    }
    updateBoundaryConditions(t);
    updateTensionValues(t);
    return t;
}
