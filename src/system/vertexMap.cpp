/*
 * Keeps the local numbering of the vertices an object holds and supplies exchange operations that
 * do nothing until a derived class overrides them.
 */
#include "system/vertexMap.h"

vertexMap::vertexMap() : m_nVertices(0) {}

vertexMap::vertexMap(int v) : m_nVertices(1) {
    m_vertexIndex[v] = 0;
}

vertexMap::~vertexMap() = default;

void vertexMap::vertexValues(int, double*, double*, double*) {}

void vertexMap::vertexForces(int, double*) {}

void vertexMap::setVertexValues(int, const double*, const double*, const double*) {}

void vertexMap::setVertexForces(int, const double*) {}

std::string vertexMap::vertexMapName() const {
    return std::string();
}

void vertexMap::addVertex(int v) {
    // The count grows even for a repeated number.
    m_vertexIndex[v] = m_nVertices;
    ++m_nVertices;
}
