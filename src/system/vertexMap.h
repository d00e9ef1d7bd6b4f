#pragma once
// The side of a vertex exchange owned by an object that holds vertices but is
// not a cable (every rigid body derives from it). Each held vertex number has
// a local index 0 .. m_nVertices - 1 in m_vertexIndex.
//
// Exchange arrays, d = the run's dimension number: positions, unit tangents
// and velocities d values each; forces 2d values, the force (d) followed by
// the moment (d). The base versions of the four operations do nothing.

#include <map>
#include <string>

class vertexMap {
public:
    /// No vertices.
    vertexMap();
    /// The single vertex v with local index 0.
    explicit vertexMap(int v);
    virtual ~vertexMap();

    /// Position, tangent and velocity of the object at vertex (d values each).
    virtual void vertexValues(int vertex, double* r, double* q, double* v);
    /// Force and moment of the object at vertex (2d values).
    virtual void vertexForces(int vertex, double* F);
    /// Combined position, tangent and velocity handed back by the vertex (d values each).
    virtual void setVertexValues(int vertex, const double* r, const double* q, const double* v);
    /// Combined force and moment handed back by the vertex (2d values).
    virtual void setVertexForces(int vertex, const double* F);
    /// Name shown in messages about this object; empty in the base.
    virtual std::string vertexMapName() const;

    /// Gives v the next local index (a number already present takes the new index).
    void addVertex(int v);
    /// True when v is one of the vertices held.
    bool holdsVertex(int v) const { return m_vertexIndex.count(v) != 0; }

    int m_nVertices;
    std::map<int, int> m_vertexIndex;
};
