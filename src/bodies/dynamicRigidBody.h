#pragma once
// A rigid body of the mooring system: six degrees of freedom, held at a master
// vertex (local index 0, the body's reference point) and any number of slave
// vertices at fixed body-frame positions, given in the order listed.
//
// State (m_state, 13 values per stage): r (0-2, world position of the
// reference point, m), q (3-6, unit quaternion w x y z, body to world),
// v (7-9, body-frame velocity of the reference point, m/s), omega (10-12,
// body-frame angular velocity, rad/s). Evaluations read stage m_k and write
// derivatives into stage m_kDot. The base has no equations of motion: its
// solve does nothing, so its velocities stay as they are.
//
// Invariants: m_vertexForces holds 6 values per vertex (force, then moment,
// body frame: the load of the cables on the body); m_slavePositions holds 3
// per vertex with s_0 = 0; m_R is the rotation matrix of the quaternion of
// stage m_k after every setState, reload and vertex exchange.
//
// Probe points: m_nProbePoints points, the reference point first. The fluid
// state keeps them component-major (component c of point i at c n + i), like
// every fluid state; getQuadPoints hands them out point-major (x y z triples).
//
// Results file: the name followed by ".dat" in the results directory, binary
// records of 14 doubles (time, then the 13 state values of stage m_k).
//
// Bodies always work with three components; they need a run of dimension 3.

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "environment/fluidState.h"
#include "system/tarvoObject.h"
#include "system/vertexMap.h"

class reader;
class environment;

class dynamicRigidBody : public vertexMap {
public:
    /// Reads the body named name: vertices, slave positions, initial state, and unless
    /// the name begins with "bc" its mass and volume. Fatal outside dimension 3.
    dynamicRigidBody(reader& input, const std::string& name);
    ~dynamicRigidBody() override;

    dynamicRigidBody(const dynamicRigidBody&) = delete;
    dynamicRigidBody& operator=(const dynamicRigidBody&) = delete;

    /// Reads vertices, slave positions and the initial state; returns the number of vertices.
    int read(reader& input, const std::string& name);

    /// Copies the 13 values of p into stage m_k.
    void setState(const double* p);
    /// Sets the pose from a shorter vector: r = p[0..2], then by type 7 q = p[3..6],
    /// 13 entries 3-12 = p[3..12], 6 q from roll-pitch-yaw p[3..5] (radians); any
    /// other type only r.
    void setState(const double* p, int type);

    /// out (3 per vertex) = world positions of all vertices.
    void projectPositions(double* out);
    /// b (6 values) += resultant force and moment of all vertex loads about the reference
    /// point, body frame. Returns the number of vertices.
    int sumVertexForces(double* b);

    /// r (3) = world position of the vertex, v (3) = its world velocity; q is not written.
    void vertexValues(int vertex, double* r, double* q, double* v) override;
    /// Writes nothing: the body offers no force of its own.
    void vertexForces(int vertex, double* F) override;
    /// Master vertex only: r = r_in, body-frame velocity from the world velocity v_in.
    void setVertexValues(int vertex, const double* r, const double* q, const double* v) override;
    /// Stores the reaction on the body (body frame) of the cable force and moment F (6).
    void setVertexForces(int vertex, const double* F) override;
    std::string vertexMapName() const override;

    /// Time derivatives of the state at time t into stage m_kDot. Base: nothing.
    virtual void solve(const double& t, environment& env);
    /// out = probe points, one (x, y, z) triple per point; returns their number (1 here).
    virtual int getQuadPoints(double* out);

    fluidState& getFluid() { return m_fluid; }

    /// Opens the results file: mode 't' fresh, 'a' append in place, 'c' copy the first
    /// L records of the source directory's file; except in mode 't' the state of record
    /// L is then restored; fatal when the record holds another time than recordTime
    /// (when that is given).
    void printOpen(reader& input, const int& L, char mode,
                   double recordTime = std::numeric_limits<double>::quiet_NaN());
    /// Appends the record of time t; false when the file refused the write.
    bool print(const double& t);
    /// Flushes and closes the results file.
    void printClose();
    /// Restores the state of record L (1-based) and returns its time. Fatal when the
    /// record cannot be read.
    double reload(const int& L);
    /// Restores the state of the next record and returns its time. Fatal when it cannot
    /// be read.
    double reloadNext();
    /// Closes the file and rewrites it keeping the records flagged in keep.
    void printCloseAndClean(const std::string& directory, const std::vector<bool>& keep);

    int m_dim;
    std::string m_name;
    double m_mass;
    double m_volume;
    double m_buoyancy;
    double m_weight;
    int m_nProbePoints;
    fluidState m_fluid;
    tarvoObject m_state;
    std::vector<double> m_vertexForces;
    std::vector<double> m_slavePositions;
    double m_R[9];
    std::vector<double> m_force;
    std::vector<double> m_load;
    std::fstream m_resultsFile;

    /// Doubles per results record: the time and the 13 state values.
    static constexpr int recordSize = 14;

protected:
    /// Local index of a vertex number, -1 when the body does not hold it.
    int localIndex(int vertex) const;
    /// m_R from the quaternion of stage m_k.
    void updateRotation();
    /// Writes the probe positions into the fluid state (component-major).
    virtual void setProbePositions();

    std::string m_resultsPath;
};
