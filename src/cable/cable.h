#pragma once
// One mooring line: its type properties (base cableType), its mesh and modal
// state, the records of its two ends, the work arrays of its field evaluation,
// its result files and its scaling between physical and non-dimensional units.
//
// Layouts (nq = total quadrature points, N = modes per component, d = dimension):
// - modal fields: component-major, element after element (P_e + 1 modes each);
//   the unknowns of a stage are the blocks r, q, p of d components each;
// - point fields: component-major over the nq points numbered element after
//   element (component c of point j at c nq + j); m_nodal holds r, q, p.
// Every evaluation works on stage tarvoObject::m_k (derivatives: m_kDot) and in
// the cable's current units: non-dimensional (scales of m_scales: length L,
// mass per length gamma0, force EA) from the initial condition on when
// m_nonDimensionalise is 1, physical otherwise. The field evaluations are
// allocation-free: every array they use is sized at construction and by
// setContainerSizes.
//
// Order within one right-hand-side evaluation: getStrain and getMoment, a
// first vertex force exchange, getTension, a second exchange, then the fluxes,
// which read m_tensionModes, m_nodal and the end records.

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cable/cableBC.h"
#include "cable/cableState.h"
#include "cable/cableType.h"
#include "cable/element.h"
#include "cable/meshGrading.h"
#include "environment/fluidState.h"
#include "io/dimensionMap.h"
#include "io/recordBuffer.h"

class globals;
class numLib;
class reader;

class cable : public cableType {
public:
    /// Builds the cable with input key key (for example cable2 or cableObject2).
    cable(reader& in, const std::string& key, const numLib& lib);
    ~cable() override;

    cable(const cable&) = delete;
    cable& operator=(const cable&) = delete;

    // ---- set-up and units ----

    /// Capacity for the finest mesh adaptivity allows (2^hMaxLevel x elements, order maxP).
    void setContainerSizes(int hMaxLevel, int maxP);
    /// Length L in current units: m_dx0 = L / (base elements the mesh covers), element lengths
    /// 0.5^level m_dx0.
    void setLength(double L);
    /// Length and base element length from the current element lengths.
    void setLengthFromMesh();
    /// Gives the elements the lengths of a graded mesh (current units, one per element,
    /// summing to the cable's length); the base element length becomes their mean.
    void setElementLengths(const std::vector<double>& lengths);
    /// True when an element's length is not 0.5^level times the base length (a graded mesh).
    bool meshIsGraded() const;
    /// (Re)computes m_scales while the cable is dimensional.
    void setDimensionMap();
    /// Length, element lengths, gamma0, material and time scale to non-dimensional units.
    void makeNonDim();
    /// The inverse of makeNonDim.
    void makeDim();
    /// Converts the cable and the unknowns of stage m_k to the other unit system.
    void switchDimensions();
    /// Loads a physical initial state given at the quadrature points (d nq values each,
    /// component-major: positions, tangents, velocities); a non-dimensional cable is made
    /// physical first. Ends in the cable's run units. With tangentLength (nq values), the
    /// tangent modes of each element are then chosen so that |q| at every point is that
    /// value (the strain the field evaluation sees), as close to the projected tangent as
    /// that allows (matchTangentLength); with heightWeights (nq values), the vertical
    /// position modes are a least-squares fit to r with those weights (fitComponent).
    void setInitialCondition(const double* r, const double* q, const double* v,
                             const double* tangentLength = nullptr,
                             const double* heightWeights = nullptr);
    /// Weighted least-squares fit of one component's modes (N values at modes) to point
    /// values (nq each), element by element: min sum_j weight_j w_j (u(z_j) - value_j)^2,
    /// w_j the quadrature weights.
    static void fitComponent(const numLib& lib, const std::vector<element>& elements, double* modes,
                             const double* values, const double* weights);
    /// Changes the tangent modes (d components, N apart, at modes) element by element, by
    /// damped Gauss-Newton steps of least change, until |q| at the quadrature points is
    /// length (nq values); an element keeps its best iterate. Returns the largest relative
    /// deviation of |q| from length left over all points.
    static double matchTangentLength(const numLib& lib, const std::vector<element>& elements, int d,
                                     double* modes, const double* length);
    /// Connection types (d values) of the vertex at one end of this cable.
    void setConnectionType(int vertex, const std::vector<int>& types);

    // ---- transforms ----

    /// Nodal values at the quadrature points of components modal fields (N and nq apart).
    static void bwdTrans(const numLib& lib, const std::vector<element>& elements, int components,
                         double* nodal, const double* modal);
    /// Modes of components point fields (nq and N apart).
    static void fwdTrans(const numLib& lib, const std::vector<element>& elements, int components,
                         double* modal, const double* nodal);
    /// Interface values of one modal component, 2 nel + 2 values: left, then each
    /// element's values at xi = -1 and +1, then right. Interface j has its left-side
    /// value at out[2j] and its right-side value at out[2j + 1].
    static void edgeVals(const numLib& lib, const std::vector<element>& elements,
                         const double* modes, double left, double right, double* out);
    /// Modal DG derivative d/ds of one component with end values left, right and
    /// interface value (0.5 - b) u_e(+1) + (0.5 + b) u_{e+1}(-1).
    void dds(const double* modes, double left, double right, double b, double* out);
    /// Arc-length coordinates (current units) of the quadrature points of elements.
    static std::vector<double> sPlot(const numLib& lib, const std::vector<element>& elements);
    /// Arc-length coordinates (current units) of the cable's quadrature points.
    std::vector<double> sPlot() const;

    // ---- field evaluation (stage m_k, current units) ----

    /// m_nodal, m_tangent, m_strain (projected) and m_strainRate.
    void getStrain();
    /// m_strainRate = unit tangent . nodal values of m_lag.
    void getStrainRate();
    /// m_lagNodal = the point values of m_lag, transformed only when m_lag or the mesh changed.
    void updateLagNodal();
    /// True when m_lagNodal holds the point values of the current m_lag and mesh.
    bool lagNodalIsCurrent() const;
    /// m_moment = EI t x dt/ds at the points; nothing when EI = 0.
    void getMoment();
    /// Tension magnitude, tension vector with bending shear, m_tensionModes; t physical time.
    void getTension(double t);
    /// m_tension = unit tangent . nodal values of m_tensionModes.
    void updateTensionMagnitude();
    /// T (d nq) += bending shear force, derivatives with upwinding b.
    void updateShearForce(double* T, double b);
    /// u (d nq) -> its normal part; uTangential (d nq) = u_t t, ut (nq) = t . u.
    void splitInComponents(double* u, double* uTangential, double* ut);
    /// f (d nq) += drag per length for the relative fluid velocity u (d nq, left normal)
    /// and fluid density rho (nq).
    void dragForce(double* u, const double* rho, double* f);
    /// f (d nq) += fluid inertia force per length for the fluid acceleration a (d nq).
    void addedMass(const double* a, const double* rho, double* f);
    /// Divides the normal and tangential parts of the momentum rate of stage m_kDot by
    /// their added-mass factors (densities from m_fluid).
    void correctForAddedMass();
    /// Largest stable time step in physical time.
    double cflCondition();
    /// Physical positions of the points into three blocks of nq values of out (d = 2:
    /// blocks 0 and 2, d = 1: block 0; other blocks untouched); returns nq.
    int getQuadPoints(double* out);
    /// Position modes from the tangent modes (element means kept), then m_nodal's positions.
    void integratePosition();
    /// getStrain, then the material's init hook with time t / tau.
    void initMemoryMaterial(double t);
    /// getStrain, then the material's update hook with time t / tau.
    void updateMemoryMaterial(double t);

    // ---- vertex exchange (physical units; d values per vector) ----

    /// End position, outward unit tangent and velocity at the end touching vertex.
    void vertexValues(int vertex, double* r, double* q, double* v);
    /// The vertex's combined values become the end state.
    void setVertexValues(int vertex, const double* r, const double* q, const double* v);
    /// End force (F[0..d-1]) and end moment (F[d..2d-1]).
    void vertexForces(int vertex, double* F);
    /// End force and moment from the vertex.
    void setVertexForces(int vertex, const double* F);

    // ---- result files ----

    /// Opens the result files: mode t creates them; modes a (in place) and c (copied from
    /// the source directory) carry records 1 .. L over and read the mesh and the state of
    /// record L into stage m_k. A record that is not complete in the files is fatal, and
    /// so is one whose time differs from recordTime [s] when that is given (not NaN).
    void printOpen(reader& in, int L, char mode);
    void printOpen(reader& in, int L, char mode, double recordTime);
    /// One record of time t to every open result file.
    void print(double t);
    /// Closes the result files.
    void printClose();
    /// Writes directory/<name>_sPlot.dat with the arc lengths of the points in metres;
    /// false when the file could not be written in full.
    bool printSPlot(const std::string& directory);
    /// Closes the result files and keeps only the flagged records (one flag per record),
    /// all files or none; false, with the files left as they were, when that failed.
    bool printCloseAndClean(const std::string& directory, const std::vector<bool>& keep);
    /// First half of printCloseAndClean: closes the files and writes their cleaned copies
    /// (printer::writeCausalCopy), appending the names of the copies written; false when
    /// one could not be written. The caller replaces or discards the copies.
    bool writeCleanCopies(const std::string& directory, const std::vector<bool>& keep,
                          std::vector<std::string>& copies);
    /// Names of the result files (with ".dat") that hold one record per output instant.
    std::vector<std::string> resultFileNames() const;
    /// Name (with ".dat") of the first open result file whose last write failed (a full
    /// disk, a removed directory, a file that refuses writes); empty when all are fine.
    std::string failedResultFile() const;
    /// Records complete in every result file of this cable in directory, counted from the
    /// start; shortest receives the path of a file that holds no more.
    int countRecords(const std::string& directory, std::string& shortest) const;
    /// Cuts every result file in directory after its record n (drops the incomplete
    /// records a stopped run left); false, with a warning, when that failed.
    bool cutRecords(const std::string& directory, int n);
    /// Reads record L (1-based) of the result files into stage m_k; returns its time [s].
    /// Fatal when the record is not complete.
    double reload(int L);
    /// Reads the record after the one read last; returns its time [s].
    double reloadNext();
    /// Grows the point and mode arrays to the current mesh and sizes m_fluid to its
    /// points (after a mesh was read from a file).
    void fitArraysToMesh();

    /// 0 for the start, 1 for the end: the end touching vertex (the end wins when both do).
    int endOf(int vertex) const { return vertex == m_endVertex ? 1 : 0; }
    /// The end record of the end touching vertex.
    cableBC& endRecord(int vertex) { return vertex == m_endVertex ? m_endBC : m_startBC; }

    std::string m_cableName;
    std::string m_key;
    const numLib& m_numLib;
    int m_startVertex;
    int m_endVertex;
    std::map<int, int> m_vertexEnd;
    double m_length;
    cableState m_state;
    cableBC m_startBC;
    cableBC m_endBC;
    std::vector<double> m_tensionModes;
    std::vector<double> m_nodal;
    std::vector<double> m_tangent;
    std::vector<double> m_strain;
    std::vector<double> m_strainRate;
    std::vector<double> m_moment;
    std::vector<double> m_tension;
    double m_bendingBeta;
    fluidState m_fluid;
    std::vector<double> m_work1;
    std::vector<double> m_work2;
    std::vector<double> m_work3;
    /// Point values of m_lag (d components), and the modes and element orders they were
    /// transformed from (see getStrainRate).
    std::vector<double> m_lagNodal;
    std::vector<double> m_lagSeen;
    std::vector<int> m_lagSeenOrders;
    std::vector<double> m_modeWork1;
    std::vector<double> m_modeWork2;
    /// Element work space of dds (highest order of the library + 1 values).
    std::vector<double> m_ddsWork;
    std::fstream m_stateFile;
    std::fstream m_meshFile;
    std::fstream m_positionFile;
    std::fstream m_velocityFile;
    std::fstream m_tangentFile;
    std::fstream m_tensionFile;
    std::fstream m_strainFile;
    std::fstream m_strainRateFile;
    /// One record at a time, written to its file in one call.
    recordBuffer m_record;
    /// The mesh file holds its line (a fixed mesh writes one line for the whole run).
    bool m_meshWritten = false;
    int m_isDimensional;
    dimensionMap m_scales;
    int m_nonDimensionalise;
    bool m_binary;
    int m_adaptivity;
    std::unique_ptr<cableState> m_adaptState;
    /// cableN.mesh.grading = touchdown: the catenary start grades the mesh around the
    /// touchdown points (meshGrading), with the zone of cableN.mesh.touchdownZone.
    bool m_touchdownGrading = false;
    meshGrading::zone m_touchdownZone;
    /// 1: state, mesh and point files; 0: state and mesh files; -1: no files.
    int m_printMode;
    /// The settings of the instance the cable belongs to.
    std::shared_ptr<const globals> m_globals;
    /// Force the line exerts on its start (end 0) or end (end 1) point, d physical values.
    void endForce(int end, double* F);

private:
    /// Reads cableN.mesh.grading and cableN.mesh.touchdownZone; fatal on a bad value.
    void readMeshGrading(reader& in);
    /// Sizes m_record for the records of the current mesh.
    void reserveRecord();
    /// Rebuilds the mesh from a mesh line of path; fatal when the line is not complete.
    void restoreMesh(const std::string& line, const std::string& path);
    /// Reads the state record at byte position of the state stream, then leaves the stream
    /// at its end; fatal, naming what and path, when the record is not complete.
    double readRecordAt(long position, const std::string& path, const std::string& what);
    /// Complete records (at most limit) in every result file in directory, and the bytes
    /// each file's first records take (-1 for a file that is not cut).
    int scanRecords(const std::string& directory, int limit, std::string& shortest,
                    std::vector<long>& lengths) const;

    /// Where reloadNext continues in the state and mesh files.
    std::streampos m_stateReadPosition = 0;
    std::streampos m_meshReadPosition = 0;
};
