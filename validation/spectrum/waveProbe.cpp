// Samples the wave model of an input file: the elevation at points (x, 0) and
// the horizontal velocity at points (x, 0, z) below them, at equal time steps.
// It builds the environment's wave model from the input as a run does
// (waveFactory on the input's "wave." keys, with its gravity and densities),
// so the validation scripts can compare what a run sees with their own
// reference formulas.
//
//   waveProbe INPUT OUTPUT DT SAMPLES X1 Z1 [X2 Z2 ...]
//
// writes into OUTPUT one line per instant t = i DT (i = 0 .. SAMPLES - 1): t, then for
// each probe eta(x, 0, t) and u_x(x, 0, z, t), all with 17 significant digits.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

#include "environment/waveFactory.h"
#include "environment/waveModel.h"
#include "io/globals.h"
#include "io/reader.h"
#include "io/tarvoError.h"

int main(int argc, const char** argv) {
    if (argc < 7 || (argc - 5) % 2 != 0) {
        std::cerr << "usage: waveProbe INPUT OUTPUT DT SAMPLES X1 Z1 [X2 Z2 ...]\n";
        return 2;
    }
    try {
        reader input;
        reader::requireRegularFile(argv[1], "the input file");
        input.input().open(argv[1]);
        if (!input.input()) {
            std::cerr << "waveProbe: cannot open " << argv[1] << "\n";
            return 1;
        }
        input.settings().set(input);
        std::unique_ptr<waveModel> waves = waveFactory::create(input);

        std::FILE* out = std::fopen(argv[2], "w");
        if (!out) {
            std::cerr << "waveProbe: cannot write " << argv[2] << "\n";
            return 1;
        }
        const double dt = std::atof(argv[3]);
        const long samples = std::atol(argv[4]);
        const int n = (argc - 5) / 2;
        std::vector<double> x(n), y(n, 0.0), positions(3 * n), eta(n);
        for (int i = 0; i < n; ++i) {
            x[i] = std::atof(argv[5 + 2 * i]);
            positions[i] = x[i];
            positions[n + i] = 0.0;
            positions[2 * n + i] = std::atof(argv[6 + 2 * i]);
        }
        std::vector<double> velocity(3 * n), acceleration(3 * n), density(n);
        for (long s = 0; s < samples; ++s) {
            const double t = s * dt;
            waves->eta(t, n, x.data(), y.data(), eta.data());
            waves->evaluate(t, n, positions.data(), velocity.data(), acceleration.data(),
                            density.data());
            std::fprintf(out, "%.17g", t);
            for (int i = 0; i < n; ++i)
                std::fprintf(out, " %.17g %.17g", eta[i], velocity[i]);
            std::fprintf(out, "\n");
        }
        if (std::fclose(out) != 0) {
            std::cerr << "waveProbe: cannot write " << argv[2] << "\n";
            return 1;
        }
    } catch (const tarvoError& error) {
        return error.status();
    } catch (const std::exception& error) {
        std::cerr << "waveProbe: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
