#pragma once
// A condition at a vertex: per component either the motion (Dirichlet, type 1)
// or the force (Neumann, type 2) is prescribed, optionally with a clamped
// tangent (clamp flag 1, else 2), switched on and off in time with smooth
// ramps. The base reads the settings common to all kinds, holds the current
// values that the vertex collects, keeps the force the vertex hands back and
// offers the hooks through which an external solver drives the condition.
//
// Buffers: the value of the vertex with local index k, component j, is entry
// k*d + j of m_values, m_rotValues and m_velocities (d = m_dim). m_outValues
// holds the outDofs() values reported to the coupling. Times are in seconds;
// m_dampTime is relative to m_startTime, the other times are absolute.

#include <map>
#include <string>
#include <vector>

class reader;

class boundaryCondition {
public:
    /// Empty condition: no name, d = 0, vertex -1, active from 0 to 1e32.
    boundaryCondition();
    /// Reads the common keys of the condition whose key prefix is name.
    boundaryCondition(reader& r, const std::string& name);
    virtual ~boundaryCondition();

    /// Sets the current values, rotation values and velocities for time t.
    virtual void evaluate(const double& t) = 0;
    /// Copies the vertex's d position (or force), tangent (or moment) and velocity values.
    virtual void vertexValues(int vertex, double* r, double* q, double* v);
    /// Writes the vertex's values into F[0..d-1] and its rotation values into F[d..2d-1].
    virtual void vertexForces(int vertex, double* F);
    /// Values handed back by the vertex; a prescribed condition ignores them.
    virtual void setVertexValues(int vertex, const double* r, const double* q, const double* v);
    /// Keeps the force the vertex hands back (2d values: force, moment) for getOutputValues.
    virtual void setVertexForces(int vertex, const double* F);
    /// Takes the vertex location x (d values) as reference at time t.
    virtual void setCoefficients(const double& t, const double* x);
    /// Coupling hook: three coupling times (oldest first) and the external values at each.
    virtual void setCoefficients(const double& t0, const double& t1, const double& t2,
                                 const double* x0, const double* x1, const double* x2);
    /// Coupling hook with the external rates at the three times as well (same
    /// layout as the values); the base ignores the rates.
    virtual void setCoefficients(const double& t0, const double& t1, const double& t2,
                                 const double* x0, const double* x1, const double* x2,
                                 const double* v0, const double* v1, const double* v2);
    /// External input values consumed per coupling time level.
    virtual int inDofs();
    /// Output values produced for the coupling.
    virtual int outDofs();
    /// Copies outDofs() output values to out.
    virtual void getOutputValues(double* out);

    const std::string& name() const { return m_name; }
    int dim() const { return m_dim; }
    int vertex() const { return m_vertex; }
    /// Type word per component ("dirichlet" or "neumann").
    const std::vector<std::string>& type() const { return m_typeWords; }
    double startTime() const { return m_startTime; }
    double endTime() const { return m_endTime; }
    double rampTime() const { return m_rampTime; }

    /// f*a + (1 - f)*b with f the stagger fraction.
    double lagTime(const double& a, const double& b) const;
    /// Kind of coupling call for times t0 <= t1 <= t2: 2 repeat of t1, 0 continue after
    /// the end time, 1 same start as before, 3 any other.
    int checkTimeStepType(const double& t0, const double& t1, const double& t2) const;
    /// Applies the start and end ramps at time tau since the start to d values x and rates u.
    void setRampedValues(const double& tau, double* x, double* u) const;
    /// Ramp function: 0 at s = 0 rising smoothly to 1 at s = 1, and 1 beyond.
    static double ramp(const double& s);
    static void setValues() {}

    std::string m_name;
    int m_dim;
    int m_vertex;
    std::map<int, int> m_vertexIndex;
    std::vector<std::string> m_typeWords;
    std::vector<int> m_dofType;
    std::vector<int> m_clamp;
    double m_startTime;
    double m_endTime;
    double m_rampTime;
    double m_dampTime;
    double m_staggerFraction;
    std::vector<double> m_values;
    std::vector<double> m_rotValues;
    std::vector<double> m_velocities;
    std::vector<double> m_outValues;
    /// The instance's placement matrix (globals::m_dimMap) at construction.
    std::vector<double> m_dimMap;

protected:
    /// Local index of a vertex number, or -1 when the condition does not hold it.
    int localIndex(int vertex) const;
    /// Reads key as one or three numbers into three components; absent: def three times.
    static std::vector<double> readThree(reader& r, const std::string& key, double def,
                                         bool& found);
    /// Reads key as exactly three numbers; absent: three zeros.
    static std::vector<double> readExactlyThree(reader& r, const std::string& key);
    /// y (d values) = G x with G the d x 3 transpose of the dimension map and x three values.
    void toDim(const double* x, double* y) const;
    /// y (three values) = the dimension map applied to the d values x.
    void toThree(const double* x, double* y) const;
};
