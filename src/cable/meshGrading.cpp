#include "cable/meshGrading.h"

#include <algorithm>
#include <cmath>

namespace {

struct part {
    double begin;
    double end;
    double weight;
};

// Weights per unit length of the three kinds of part: the grounded line is
// straight and carries only axial motion, the suspended part is a smooth
// catenary, the zones hold the moving kink.
constexpr double groundedWeight = 0.15;
constexpr double zoneWeight = 1.0;
constexpr double suspendedWeight = 0.5;

/// Drops parts shorter than a tiny fraction of the line and joins neighbours of
/// the same weight.
std::vector<part> tidy(const std::vector<part>& parts, double L) {
    std::vector<part> out;
    for (const part& p : parts) {
        if (!(p.end - p.begin > 1e-9 * L)) continue;
        if (!out.empty() && out.back().weight == p.weight)
            out.back().end = p.end;
        else
            out.push_back(p);
    }
    return out;
}

/// N elements over the parts, in proportion to weighted length, at least one per
/// part (largest remainders first; ties to the earlier part).
std::vector<double> distribute(int N, const std::vector<part>& parts) {
    double total = 0.0;
    for (const part& p : parts)
        total += (p.end - p.begin) * p.weight;
    const std::size_t n = parts.size();
    std::vector<int> count(n, 1);
    std::vector<double> remainder(n, 0.0);
    int used = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double share = N * (parts[k].end - parts[k].begin) * parts[k].weight / total;
        count[k] = std::max(1, int(std::floor(share)));
        remainder[k] = share - std::floor(share);
        used += count[k];
    }
    while (used < N) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < n; ++k)
            if (remainder[k] > remainder[best]) best = k;
        ++count[best];
        remainder[best] = -1.0;
        ++used;
        if (std::all_of(remainder.begin(), remainder.end(), [](double r) { return r < 0.0; }))
            std::fill(remainder.begin(), remainder.end(), 0.0);
    }
    while (used > N) { // parts that got their one element beyond their share
        std::size_t best = n;
        for (std::size_t k = 0; k < n; ++k)
            if (count[k] > 1 &&
                (best == n || (parts[k].end - parts[k].begin) / count[k] <
                                  (parts[best].end - parts[best].begin) / count[best]))
                best = k;
        --count[best];
        --used;
    }
    std::vector<double> lengths;
    lengths.reserve(N);
    for (std::size_t k = 0; k < n; ++k)
        for (int e = 0; e < count[k]; ++e)
            lengths.push_back((parts[k].end - parts[k].begin) / count[k]);
    return lengths;
}

} // namespace

std::vector<double> meshGrading::touchdownLengths(int N, double L, double g0, double g1) {
    return touchdownLengths(N, L, g0, g1, zone());
}

std::vector<double> meshGrading::touchdownLengths(int N, double L, double g0, double g1,
                                                  const zone& z) {
    std::vector<double> uniform(std::max(N, 0), N > 0 ? L / N : 0.0);
    g0 = std::max(0.0, g0);
    g1 = std::min(L, g1);
    const bool startTouchdown = g0 > 1e-9 * L;
    const bool endTouchdown = g1 < L * (1.0 - 1e-9);
    if (N < 2 || !(g1 > g0) || !(L > 0.0) || (!startTouchdown && !endTouchdown)) return uniform;

    // Zone ends, clipped to the line and to the grounded part on its grounded side.
    double a0 = g0, a1 = g0, b0 = g1, b1 = g1;
    if (startTouchdown) {
        a0 = std::max(0.0, g0 - z.suspended * g0);
        a1 = std::min(g1, g0 + z.grounded * g0);
    }
    if (endTouchdown) {
        b0 = std::max(g0, g1 - z.grounded * (L - g1));
        b1 = std::min(L, g1 + z.suspended * (L - g1));
    }
    std::vector<part> parts;
    if (startTouchdown) {
        parts.push_back({0.0, a0, suspendedWeight});
        parts.push_back({a0, a1, zoneWeight});
    }
    if (endTouchdown) {
        // Zones that meet over a short grounded part become one.
        parts.push_back({a1, std::max(a1, b0), groundedWeight});
        parts.push_back({std::max(a1, b0), b1, zoneWeight});
        parts.push_back({b1, L, suspendedWeight});
    } else {
        parts.push_back({a1, L, groundedWeight});
    }
    parts = tidy(parts, L);
    if (int(parts.size()) <= N) return distribute(N, parts);

    // Too few elements for every part: element ends at the touchdown points only.
    std::vector<part> plain;
    if (startTouchdown) plain.push_back({0.0, g0, 1.0});
    plain.push_back({g0, g1, 1.0 - 1e-3}); // a different weight keeps it a part of its own
    if (endTouchdown) plain.push_back({g1, L, 1.0});
    plain = tidy(plain, L);
    if (int(plain.size()) <= N) return distribute(N, plain);
    return uniform;
}
