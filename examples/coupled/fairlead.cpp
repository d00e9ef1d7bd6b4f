// Coupling from C++: the program of fairlead.c, written with the standard
// library. Moves the fairlead of fairlead.m (condition bc2, an
// "externalPoint") through the C interface of libtarvo.so, as an iterating
// hydrodynamics solver would.
//
// The fairlead surges as x = 320 + 5 (1 - cos(2 pi 0.1 t)) m, starting at
// rest at its listed position. Every coupling step of 0.1 s hands its
// position to tarvo and takes back the force that the fairlead exerts on the
// line (pointing out of the line; see tarvo.h). Every REPEAT-th step is first
// solved with a predicted position, then again with the corrected one and the
// same previous time: tarvo restores the state of the step's start, so the
// history equals that of a run without repeats. Printed once per second;
// results in ./fairleadResults.
//
//     coupled_fairlead_cpp [INPUT] [END_TIME] [REPEAT]
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "tarvo.h"

namespace {

using point = std::array<double, 3>;

// Fairlead position [m] at time t [s].
point fairlead(double t) {
    return {320.0 + 5.0 * (1.0 - std::cos(2.0 * M_PI * 0.1 * t)), 0.0, -10.0};
}

// One coupled instance, closed with the object.
class coupledLine {
public:
    coupledLine(const std::string& input, const point& x0)
        : m_index(tarvoInit(input.c_str(), 3, x0.data(), 0.0)) {}
    ~coupledLine() { tarvoCloseIndex(m_index); }
    coupledLine(const coupledLine&) = delete;
    coupledLine& operator=(const coupledLine&) = delete;

    // Solves the step from tPrev to t with the fairlead at x; returns the force [N].
    point solve(const point& x, double tPrev, double t) {
        point force{};
        tarvoSolveIndex(x.data(), force.data(), tPrev, t, m_index);
        return force;
    }

private:
    int m_index;
};

} // namespace

int main(int argc, char** argv) {
    const std::string input = argc > 1 ? argv[1] : "fairlead.m";
    const double end = argc > 2 ? std::stod(argv[2]) : 20.0;
    const int repeat = argc > 3 ? std::stoi(argv[3]) : 3;
    const double dt = 0.1;
    const int steps = static_cast<int>(std::lround(end / dt));

    point x = fairlead(0.0);
    coupledLine line(input, x);
    std::printf("%8s%11s%11s%11s%11s\n", "t [s]", "Fx [kN]", "Fy [kN]", "Fz [kN]", "|F| [kN]");
    double tPrev = 0.0;
    for (int step = 1; step <= steps; ++step) {
        const double t = step * dt;
        const point last = x;
        x = fairlead(t);
        if (repeat > 0 && step % repeat == 0) line.solve(last, tPrev, t); // predictor
        const point force = line.solve(x, tPrev, t); // the step, or its correction
        tPrev = t;
        if (step % 10 == 0 || step == steps)
            std::printf("%8.2f%11.3f%11.3f%11.3f%11.3f\n", t, force[0] / 1e3, force[1] / 1e3,
                        force[2] / 1e3,
                        std::sqrt(force[0] * force[0] + force[1] * force[1] + force[2] * force[2]) /
                            1e3);
    }
    return 0;
}
