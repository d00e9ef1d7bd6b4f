#include "bodies/rigidCylinder.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "bodies/quaternion.h"
#include "environment/environment.h"
#include "environment/waveModel.h"
#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"
#include "numerics/basis.h"
#include "numerics/mMatrix.h"

namespace {

std::string number(double x) {
    std::ostringstream s;
    s << x;
    return s.str();
}

} // namespace

rigidCylinder::rigidCylinder(reader& input, const std::string& name)
    : dynamicRigidBody(input, name), m_dragFactors(3, 0.0), m_fkFactors(2, 0.0), m_diameter(0.0),
      m_height(0.0), m_cob(0.0), m_inertia(2, 0.0), m_invMassMatrix(36, 0.0), m_nAxialPoints(7),
      m_decoupledDrag(false), m_surfacePiercing(false),
      m_waterLevel(input.settings().m_stillWaterLevel), m_rhoWater(input.settings().m_rhoWater),
      m_CM(2, 0.0), m_CD(3, 0.0), m_wetFraction(1.0), m_wetMiddle(0.0),
      m_wetHalfLength(0.0), m_buoyancyCentre{} {
    std::istream& in = input.input();
    const double pi = M_PI;
    const double V = m_volume;

    m_cob = reader::read(in, name + ".cob", reader::read(in, name + ".centreOfBuoyancy", 0.0));
    m_decoupledDrag = reader::read(in, name + ".decoupledDrag", 0) != 0;
    m_surfacePiercing = reader::read(in, name + ".surfacePiercing", 0) != 0;

    double h = 0.0, D = 0.0;
    if (reader::read(in, name + ".h", h) || reader::read(in, name + ".height", h)) {
        D = 2.0 * std::sqrt(V / (pi * h));
    } else if (reader::read(in, name + ".d", D) || reader::read(in, name + ".diameter", D)) {
        h = V / (0.25 * D * D * pi);
    } else {
        printer::fatalError("Can't find parameter height or diameter for cylinder type body " +
                            name + ". One has to be specified.");
    }
    if (!(h > 0.0 && D >= 0.0 && std::isfinite(h) && std::isfinite(D)))
        printer::fatalError("Cylinder type body " + name + " has height " + number(h) +
                            " and diameter " + number(D) + " from its volume " + number(V) +
                            ". Give a positive volume and a positive height or diameter.");
    m_height = h;
    m_diameter = D;
    m_wetMiddle = m_cob;
    m_wetHalfLength = 0.5 * h;
    m_buoyancyCentre[2] = m_cob;

    std::vector<double> inertia;
    if (reader::read(in, name + ".momentOfInertia", inertia) ||
        reader::read(in, name + ".I", inertia)) {
        if (inertia.size() != 2)
            printer::fatalNotFound(
                name + ".momentOfInertia",
                "[I1 I2]; % inertia matrix to be set to [I1 0 0; 0 I1 0; 0 0 I2] (kgm^2)");
        m_inertia = inertia;
        for (double I : m_inertia)
            if (!(I >= 0.0))
                printer::fatalBadValue(name + ".momentOfInertia", I,
                                       "two moments of inertia [kg m^2] of zero or more");
    } else {
        std::cout << " Warning, no " << name << ".momentOfInertia"
                  << " specified. Assuming solid cylinder values of:" << std::endl;
        setSolidInertia();
        std::cout << "\t[I1 I2] = [" << m_inertia[0] << " " << m_inertia[1] << "]" << std::endl;
    }

    readAddedMass(input);

    std::vector<double> CD;
    reader::read(in, name + ".CD", CD, std::vector<double>{0.0, 0.0, 0.0});
    printer::fatalCheckSize(int(CD.size()), 3, name + ".CD");
    for (double c : CD)
        if (!(c >= 0.0)) printer::fatalBadValue(name + ".CD", c, "three drag coefficients >= 0");
    m_CD = CD;
    const double rho = input.settings().m_rhoWater;
    m_dragFactors[0] = 0.5 * rho * D * CD[0];
    m_dragFactors[1] = 0.5 * rho * ((V / h) * CD[1] + h * D * CD[2]);
    m_dragFactors[2] = CD[2] * h * D * D * D * D / 8.0;

    const basis axial(5, m_nAxialPoints, 0);
    m_axialWeights = axial.m_qWeights;
    m_axialXi = axial.m_qPoints;
    m_axialPoints.resize(m_nAxialPoints);
    for (int i = 0; i < m_nAxialPoints; ++i)
        m_axialPoints[i] = axial.m_qPoints[i] * 0.5 * h + m_cob;
    m_wetPoints = m_axialPoints;

    m_nProbePoints += m_nAxialPoints;
    m_fluid = fluidState(m_nProbePoints, input.settings());
}

rigidCylinder::~rigidCylinder() = default;

void rigidCylinder::setSolidInertia() {
    const double m = m_mass, D = m_diameter, h = m_height, zb = m_cob;
    m_inertia[0] = (3.0 * D * D / 4.0 + h * h) * m / 12.0 + m * zb * zb / 4.0;
    m_inertia[1] = m * D * D / 8.0;
}

void rigidCylinder::readAddedMass(reader& input) {
    std::vector<double> CM;
    reader::read(input.input(), m_name + ".CM", CM, std::vector<double>{0.0, 0.0});
    printer::fatalCheckSize(int(CM.size()), 2, m_name + ".CM");
    for (double c : CM)
        if (!(c >= 0.0))
            printer::fatalBadValue(m_name + ".CM", c, "two added-mass coefficients >= 0");
    m_CM = CM;
    m_rhoWater = input.settings().m_rhoWater;
    const double m = m_mass, I1 = m_inertia[0], I2 = m_inertia[1];
    // Out of the water a surface-piercing cylinder has no added mass: its own
    // mass and inertia must then be invertible too.
    const double rhoV = m_rhoWater * m_volume;
    for (double wet : {1.0, m_surfacePiercing ? 0.0 : 1.0}) {
        const double ma1 = CM[0] * rhoV * wet, ma2 = CM[1] * rhoV * wet;
        const double lw2 = wet * wet * m_height * m_height / 12.0;
        const double e = lw2 * ma1 * (m + ma1) + I1 * m + (m * m_cob * m_cob + I1) * ma1;
        if (e == 0.0 || m + ma2 == 0.0 || I2 == 0.0)
            printer::fatalError("The mass matrix of cylinder type body " + m_name +
                                " is singular (transverse determinant " + number(e) +
                                ", axial mass " + number(m + ma2) + ", axial moment of inertia " +
                                number(I2) + (wet == 0.0 ? ") out of the water" : ")") +
                                ". Check its mass, .momentOfInertia and .CM.");
    }
    setMassMatrix(m_volume, m_cob, m_height);
    mMatrix view(6, 6, m_invMassMatrix);
    mMatrix::print(view);
}

void rigidCylinder::setMassMatrix(double Vw, double zb, double Lw) {
    const double rhoV = m_rhoWater * Vw;
    const double ma1 = m_CM[0] * rhoV, ma2 = m_CM[1] * rhoV;
    m_fkFactors[0] = rhoV + ma1;
    m_fkFactors[1] = rhoV + ma2;

    const double m = m_mass, I1 = m_inertia[0], I2 = m_inertia[1];
    const double l2 = Lw * Lw / 12.0;
    // Determinant of each transverse translation-rotation block.
    const double e = l2 * ma1 * (m + ma1) + I1 * m + (m * zb * zb + I1) * ma1;
    std::vector<double>& Mi = m_invMassMatrix;
    Mi.assign(36, 0.0);
    Mi[0 * 6 + 0] = Mi[1 * 6 + 1] = ((l2 + zb * zb) * ma1 + I1) / e;
    Mi[2 * 6 + 2] = 1.0 / (m + ma2);
    Mi[3 * 6 + 3] = Mi[4 * 6 + 4] = (m + ma1) / e;
    Mi[5 * 6 + 5] = 1.0 / I2;
    Mi[0 * 6 + 4] = Mi[4 * 6 + 0] = -ma1 * zb / e;
    Mi[1 * 6 + 3] = Mi[3 * 6 + 1] = ma1 * zb / e;
}

void rigidCylinder::updateWettedPart(const double& t, environment& env) {
    const double* r = m_state.m_q[m_state.m_k];
    // s: the world vertical in the body frame; e: the body axis in the world.
    const double s[3] = {m_R[6], m_R[7], m_R[8]};
    const double e[3] = {m_R[2], m_R[5], m_R[8]};
    const double h = m_height, D = m_diameter;
    const double bottom = m_cob - 0.5 * h, top = m_cob + 0.5 * h;
    auto clampAxis = [&](double z) { return std::fmin(top, std::fmax(bottom, z)); };

    // Axis coordinate at which the axis meets the water surface: first the
    // still water level, then the wave elevation above that point. A
    // horizontal axis is either wholly wet or wholly dry.
    const double sz = std::fabs(s[2]) < 1e-9 ? std::copysign(1e-9, s[2]) : s[2];
    double crossing = (m_waterLevel - r[2]) / sz;
    if (env.m_waves) {
        const double c = clampAxis(crossing);
        const double x = r[0] + c * e[0], y = r[1] + c * e[1];
        double eta = 0.0;
        env.m_waves->eta(t, 1, &x, &y, &eta);
        crossing = (m_waterLevel + eta - r[2]) / sz;
    }
    crossing = clampAxis(crossing);
    // Upright (sz > 0) the wet part runs from the bottom up to the crossing;
    // upside down from the crossing to the top.
    const double sigma = sz > 0.0 ? 1.0 : -1.0;
    const double a = sz > 0.0 ? bottom : crossing;
    const double b = sz > 0.0 ? crossing : top;
    const double L = b - a;
    m_wetFraction = L / h;
    m_wetMiddle = 0.5 * (a + b);
    m_wetHalfLength = 0.5 * L;
    for (int i = 0; i < m_nAxialPoints; ++i)
        m_wetPoints[i] = m_wetMiddle + m_axialXi[i] * m_wetHalfLength;

    // Centroid of the wet part. While the tilted water plane cuts the side wall
    // only, the wet volume is (pi D^2 / 4) L and its centroid lies at
    // -sigma (s_x, s_y) / s_z D^2 / (16 L) across the axis and
    // sigma tan^2 D^2 / (32 L) beyond the middle of L along it. Where the plane
    // reaches an end face the shift fades out linearly towards a dry or a
    // fully wet cylinder (an approximation).
    m_buoyancyCentre[0] = m_buoyancyCentre[1] = 0.0;
    m_buoyancyCentre[2] = m_wetMiddle;
    const double tan2 = (s[0] * s[0] + s[1] * s[1]) / (sz * sz);
    if (L > 0.0 && tan2 > 0.0) {
        const double reach = 0.5 * D * std::sqrt(tan2); // half the rise of the plane across D
        const double fade = std::fmin(1.0, std::fmin(L, h - L) / reach);
        const double Le = std::fmax(L, reach);
        const double lateral = -sigma * fade * D * D / (16.0 * Le * sz);
        m_buoyancyCentre[0] = lateral * s[0];
        m_buoyancyCentre[1] = lateral * s[1];
        m_buoyancyCentre[2] += sigma * fade * tan2 * D * D / (32.0 * Le);
    }

    const double rho = m_rhoWater;
    m_dragFactors[1] = 0.5 * rho * ((L > 0.0 ? m_volume / h * m_CD[1] : 0.0) + L * D * m_CD[2]);
    m_dragFactors[2] = m_CD[2] * L * D * D * D * D / 8.0;
    setMassMatrix(m_volume * m_wetFraction, m_wetMiddle, L);
}

void rigidCylinder::setProbePositions() {
    updateRotation();
    const double* r = m_state.m_q[m_state.m_k];
    const double e[3] = {m_R[2], m_R[5], m_R[8]};
    const int n = m_nProbePoints;
    double* p = m_fluid.m_positions.data();
    for (int c = 0; c < 3; ++c) {
        p[c * n] = r[c];
        for (int i = 1; i < n; ++i)
            p[c * n + i] = r[c] + m_axialPoints[i - 1] * e[c];
    }
}

int rigidCylinder::getQuadPoints(double* out) {
    updateRotation();
    const double* r = m_state.m_q[m_state.m_k];
    const double e[3] = {m_R[2], m_R[5], m_R[8]};
    for (int c = 0; c < 3; ++c)
        out[c] = r[c];
    for (int i = 1; i < m_nProbePoints; ++i)
        for (int c = 0; c < 3; ++c)
            out[3 * i + c] = r[c] + m_axialPoints[i - 1] * e[c];
    return m_nProbePoints;
}

void rigidCylinder::solve(const double& t, environment& env) {
    updateRotation();
    const double* x = m_state.m_q[m_state.m_k];
    double* dx = m_state.m_qDot[m_state.m_kDot];
    const double* v = x + 7;
    const double* w = x + 10;
    const double* R = m_R;
    for (int j = 0; j < 3; ++j)
        dx[j] = R[3 * j] * v[0] + R[3 * j + 1] * v[1] + R[3 * j + 2] * v[2];
    quaternion::ddt(x + 3, w, dx + 3);

    setProbePositions();
    if (env.m_waves) env.m_waves->evaluate(t, m_fluid);
    if (m_surfacePiercing) updateWettedPart(t, env);

    // Fluid velocity and acceleration at the reference point, in the body frame (R^T).
    const int n = m_fluid.m_nPoints;
    const double* uf = m_fluid.m_velocity.data();
    const double* af = m_fluid.m_acceleration.data();
    double u[3], a[3];
    for (int j = 0; j < 3; ++j) {
        u[j] = R[j] * uf[0] + R[3 + j] * uf[n] + R[6 + j] * uf[2 * n];
        a[j] = R[j] * af[0] + R[3 + j] * af[n] + R[6 + j] * af[2 * n];
    }

    double* L = m_load.data();
    for (int j = 0; j < 6; ++j)
        L[j] = 0.0;
    sumVertexForces(L);
    dragForce(u, L);
    addedMassFK(a, L);

    // Buoyancy acts at the centre of buoyancy c ((0, 0, z_b) unless the
    // cylinder pierces the surface), the weight at the reference point; s is
    // the world vertical in the body frame.
    double* s = m_force.data();
    s[0] = R[6];
    s[1] = R[7];
    s[2] = R[8];
    const double B = m_surfacePiercing ? m_buoyancy * m_wetFraction : m_buoyancy;
    for (int j = 0; j < 3; ++j)
        L[j] += (B + m_weight) * s[j];
    if (m_surfacePiercing) {
        const double* c = m_buoyancyCentre;
        L[3] += B * (c[1] * s[2] - c[2] * s[1]);
        L[4] += B * (c[2] * s[0] - c[0] * s[2]);
        L[5] += B * (c[0] * s[1] - c[1] * s[0]);
    } else {
        const double zb = m_cob;
        L[3] -= s[1] * B * zb;
        L[4] += s[0] * B * zb;
    }

    // Rate of change of the body-frame momentum: F += m v x omega.
    for (int j = 0; j < 3; ++j)
        s[j] = m_mass * v[j];
    L[0] += s[1] * w[2] - s[2] * w[1];
    L[1] += s[2] * w[0] - s[0] * w[2];
    L[2] += s[0] * w[1] - s[1] * w[0];

    // Gyroscopic moment -omega x (I omega) for I = diag(I1, I1, I2).
    const double I1 = m_inertia[0], I2 = m_inertia[1];
    L[3] -= (I2 - I1) * w[1] * w[2];
    L[4] -= (I1 - I2) * w[0] * w[2];

    const double* Mi = m_invMassMatrix.data();
    for (int i = 0; i < 6; ++i) {
        double r = 0.0;
        for (int j = 0; j < 6; ++j)
            r += Mi[6 * i + j] * L[j];
        dx[7 + i] = r;
    }
}

void rigidCylinder::dragForce(double* uIn, double* load) {
    const double* x = m_state.m_q[m_state.m_k];
    const double* v = x + 7;
    const double* omega = x + 10;
    double w[3] = {uIn[0] - v[0], uIn[1] - v[1], uIn[2] - v[2]};
    const double Kx = m_dragFactors[0], Kz = m_dragFactors[1], Kr = m_dragFactors[2];

    load[2] += Kz * std::fabs(w[2]) * w[2];
    load[5] -= Kr * std::fabs(omega[2]) * omega[2];

    if (!m_decoupledDrag) {
        if (Kx != 0.0) solveCDN(w, load);
        return;
    }
    const double h = 2.0 * m_wetHalfLength;
    const double wPerp = std::sqrt(w[0] * w[0] + w[1] * w[1]);
    load[0] += Kx * h * wPerp * w[0];
    load[1] += Kx * h * wPerp * w[1];
    // Lumped resistance to pitch and yaw rotation: the integral of K_x |omega zeta|
    // omega zeta^2 over a cylinder of length h centred on the reference point.
    const double c =
        h * h * h * h * Kx * 0.03125 * std::sqrt(omega[0] * omega[0] + omega[1] * omega[1]);
    load[3] -= c * omega[0];
    load[4] -= c * omega[1];
}

void rigidCylinder::solveCDN(double* w, double* load) {
    const double* omega = m_state.m_q[m_state.m_k] + 10;
    const double Kx = m_dragFactors[0], halfH = m_wetHalfLength;
    for (int i = 0; i < m_nAxialPoints; ++i) {
        const double z = m_wetPoints[i];
        // Transverse relative velocity at axial position z: w - omega x (0, 0, z).
        const double wx = w[0] - omega[1] * z;
        const double wy = w[1] + omega[0] * z;
        const double l = m_axialWeights[i] * halfH * Kx * std::sqrt(wx * wx + wy * wy);
        load[0] += l * wx;
        load[1] += l * wy;
        load[3] -= l * z * wy;
        load[4] += l * z * wx;
    }
}

void rigidCylinder::addedMassFK(double* a, double* load) {
    const double c0 = m_fkFactors[0], c1 = m_fkFactors[1], zb = m_wetMiddle;
    load[0] += c0 * a[0];
    load[1] += c0 * a[1];
    load[2] += c1 * a[2];
    load[3] -= c0 * a[1] * zb;
    load[4] += c0 * a[0] * zb;
}
