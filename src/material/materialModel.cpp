/*
 * Reads, checks and rescales the parameters shared by the axial laws, and supplies a linear
 * elastic law with linear damping as default behaviour. Derived laws replace the force functions
 * and, where they hold parameters with units of their own, wrap the two conversions. The memory
 * hooks do nothing here, in agreement with hasMemory.
 */
#include "material/materialModel.h"

#include "io/printer.h"
#include "io/reader.h"

materialModel::materialModel() : m_EA(0.0), m_xi(0.0), m_EI(0.0), m_isDimensional(true) {}

materialModel::materialModel(reader& r, const std::string& prefix, double defaultEA)
    : m_EA(0.0), m_xi(0.0), m_EI(0.0), m_isDimensional(true) {
    // EA is the force scale, the wave speed and the stiffness of every law:
    // there is no general default, only the one of a library line type.
    if (!reader::read(r.input(), prefix + ".EA", m_EA)) {
        // The negated comparison also refuses a NaN default, which a plain "<= 0" test would let
        // through.
        if (!(defaultEA > 0.0))
            printer::fatalNotFound(prefix + ".EA", "1.0e8; % axial stiffness EA (N)");
        m_EA = defaultEA;
    }
    m_EI = reader::read(r.input(), prefix + ".EI", 0.0);
    m_xi = reader::read(r.input(), prefix + ".xi", 0.0);
    // These checks run after the fallback, so they cover a default as well as an input value, and
    // NaN fails them too.
    if (!(m_EA > 0.0)) printer::fatalBadValue(prefix + ".EA", m_EA, "a positive stiffness [N]");
    if (!(m_EI >= 0.0)) printer::fatalBadValue(prefix + ".EI", m_EI, "zero or positive [N m^2]");
    if (!(m_xi >= 0.0)) printer::fatalBadValue(prefix + ".xi", m_xi, "zero or positive [N s]");
}

materialModel::~materialModel() {}

void materialModel::getForce(const double& eps, const double& epsDot, double& T) {
    T = m_EA * eps + m_xi * epsDot;
}

void materialModel::getForce(const int& n, const double& /*time*/, const double* eps,
                             const double* epsDot, double* T) {
    // The point law is called virtually, so a derived class that overrides only that overload
    // still gets its own law here, at one virtual call per point.
    for (int i = 0; i < n; ++i)
        getForce(eps[i], epsDot[i], T[i]);
}

void materialModel::init(const int&, const double&, const double*, const double*) {}

void materialModel::update(const double&, const double*, const double*) {}

void materialModel::makeNonDim(const double& F, const double& tau, const double& L) {
    if (!m_isDimensional) return;
    m_EA /= F;
    m_EI /= (F * L);
    m_xi /= (F * tau);
    m_isDimensional = false;
}

void materialModel::makeDim(const double& F, const double& tau, const double& L) {
    if (m_isDimensional) return;
    m_EA *= F;
    m_EI *= (F * L);
    m_xi *= (F * tau);
    m_isDimensional = true;
}

double materialModel::dTdEpsilon(const double& /*eps*/) {
    return m_EA;
}

double materialModel::minStrain() {
    // A strain of -1 corresponds to zero length.
    return -1.0;
}

double materialModel::dampingCoefficient() const {
    return m_xi;
}

bool materialModel::hasMemory() const {
    return false;
}
