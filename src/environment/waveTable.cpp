#include "environment/waveTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>

namespace {

// Worst-case factors of the interpolation errors against the fourth derivative:
// 4-point Lagrange on the middle interval of uniform nodes (9/16) / 4!, on
// nodes of unequal spacing at most h_max^4 / 4!; cubic Hermite 1 / 384.
const double lagrangeUniform = 9.0 / 16.0 / 24.0;
const double lagrangeGraded = 1.0 / 24.0;
const double hermite = 1.0 / 384.0;
// Growth of the z spacing from one interval to the next.
const double growth = 1.25;
// Largest number of z nodes and of s-tiles either side of the origin.
const int maxZNodes = 4000;
const long maxSTile = 1L << 24;

} // namespace

waveTable::waveTable(const std::vector<wave>& components, double depth, double tolerance)
    : m_tolerance(tolerance), m_ds(0.0), m_dt(0.0), m_zeroBelow(false), m_sigmaU(0.0),
      m_sigmaA(0.0), m_nActiveSurface(0), m_usable(false), m_J(0), m_nzTiles(0), m_lastInterval(0),
      m_ixMin(0), m_ixMax(-1) {
    // Components by increasing wave number: those that decay first come last, so
    // that the components summed at a depth are a prefix.
    std::vector<wave> c = components;
    std::stable_sort(c.begin(), c.end(), [](const wave& a, const wave& b) { return a.k < b.k; });
    const int J = int(c.size());
    m_J = J;
    const bool finite = depth > 0.0 && depth < 1e5;
    std::vector<double> surface(J); // horizontal profile at the still water level
    for (int j = 0; j < J; ++j) {
        double fv;
        c[j].profiles(depth, 0.0, surface[j], fv);
        m_k.push_back(c[j].k);
        m_omega.push_back(c[j].omega);
        m_a.push_back(c[j].amplitude * c[j].omega);
        m_phase.push_back(c[j].phase);
    }
    // Magnitudes of velocity (p = 1) and acceleration (p = 2) at the surface.
    auto magnitude = [&](int j, int p) {
        return m_a[j] * (p == 2 ? m_omega[j] : 1.0) * surface[j];
    };
    for (int j = 0; j < J; ++j) {
        m_sigmaU += 0.5 * magnitude(j, 1) * magnitude(j, 1);
        m_sigmaA += 0.5 * magnitude(j, 2) * magnitude(j, 2);
    }
    m_sigmaU = std::sqrt(m_sigmaU);
    m_sigmaA = std::sqrt(m_sigmaA);
    if (!(m_sigmaU > 0.0) || !(m_sigmaA > 0.0) || !std::isfinite(m_sigmaA)) return;
    const double budget = 0.25 * tolerance;
    // Decay of component j from the surface down to z (<= 0).
    auto decay = [&](int j, double z) {
        double fh, fv;
        c[j].profiles(depth, z, fh, fv);
        return fh / surface[j];
    };
    // Components summed at z: all but the largest wave numbers whose magnitudes
    // there add up to less than the budget.
    auto active = [&](double z) {
        double droppedU = 0.0, droppedA = 0.0;
        int n = J;
        while (n > 0) {
            const double f = decay(n - 1, z);
            const double u = droppedU + magnitude(n - 1, 1) * f;
            const double a = droppedA + magnitude(n - 1, 2) * f;
            if (u > budget * m_sigmaU || a > budget * m_sigmaA) break;
            droppedU = u;
            droppedA = a;
            --n;
        }
        return n;
    };
    // Largest spacing of an interpolation with error factor e whose bound, summed
    // over the n components with wave numbers (or frequencies) r_j and decay f_j,
    // stays within the budget.
    auto spacing = [&](int n, double e, const std::vector<double>& r, double z) {
        double sumU = 0.0, sumA = 0.0;
        for (int j = 0; j < n; ++j) {
            const double r4 = r[j] * r[j] * r[j] * r[j], f = z < 0.0 ? decay(j, z) : 1.0;
            sumU += r4 * magnitude(j, 1) * f;
            sumA += r4 * magnitude(j, 2) * f;
        }
        if (!(sumU > 0.0)) return std::numeric_limits<double>::infinity();
        return std::pow(budget * std::min(m_sigmaU / sumU, m_sigmaA / sumA) / e, 0.25);
    };
    m_nActiveSurface = active(0.0);
    m_ds = spacing(m_nActiveSurface, lagrangeUniform, m_k, 0.0);
    m_dt = spacing(m_nActiveSurface, hermite, m_omega, 0.0);
    const double dz0 = spacing(m_nActiveSurface, lagrangeGraded, m_k, 0.0);
    if (!std::isfinite(m_ds) || !std::isfinite(m_dt) || !std::isfinite(dz0)) return;

    // z nodes: one above the level, the level, then down with spacings that
    // grow by at most 1.25 and keep each stencil (whose top lies two nodes
    // above the interval) within the budget.
    const double bottom = finite ? -depth - (1.0 + 0.05 * depth) : -1e300;
    m_z = {dz0, 0.0};
    double dz = dz0;
    while (int(m_z.size()) < maxZNodes) {
        const double top = m_z[m_z.size() - 2];
        const int n = active(std::min(top, 0.0));
        if (n == 0) { // every component has decayed: zero below
            m_zeroBelow = true;
            break;
        }
        dz = std::min(growth * dz, spacing(n, lagrangeGraded, m_k, std::min(top, 0.0)));
        m_z.push_back(m_z.back() - dz);
        if (m_z[m_z.size() - 2] < bottom) break; // the last full stencil reaches below it
    }
    // Pad to whole tiles: tile iz holds nodes iz Bz .. iz Bz + Bz + 2 and the
    // intervals 1 + iz Bz .. Bz + iz Bz.
    const int intervals = int(m_z.size()) - 3; // intervals 1 .. size - 3 have a full stencil
    m_lastInterval = intervals;
    m_nzTiles = (intervals - 1) / Bz + 1;
    while (int(m_z.size()) < m_nzTiles * Bz + 3)
        m_z.push_back(m_z.back() - growth * (m_z[m_z.size() - 2] - m_z.back()));
    for (int iz = 0; iz < m_nzTiles; ++iz)
        m_activeTile.push_back(active(std::min(m_z[iz * Bz], 0.0)));
    // Profile values per node and the Lagrange denominators per interval.
    const int nz = int(m_z.size());
    m_G.assign(std::size_t(nz) * 6 * J, 0.0);
    for (int m = 0; m < nz; ++m)
        for (int j = 0; j < J; ++j) {
            double fh, fv;
            c[j].profiles(depth, m_z[m], fh, fv);
            const double w = m_omega[j];
            double* g = &m_G[(std::size_t(m) * 6) * J];
            g[j] = fh;
            g[J + j] = w * fh;
            g[2 * J + j] = w * w * fh;
            g[3 * J + j] = fv;
            g[4 * J + j] = w * fv;
            g[5 * J + j] = w * w * fv;
        }
    m_zDen.assign(std::size_t(nz) * 4, 0.0);
    for (int m = 1; m + 2 < nz; ++m)
        for (int a = 0; a < 4; ++a) {
            double d = 1.0;
            for (int b = 0; b < 4; ++b)
                if (b != a) d *= m_z[m - 1 + a] - m_z[m - 1 + b];
            m_zDen[4 * m + a] = 1.0 / d;
        }
    const double span = -m_z[m_lastInterval + 1];
    const double finest = std::max(m_z[1] - m_z[2], span / 65536.0);
    m_zIndexScale = 1.0 / finest;
    m_zIndex.assign(std::size_t(span * m_zIndexScale) + 2, m_lastInterval);
    for (std::size_t c = 0, m = 1; c < m_zIndex.size(); ++c) {
        const double top = -double(c) * finest; // the cell's upper end
        while (int(m) < m_lastInterval && top < m_z[m + 1])
            ++m;
        m_zIndex[c] = int(m);
    }
    m_work.assign(std::size_t(2) * J, 0.0);
    m_usable = true;
}

int waveTable::interval(double z) const {
    // Interval m holds m_z[m + 1] <= z <= m_z[m] (nodes descend); 0 when z is
    // below the last interval with a full stencil. A uniform index of cells as
    // fine as the finest spacing gives the first interval to look at.
    if (z < m_z[m_lastInterval + 1]) return 0;
    const std::size_t cell =
        std::min(std::size_t(std::max(-z, 0.0) * m_zIndexScale), m_zIndex.size() - 1);
    int m = m_zIndex[cell];
    while (m < m_lastInterval && z < m_z[m + 1])
        ++m;
    return m;
}

waveTable::slot* waveTable::find(long level) {
    slot& sl = m_slots[((level % Nslots) + Nslots) % Nslots];
    return sl.valid && sl.level == level ? &sl : nullptr;
}

waveTable::slot& waveTable::acquire(long level) {
    slot& sl = m_slots[((level % Nslots) + Nslots) % Nslots];
    if (sl.valid && sl.level == level) return sl;
    for (double*& p : sl.tiles)
        if (p) {
            m_free.push_back(p);
            p = nullptr;
        }
    sl.tiles.resize(std::size_t(m_ixMax - m_ixMin + 1) * m_nzTiles, nullptr);
    sl.level = level;
    sl.valid = true;
    sl.c.resize(std::size_t(2) * m_J);
    const double t = double(level) * m_dt;
    for (int j = 0; j < m_J; ++j) {
        const double phase = m_phase[j] - m_omega[j] * t;
        sl.c[2 * j] = m_a[j] * std::cos(phase);
        sl.c[2 * j + 1] = m_a[j] * std::sin(phase);
    }
    return sl;
}

double* waveTable::tile(const slot& sl, long ix, int iz) const {
    if (ix < m_ixMin || ix > m_ixMax) return nullptr;
    return sl.tiles[std::size_t(ix - m_ixMin) * m_nzTiles + iz];
}

void waveTable::growRange(long ix) {
    if (ix >= m_ixMin && ix <= m_ixMax) return;
    const long lo = m_ixMax < m_ixMin ? ix : std::min(ix, m_ixMin);
    const long hi = m_ixMax < m_ixMin ? ix : std::max(ix, m_ixMax);
    const std::size_t width = std::size_t(hi - lo + 1);
    for (slot& sl : m_slots) {
        std::vector<double*> tiles(width * m_nzTiles, nullptr);
        for (long x = m_ixMin; x <= m_ixMax; ++x)
            for (int iz = 0; iz < m_nzTiles; ++iz)
                if (!sl.tiles.empty())
                    tiles[std::size_t(x - lo) * m_nzTiles + iz] =
                        sl.tiles[std::size_t(x - m_ixMin) * m_nzTiles + iz];
        sl.tiles.swap(tiles);
    }
    std::vector<std::vector<double>> nodes(width);
    for (long x = m_ixMin; x <= m_ixMax; ++x)
        nodes[std::size_t(x - lo)].swap(m_sNodes[std::size_t(x - m_ixMin)]);
    m_sNodes.swap(nodes);
    m_ixMin = lo;
    m_ixMax = hi;
}

const double* waveTable::sNodes(long ix) {
    std::vector<double>& e = m_sNodes[std::size_t(ix - m_ixMin)];
    if (e.empty()) {
        e.resize(std::size_t(2) * m_J * Ns);
        for (int a = 0; a < Ns; ++a) {
            const double s = double(ix * Bs - 1 + a) * m_ds;
            for (int j = 0; j < m_J; ++j) {
                e[(std::size_t(a) * m_J + j) * 2] = std::cos(m_k[j] * s);
                e[(std::size_t(a) * m_J + j) * 2 + 1] = std::sin(m_k[j] * s);
            }
        }
    }
    return e.data();
}

void waveTable::build(slot& sl, long ix, int iz) {
    double*& target = sl.tiles[std::size_t(ix - m_ixMin) * m_nzTiles + iz];
    if (target) return;
    if (m_free.empty()) {
        m_pool.emplace_back(new double[tileSize]);
        m_free.push_back(m_pool.back().get());
    }
    double* out = m_free.back();
    m_free.pop_back();
    const double* e = sNodes(ix);
    const int J = m_J, n = m_activeTile[iz];
    double* re = m_work.data();
    double* im = m_work.data() + J;
    const double* c = sl.c.data();
    for (int a = 0; a < Ns; ++a) {
        const double* ea = e + std::size_t(a) * J * 2;
        for (int j = 0; j < n; ++j) {
            re[j] = c[2 * j] * ea[2 * j] - c[2 * j + 1] * ea[2 * j + 1];
            im[j] = c[2 * j] * ea[2 * j + 1] + c[2 * j + 1] * ea[2 * j];
        }
        for (int b = 0; b < Nz; ++b) {
            const double* g = &m_G[std::size_t(iz * Bz + b) * 6 * J];
            double uh = 0.0, ah = 0.0, jh = 0.0, uz = 0.0, az = 0.0, jz = 0.0;
            for (int j = 0; j < n; ++j) {
                uh += re[j] * g[j];
                ah += im[j] * g[J + j];
                jh += re[j] * g[2 * J + j];
                uz += im[j] * g[3 * J + j];
                az += re[j] * g[4 * J + j];
                jz += im[j] * g[5 * J + j];
            }
            double* v = out + (a * Nz + b) * 6;
            v[0] = uh;
            v[1] = uz;
            v[2] = ah;
            v[3] = -az;
            v[4] = -jh;
            v[5] = -jz;
        }
    }
    target = out;
}

bool waveTable::point(const slot& A, const slot& B, double tau, double s, double z,
                      double* out) const {
    const int m = interval(z);
    const double cell = std::floor(s / m_ds);
    const long ns = long(cell);
    const long ix = ns >= 0 ? ns / Bs : -((-ns - 1) / Bs) - 1;
    const int iz = (m - 1) / Bz;
    const double* ta = tile(A, ix, iz);
    const double* tb = tile(B, ix, iz);
    if (!ta || !tb) return false;
    // Lagrange weights in s (nodes -1, 0, 1, 2 about the cell) and z.
    const double x = s / m_ds - cell;
    const double ws[4] = {-x * (x - 1.0) * (x - 2.0) / 6.0, (x + 1.0) * (x - 1.0) * (x - 2.0) / 2.0,
                          -(x + 1.0) * x * (x - 2.0) / 2.0, (x + 1.0) * x * (x - 1.0) / 6.0};
    double wz[4];
    for (int a = 0; a < 4; ++a) {
        double p = m_zDen[4 * m + a];
        for (int b = 0; b < 4; ++b)
            if (b != a) p *= z - m_z[m - 1 + b];
        wz[a] = p;
    }
    const int a0 = int(ns - ix * Bs); // node a0 of the tile is node ns - 1
    const int b0 = m - 1 - iz * Bz;
    // The 16 nodes of the stencil: four runs of four z-nodes (24 contiguous values).
    double va[6] = {0, 0, 0, 0, 0, 0}, vb[6] = {0, 0, 0, 0, 0, 0};
    for (int a = 0; a < 4; ++a) {
        const double* pa = ta + ((a0 + a) * Nz + b0) * 6;
        const double* pb = tb + ((a0 + a) * Nz + b0) * 6;
        for (int b = 0; b < 4; ++b) {
            const double w = ws[a] * wz[b];
            for (int q = 0; q < 6; ++q) {
                va[q] += w * pa[6 * b + q];
                vb[q] += w * pb[6 * b + q];
            }
        }
    }
    // Cubic Hermite between the levels: velocity with the acceleration as its
    // derivative, acceleration with the rate of acceleration.
    const double t2 = tau * tau, t3 = t2 * tau;
    const double h00 = 2 * t3 - 3 * t2 + 1, h10 = (t3 - 2 * t2 + tau) * m_dt;
    const double h01 = -2 * t3 + 3 * t2, h11 = (t3 - t2) * m_dt;
    out[0] = h00 * va[0] + h10 * va[2] + h01 * vb[0] + h11 * vb[2];
    out[1] = h00 * va[1] + h10 * va[3] + h01 * vb[1] + h11 * vb[3];
    out[2] = h00 * va[2] + h10 * va[4] + h01 * vb[2] + h11 * vb[4];
    out[3] = h00 * va[3] + h10 * va[5] + h01 * vb[3] + h11 * vb[5];
    return true;
}

void waveTable::prepare(slot& A, slot& B, double s, double z) {
    const int m = interval(z);
    const long ns = long(std::floor(s / m_ds));
    const long ix = ns >= 0 ? ns / Bs : -((-ns - 1) / Bs) - 1;
    growRange(ix);
    build(A, ix, (m - 1) / Bz);
    build(B, ix, (m - 1) / Bz);
}

void waveTable::evaluate(double t, int n, const double* x, const double* y, const double* height,
                         double dirX, double dirY, double level0, double* uh, double* uz,
                         double* ah, double* az) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const long level = long(std::floor(t / m_dt));
    const double tau = t / m_dt - double(level);
    const double deepest = m_z[m_lastInterval + 1];
    long fallbacks = 0;
    // Classifies point i: 0 above the level or decayed (zeros), 1 outside
    // (direct sum), 2 in the grid.
    double s = 0.0, z = 0.0;
    auto kind = [&](int i) {
        s = x[i] * dirX + y[i] * dirY;
        z = height[i] - level0;
        if (height[i] > level0) return 0;
        if (z < deepest) return m_zeroBelow ? 0 : 1;
        return std::fabs(s) < double(maxSTile) * Bs * m_ds ? 2 : 1;
    };
    auto finish = [&](int i, int k, const double* v) {
        if (k == 2) {
            uh[i] = v[0];
            uz[i] = v[1];
            ah[i] = v[2];
            az[i] = v[3];
        } else {
            uh[i] = k == 1 ? nan : 0.0;
            uz[i] = ah[i] = az[i] = 0.0;
            fallbacks += k == 1;
        }
    };
    int i = 0;
    {
        std::shared_lock<std::shared_timed_mutex> lock(m_mutex);
        const slot* A = find(level);
        const slot* B = find(level + 1);
        if (A && B)
            for (; i < n; ++i) {
                double v[4];
                const int k = kind(i);
                if (k == 2 && !point(*A, *B, tau, s, z, v)) break;
                finish(i, k, v);
            }
    }
    if (i < n) {
        std::unique_lock<std::shared_timed_mutex> lock(m_mutex);
        slot& A = acquire(level);
        slot& B = acquire(level + 1);
        for (; i < n; ++i) {
            double v[4];
            const int k = kind(i);
            if (k == 2 && !point(A, B, tau, s, z, v)) {
                prepare(A, B, s, z);
                point(A, B, tau, s, z, v);
            }
            finish(i, k, v);
        }
    }
    m_points += n;
    if (fallbacks) m_fallbacks += fallbacks;
}
