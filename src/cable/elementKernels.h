#pragma once
// Small dense kernels of one element of a cable mesh, with the element sizes
// (n = P + 1 modes, q points) as template parameters so that the loops unroll
// and the outputs of one element are computed side by side in vector
// registers. A size parameter of 0 means "given at run time" (any order).
//
// The matrix operands are stored column by column (At[j R + i] is entry (i, j)
// of the R x C matrix A; the basis's m_vandermondeColumns and m_fwdTransColumns),
// and every output is summed over j in increasing order exactly as
// matrixOp::MV does, so the results are bitwise those of the plain row loops.
// Pointers must not overlap. Nothing here allocates.
//
// With GCC or clang the fixed-size products and the point loops (blocks, blocksOf,
// lanes) work on explicit vectors of four doubles: each lane does the operations
// of one value in the scalar order, so a vector form gives the scalar results
// bit for bit (on x86-64 neither build forms fused multiply-adds). Without vector
// types everything runs one value at a time.
//
// forOrder(n, q, body) calls body(N, Q) with std::integral_constant sizes for
// the common pairs (q = n + 1, orders 1 to 10) and with zeros otherwise.

#include <cstring>
#include <type_traits>

#include "numerics/matrixOp.h"

// The hot loops of the right-hand side are built twice on x86-64: for the
// baseline instruction set and for AVX2 (twice the vector width; no fused
// multiply-add, so both give bitwise the same results). The loader picks the
// AVX2 build on processors that have it. GCC only: clang rejects clones of a
// function that its translation unit calls before defining it.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__) &&         \
    !defined(TARVO_NO_CLONES)
#define TARVO_HOT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TARVO_HOT_CLONES
#endif
// Forced inlining keeps the kernels inside each build of their caller.
#if defined(__GNUC__) || defined(__clang__)
#define TARVO_INLINE __attribute__((always_inline))
#else
#define TARVO_INLINE
#endif

// Fixed-size products in explicit vectors of four doubles (GCC and clang).
#if defined(__GNUC__) || defined(__clang__)
#define TARVO_VECTOR_KERNELS 1
#else
#define TARVO_VECTOR_KERNELS 0
#endif

class elementKernels {
public:
    /// y (R) = A x (C), y_i = A_i0 x_0 + A_i1 x_1 + ... (first term first).
    template <int R, int C>
    TARVO_INLINE static void mv(int rows, int cols, const double* TARVO_RESTRICT At,
                                const double* TARVO_RESTRICT x, double* TARVO_RESTRICT y) {
#if TARVO_VECTOR_KERNELS
        if constexpr (R >= 4 && C > 0) {
            mvFixed<R, C, false>(At, x, y);
            return;
        }
#endif
        const int r = R ? R : rows, c = C ? C : cols;
        const double x0 = x[0];
        for (int i = 0; i < r; ++i)
            y[i] = At[i] * x0;
        for (int j = 1; j < c; ++j) {
            const double xj = x[j];
            const double* Aj = At + j * r;
            for (int i = 0; i < r; ++i)
                y[i] += Aj[i] * xj;
        }
    }

    /// y (R) = A x (C) summed from 0.0: y_i = ((0 + A_i0 x_0) + A_i1 x_1) + ...
    template <int R, int C>
    TARVO_INLINE static void mvFromZero(int rows, int cols, const double* TARVO_RESTRICT At,
                                        const double* TARVO_RESTRICT x, double* TARVO_RESTRICT y) {
#if TARVO_VECTOR_KERNELS
        if constexpr (R >= 4 && C > 0) {
            mvFixed<R, C, true>(At, x, y);
            return;
        }
#endif
        const int r = R ? R : rows, c = C ? C : cols;
        for (int i = 0; i < r; ++i)
            y[i] = 0.0;
        for (int j = 0; j < c; ++j) {
            const double xj = x[j];
            const double* Aj = At + j * r;
            for (int i = 0; i < r; ++i)
                y[i] += Aj[i] * xj;
        }
    }

    /// A value of one point, or of four points side by side (a vector of four doubles).
    struct scalarLane {
        using type = double;
    };
#if TARVO_VECTOR_KERNELS
    using v4d = double __attribute__((vector_size(32)));
    struct vectorLane {
        using type = v4d;
    };
    // Unaligned loads and stores; the vectors go by reference, so that no function
    // signature carries one (its calling convention differs between the two builds).
    TARVO_INLINE static void get(v4d& v, const double* p) {
        std::memcpy(&v, p, sizeof v);
    }
    TARVO_INLINE static void put(double* p, const v4d& v) {
        std::memcpy(p, &v, sizeof v);
    }
#endif
    TARVO_INLINE static void get(double& v, const double* p) {
        v = *p;
    }
    TARVO_INLINE static void put(double* p, const double& v) {
        *p = v;
    }

    /// body(lane, i) for i < N (n at run time) in steps of the lane's width: with a fixed
    /// size of four or more, blocks of four (vectorLane) and then single values
    /// (scalarLane). The body reads and writes values with get and put on
    /// decltype(lane)::type and uses only operations that act on each value alone.
    template <int N, class Body> TARVO_INLINE static void blocks(int n, Body&& body) {
        int i = 0;
#if TARVO_VECTOR_KERNELS
        if constexpr (N >= 4)
            for (; i + 4 <= N; i += 4)
                body(vectorLane(), i);
#endif
        for (; i < (N ? N : n); ++i)
            body(scalarLane(), i);
    }

    /// body(lane, i) for i < n in blocks of four values and then single ones, for point
    /// loops of any length (the rules of blocks).
    template <class Body> TARVO_INLINE static void blocksOf(int n, Body&& body) {
        int i = 0;
#if TARVO_VECTOR_KERNELS
        for (; i + 4 <= n; i += 4)
            body(vectorLane(), i);
#endif
        for (; i < n; ++i)
            body(scalarLane(), i);
    }

    /// op(out_i, a_i, b_i, c_i) for i < N (n at run time): out_i set from the others.
    /// With a fixed size of four or more, op runs on blocks of four values (vectors of
    /// four doubles; scalars stand for all four) and on the single rest, so op must be
    /// written for either: the same operations per value either way.
    template <int N, class Op>
    TARVO_INLINE static void lanes(int n, Op&& op, double* TARVO_RESTRICT out,
                                   const double* TARVO_RESTRICT a, const double* TARVO_RESTRICT b,
                                   const double* TARVO_RESTRICT c) {
        int i = 0;
#if TARVO_VECTOR_KERNELS
        if constexpr (N >= 4) {
            for (; i + 4 <= N; i += 4) {
                v4d x, y, z, r;
                load4(x, a + i);
                load4(y, b + i);
                load4(z, c + i);
                op(r, x, y, z);
                store4(out + i, r);
            }
        }
#endif
        for (; i < (N ? N : n); ++i)
            op(out[i], a[i], b[i], c[i]);
    }
    /// As lanes above with four inputs.
    template <int N, class Op>
    TARVO_INLINE static void lanes(int n, Op&& op, double* TARVO_RESTRICT out,
                                   const double* TARVO_RESTRICT a, const double* TARVO_RESTRICT b,
                                   const double* TARVO_RESTRICT c, const double* TARVO_RESTRICT d) {
        int i = 0;
#if TARVO_VECTOR_KERNELS
        if constexpr (N >= 4) {
            for (; i + 4 <= N; i += 4) {
                v4d x, y, z, w, r;
                load4(x, a + i);
                load4(y, b + i);
                load4(z, c + i);
                load4(w, d + i);
                op(r, x, y, z, w);
                store4(out + i, r);
            }
        }
#endif
        for (; i < (N ? N : n); ++i)
            op(out[i], a[i], b[i], c[i], d[i]);
    }

    /// Sum a_i b_i from 0.0 over N values.
    template <int N> TARVO_INLINE static double dot(int n, const double* a, const double* b) {
        const int m = N ? N : n;
        double r = 0.0;
        for (int i = 0; i < m; ++i)
            r += a[i] * b[i];
        return r;
    }

    /// Sum a_i b_i over N values, starting with the first product (matrixOp::dot).
    template <int N> TARVO_INLINE static double dotFirst(int n, const double* a, const double* b) {
        const int m = N ? N : n;
        double r = a[0] * b[0];
        for (int i = 1; i < m; ++i)
            r += a[i] * b[i];
        return r;
    }

#if TARVO_VECTOR_KERNELS
private:
    using v2d = double __attribute__((vector_size(16)));
    TARVO_INLINE static void load4(v4d& v, const double* p) {
        get(v, p);
    }
    TARVO_INLINE static void store4(double* p, const v4d& v) {
        put(p, v);
    }
    TARVO_INLINE static void load2(v2d& v, const double* p) {
        std::memcpy(&v, p, sizeof v);
    }
    TARVO_INLINE static void store2(double* p, const v2d& v) {
        std::memcpy(p, &v, sizeof v);
    }

    /// mv and mvFromZero of fixed sizes with the outputs in blocks of four: every output
    /// is still its own sum in the same order (no fused multiply-add in either build),
    /// written so that the compiler does not fall back to one output at a time.
    template <int R, int C, bool fromZero>
    TARVO_INLINE static void mvFixed(const double* TARVO_RESTRICT At,
                                     const double* TARVO_RESTRICT x, double* TARVO_RESTRICT y) {
        // Blocks of four rows, then a pair, then a single row.
        constexpr int B = R / 4, P = (R % 4) / 2, T = R % 2;
        v4d acc[B];
        v2d pair[P ? P : 1];
        double rest[T ? T : 1];
        const double x0 = x[0];
        const v4d x0v = {x0, x0, x0, x0};
        const v2d x0p = {x0, x0};
        for (int b = 0; b < B; ++b) {
            v4d a;
            load4(a, At + 4 * b);
            acc[b] = fromZero ? 0.0 + a * x0v : a * x0v;
        }
        for (int p = 0; p < P; ++p) {
            v2d a;
            load2(a, At + 4 * B + 2 * p);
            pair[p] = fromZero ? 0.0 + a * x0p : a * x0p;
        }
        for (int i = 0; i < T; ++i)
            rest[i] = fromZero ? 0.0 + At[R - T + i] * x0 : At[R - T + i] * x0;
        for (int j = 1; j < C; ++j) {
            const double xj = x[j];
            const v4d xv = {xj, xj, xj, xj};
            const v2d xp = {xj, xj};
            const double* Aj = At + j * R;
            for (int b = 0; b < B; ++b) {
                v4d a;
                load4(a, Aj + 4 * b);
                acc[b] += a * xv;
            }
            for (int p = 0; p < P; ++p) {
                v2d a;
                load2(a, Aj + 4 * B + 2 * p);
                pair[p] += a * xp;
            }
            for (int i = 0; i < T; ++i)
                rest[i] += Aj[R - T + i] * xj;
        }
        for (int b = 0; b < B; ++b)
            store4(y + 4 * b, acc[b]);
        for (int p = 0; p < P; ++p)
            store2(y + 4 * B + 2 * p, pair[p]);
        for (int i = 0; i < T; ++i)
            y[R - T + i] = rest[i];
    }

public:
#endif

    /// body(D) with D a std::integral_constant of the dimension d (1, 2 or 3).
    template <class Body> TARVO_INLINE static void forDimension(int d, Body&& body) {
        if (d == 3)
            body(std::integral_constant<int, 3>());
        else if (d == 2)
            body(std::integral_constant<int, 2>());
        else
            body(std::integral_constant<int, 1>());
    }

    template <class Body> TARVO_INLINE static void forOrder(int n, int q, Body&& body) {
        if (q == n + 1) {
            switch (n) {
            case 2:
                return body(std::integral_constant<int, 2>(), std::integral_constant<int, 3>());
            case 3:
                return body(std::integral_constant<int, 3>(), std::integral_constant<int, 4>());
            case 4:
                return body(std::integral_constant<int, 4>(), std::integral_constant<int, 5>());
            case 5:
                return body(std::integral_constant<int, 5>(), std::integral_constant<int, 6>());
            case 6:
                return body(std::integral_constant<int, 6>(), std::integral_constant<int, 7>());
            case 7:
                return body(std::integral_constant<int, 7>(), std::integral_constant<int, 8>());
            case 8:
                return body(std::integral_constant<int, 8>(), std::integral_constant<int, 9>());
            case 9:
                return body(std::integral_constant<int, 9>(), std::integral_constant<int, 10>());
            case 10:
                return body(std::integral_constant<int, 10>(), std::integral_constant<int, 11>());
            case 11:
                return body(std::integral_constant<int, 11>(), std::integral_constant<int, 12>());
            default:
                break;
            }
        }
        body(std::integral_constant<int, 0>(), std::integral_constant<int, 0>());
    }
};
