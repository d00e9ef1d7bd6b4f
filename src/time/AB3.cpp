#include "time/AB3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "io/resultsDirectory.h"
#include "system/mooringSystem.h"
#include "system/tarvoObject.h"
#include "time/stageArithmetic.h"

const char* const AB3::historyFile = "AB3history.dat";

namespace {

const char historyMagic[8] = {'t', 'a', 'r', 'v', 'o', 'A', 'B', '3'};

} // namespace

AB3::AB3() : timeStepScheme(), m_c0(23.0 / 12.0), m_c1(-4.0 / 3.0), m_c2(5.0 / 12.0), m_steps(0) {
    setStageCount(3);
}

AB3::AB3(reader& in)
    : timeStepScheme(in), m_c0(23.0 / 12.0), m_c1(-4.0 / 3.0), m_c2(5.0 / 12.0), m_steps(0) {
    setStageCount(in, 3);
}

double AB3::solve(mooringSystem& system) {
    return run(system);
}

void AB3::stages(mooringSystem& system, const double& t, const double& dt) {
    if (m_steps < 2) {
        // Start-up: the first two steps by the three-stage Runge-Kutta method in stage
        // block 2, which leaves derivative stage 1 (the history) untouched. Their local
        // error O(dt^4) keeps the method third order; a start with the first- and
        // second-order Adams-Bashforth steps would leave an O(dt^2) error.
        setStage(system, 2);
        system.move(0, dt, 0, 2);
        system.solve(t + dt);
        stageArithmetic::moveBlend(system, 2, dt, 2, 0.25, 0, 0.75, 2);
        system.solve(t + 0.5 * dt);
        setStage(system, 0);
        stageArithmetic::moveBlend(system, 2, dt, 2, 2.0 / 3.0, 0, 1.0 / 3.0, 0);
        // Shift the history: derivative stage 2 <- stage 1 <- stage 0.
        setStage(system, 2);
        system.blendDots(0.0, 1, 1.0);
        setStage(system, 1);
        system.blendDots(0.0, 0, 1.0);
    } else {
        // u += dt ((23/12) L_n - (4/3) L_n-1 + (5/12) L_n-2) and the history
        // shift (derivative stage 2 <- stage 1 <- stage 0) in one pass.
        stageArithmetic::adamsBashforth(system, m_c0, m_c1, m_c2, dt);
    }
    setStage(system, 0);
    cleanSubSteps(system, 2);
    ++m_steps;
}

bool AB3::saveHistory(const mooringSystem& system, double t, const std::string& path) const {
    // Like every result file: never written through a link planted in the directory.
    std::ofstream out;
    if (!resultsDirectory::tryOpen(out, path, std::ios::out | std::ios::trunc | std::ios::binary))
        return false;
    const std::int64_t steps = m_steps;
    const std::int64_t count = std::int64_t(system.m_stagedObjects.size());
    out.write(historyMagic, sizeof(historyMagic));
    out.write(reinterpret_cast<const char*>(&t), sizeof(t));
    out.write(reinterpret_cast<const char*>(&steps), sizeof(steps));
    out.write(reinterpret_cast<const char*>(&count), sizeof(count));
    for (const tarvoObject* object : system.m_stagedObjects) {
        const std::int64_t n = object->m_size;
        out.write(reinterpret_cast<const char*>(&n), sizeof(n));
        for (int stage = 1; stage <= 2; ++stage)
            out.write(reinterpret_cast<const char*>(object->m_qDot[stage]),
                      std::streamsize(sizeof(double)) * n);
    }
    out.close();
    return !out.fail();
}

bool AB3::loadHistory(mooringSystem& system, double t, const std::string& path) {
    std::ifstream in(path, std::ios::in | std::ios::binary);
    char magic[sizeof(historyMagic)] = {};
    double time = 0.0;
    std::int64_t steps = 0, count = 0;
    in.read(magic, sizeof(magic));
    in.read(reinterpret_cast<char*>(&time), sizeof(time));
    in.read(reinterpret_cast<char*>(&steps), sizeof(steps));
    in.read(reinterpret_cast<char*>(&count), sizeof(count));
    if (!in || std::memcmp(magic, historyMagic, sizeof(magic)) != 0 ||
        !(std::fabs(time - t) <= 1e-9 * std::max(1.0, std::fabs(t))) || steps < 0 ||
        count != std::int64_t(system.m_stagedObjects.size()))
        return false;
    // Read whole before anything is set: a file cut short changes nothing.
    std::vector<std::vector<double>> history(system.m_stagedObjects.size());
    for (std::size_t i = 0; i < history.size(); ++i) {
        std::int64_t n = 0;
        in.read(reinterpret_cast<char*>(&n), sizeof(n));
        if (!in || n != system.m_stagedObjects[i]->m_size) return false;
        history[i].resize(2 * std::size_t(n));
        in.read(reinterpret_cast<char*>(history[i].data()),
                std::streamsize(sizeof(double)) * 2 * n);
        if (!in) return false;
    }
    for (std::size_t i = 0; i < history.size(); ++i) {
        tarvoObject* object = system.m_stagedObjects[i];
        const std::size_t n = std::size_t(object->m_size);
        std::copy(history[i].begin(), history[i].begin() + n, object->m_qDot[1]);
        std::copy(history[i].begin() + n, history[i].end(), object->m_qDot[2]);
    }
    m_steps = int(std::min<std::int64_t>(steps, 2));
    return true;
}
