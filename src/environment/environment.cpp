#include "environment/environment.h"

#include <algorithm>
#include <string>

#include "cable/cable.h"
#include "cable/elementKernels.h"
#include "environment/exponentialGround.h"
#include "environment/groundModel.h"
#include "environment/springDampGround.h"
#include "environment/waveFactory.h"
#include "environment/waveModel.h"
#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"
#include "system/tarvoObject.h"

environment::environment() : m_groundLevel(-1e32), m_globals(std::make_shared<const globals>()) {}

environment::environment(reader& input) : environment() {
    set(input);
}

environment::~environment() = default;

void environment::set(reader& input) {
    m_globals = input.settingsPtr();
    m_groundLevel = reader::read(input.input(), "ground.level", -1e32);
    m_ground = groundFactory(input);
    m_waves = waveFactory::create(input);
}

std::unique_ptr<groundModel> environment::groundFactory(reader& input) {
    std::string type;
    if (!reader::read(input.input(), "ground.type", type) ||
        input.settings().m_dimensionNumber <= 1)
        return std::make_unique<groundModel>(input);
    if (type == "springDampGround") return std::make_unique<springDampGround>(input);
    if (type == "exponentialGround") return std::make_unique<exponentialGround>(input);
    printer::fatalError("No ground model type named " + type +
                        " (ground.type). Choices are: \n\t springDampGround\n\t exponentialGround");
}

TARVO_HOT_CLONES void environment::evaluate(double t, cable* line, double* force, double* work) {
    const globals& settings = *m_globals;
    const int d = settings.m_dimensionNumber;
    const int n = line->m_state.m_nQuad;
    const int dn = d * n;
    fluidState& fluid = line->m_fluid;
    const dimensionMap& scales = line->m_scales;

    // Probe positions in metres from the position block of the current stage (the
    // first block of m_nodal, which holds exactly those nodal values) and the line
    // velocity v = p / gamma0 in the cable's units times the velocity scale, in one pass.
    using kernels = elementKernels;
    double* positions = fluid.m_positions.data();
    double* velocity = work;
    const double* r = line->m_nodal.data();
    const double* p = line->m_nodal.data() + 2 * dn;
    const double lengthScale = scales.m_lengthScale;
    const double toVelocity = scales.m_velocityScale / line->m_gamma0;
    kernels::blocksOf(dn, [&](auto lane, int j) TARVO_INLINE {
        typename decltype(lane)::type x;
        kernels::get(x, r + j);
        kernels::put(positions + j, x * lengthScale);
        kernels::get(x, p + j);
        kernels::put(velocity + j, x * toVelocity);
    });

    m_waves->evaluate(t, fluid);

    // Net weight, vertical only (the other components start at zero); gamma0 in kg/m is
    // the scaling map's extra value.
    const double gamma0 = scales.m_extraValue;
    const double gv = settings.m_g[d - 1];
    const double area = line->m_area;
    const double* rho = fluid.m_density.data();
    std::fill(force, force + (d - 1) * n, 0.0);
    double* fv = force + (d - 1) * n;
    kernels::blocksOf(n, [&](auto lane, int i) TARVO_INLINE {
        typename decltype(lane)::type x;
        kernels::get(x, rho + i);
        kernels::put(fv + i, (gamma0 - x * area) * gv);
    });

    m_ground->evaluate(line, positions, work, force, d, work + dn);

    if (line->m_CDt + line->m_CDn + line->m_CDnLinear + line->m_CDtLinear > 0.0) {
        const double* uf = fluid.m_velocity.data();
        // the static loop loads the lines with the drag of the fluid on a line at rest
        if (m_staticLoads)
            std::copy(uf, uf + dn, work);
        else
            kernels::blocksOf(dn, [&](auto lane, int j) TARVO_INLINE {
                typename decltype(lane)::type a, b;
                kernels::get(a, uf + j);
                kernels::get(b, velocity + j);
                kernels::put(velocity + j, a - b);
            });
        line->dragForce(work, rho, force);
    }
    if (line->m_CMn + line->m_CMt > 0.0 && fluid.m_hasAcceleration) {
        std::copy(fluid.m_acceleration.begin(), fluid.m_acceleration.begin() + dn, work);
        line->addedMass(work, rho, force);
    }
}
