// Element operators: the reference matrices of orders 0 and 1, the identities
// that tie the operators together for every order the library holds, the
// antiderivative, the order projections, and the convergence of the weak DG
// derivative that the cable equations are built on.
#include "numerics/basis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "numerics/matrixOp.h"
#include "testUtils.h"

namespace {

// A size mismatch ends this helper but not the calling test, because ASSERT_EQ returns from the
// function it stands in. A tolerance of 0 demands exact values, which callers use for entries that
// must come out without rounding.
void expectMatrixNear(const std::vector<double>& actual, const std::vector<double>& expected,
                      double tol, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tol) << what << " entry " << i;
}

// R (m x k) = A (m x n) B (n x k).
std::vector<double> mul(int m, int n, int k, const std::vector<double>& A,
                        const std::vector<double>& B) {
    std::vector<double> R(m * k, 0.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < k; ++j)
            for (int l = 0; l < n; ++l)
                R[i * k + j] += A[i * n + l] * B[l * k + j];
    return R;
}

std::vector<double> identity(int n) {
    std::vector<double> I(n * n, 0.0);
    for (int i = 0; i < n; ++i)
        I[i * n + i] = 1.0;
    return I;
}

} // namespace

// With p = 0 there is one mode, the constant 1, sampled at the two end points, so the operators
// shrink to single numbers or pairs.
TEST(basis, orderZeroOperators) {
    const basis b(0, 2, 1);
    EXPECT_EQ(b.m_pType, 0);
    expectMatrixNear(b.m_qPoints, {-1, 1}, 0, "points");
    expectMatrixNear(b.m_qWeights, {1, 1}, 1e-15, "weights");
    expectMatrixNear(b.m_vandermonde, {1, 1}, 0, "V");
    expectMatrixNear(b.m_mass, {2}, 0, "M");
    expectMatrixNear(b.m_invMass, {0.5}, 0, "Minv");
    expectMatrixNear(b.m_weakDerivative, {0}, 0, "D");
    expectMatrixNear(b.m_integrator, {0}, 0, "integrator");
    // F is Minv V^T diag(w) = 0.5 * 1 * 1 for both points, so the single mode is the mean of the
    // two nodal values.
    expectMatrixNear(b.m_fwdTrans, {0.5, 0.5}, 1e-15, "F");
    // A constant passes unchanged to both children, and merging averages them: 0.5 * 1 + 0.5 * 1
    // gives the parent back.
    expectMatrixNear(b.m_split, {1, 1}, 1e-15, "split");
    expectMatrixNear(b.m_merge, {0.5, 0.5}, 1e-15, "merge");
    expectMatrixNear(b.m_filter, {1}, 0, "filter");
    expectMatrixNear(b.m_flux, {-1, 1}, 0, "flux");
    expectMatrixNear(b.m_endValues, {1, 1}, 0, "end values");
}

TEST(basis, orderOneLegendreOperators) {
    const basis b(1, 3, 0);
    // Rows are the points -1, 0, 1 and columns the modes 1 and x, so the storage is row-major with
    // q rows.
    expectMatrixNear(b.m_vandermonde, {1, -1, 1, 0, 1, 1}, 0, "V");
    expectMatrixNear(b.m_mass, {2, 0, 0, 2.0 / 3}, 0, "M");
    expectMatrixNear(b.m_invMass, {0.5, 0, 0, 1.5}, 0, "Minv");
    // Entry (k, i) is the integral of phi_k phi_i'. The one nonzero entry is (0, 1): 1 times the
    // derivative of x, integrated over [-1, 1], is 2.
    expectMatrixNear(b.m_weakDerivative, {0, 2, 0, 0}, 1e-15, "D");
    expectMatrixNear(b.m_wdmFlux, {0, 0, -2, 0}, 1e-15, "wdmFlux");
    // The antiderivative of mode 0 is x, hence the 1 in row 1, column 0. The antiderivative of x
    // has degree 2, which order 1 cannot hold, so column 1 is zero.
    expectMatrixNear(b.m_integrator, {0, 0, 1, 0}, 1e-15, "integrator");
    // The first two rows give the left child. There x = (xi - 1) / 2 = -0.5 + 0.5 xi, which is
    // column 1 of those rows; the right child has +0.5 as its constant part.
    expectMatrixNear(b.m_split, {1, -0.5, 0, 0.5, 1, 0.5, 0, 0.5}, 1e-15, "split");
    // W is V^T with its columns scaled by the weights 1/3, 4/3, 1/3. F on the next check is Minv
    // W, for example 1.5 * 1/3 = 0.5 in the last entry.
    expectMatrixNear(b.m_weightedVandermondeT, {1.0 / 3, 4.0 / 3, 1.0 / 3, -1.0 / 3, 0, 1.0 / 3},
                     1e-15, "W");
    expectMatrixNear(b.m_fwdTrans, {1.0 / 6, 2.0 / 3, 1.0 / 6, -0.5, 0, 0.5}, 1e-15, "F");
    // m_flux is (p+1) x 2: column 0 = -phi(-1), column 1 = +phi(+1).
    expectMatrixNear(b.m_flux, {-1, 1, 1, 1}, 0, "flux");
    // The first row holds the mode values at -1 and the second those at +1; m_upValues and
    // m_downValues are these two rows on their own.
    expectMatrixNear(b.m_endValues, {1, -1, 1, 1}, 0, "end values");
    expectMatrixNear(b.m_upValues, {1, -1}, 0, "up");
    expectMatrixNear(b.m_downValues, {1, 1}, 0, "down");
    expectMatrixNear(b.m_filter, {1, 1}, 0, "filter");
}

TEST(basis, orderOneBoundaryInteriorModes) {
    const basis b(1, 3, 1);
    EXPECT_EQ(b.m_pType, 1);
    // The modes are now (1 - x) / 2 and (1 + x) / 2. Each is 1 at one end and 0 at the other, so
    // an end value reads a single mode.
    expectMatrixNear(b.m_vandermonde, {1, 0, 0.5, 0.5, 0, 1}, 1e-15, "V");
    expectMatrixNear(b.m_upValues, {1, 0}, 0, "up");
    expectMatrixNear(b.m_downValues, {0, 1}, 0, "down");
    // Exact mass matrix of the hat functions: [[2/3, 1/3], [1/3, 2/3]].
    expectMatrixNear(b.m_mass, {2.0 / 3, 1.0 / 3, 1.0 / 3, 2.0 / 3}, 1e-15, "M");
    // The determinant of M is 4/9 - 1/9 = 1/3, so the inverse is 3 * [[2/3, -1/3], [-1/3, 2/3]]. M
    // is not diagonal in this family, so inverting it takes more than reciprocals of the diagonal.
    expectMatrixNear(b.m_invMass, {2, -1, -1, 2}, 1e-14, "Minv");
}

TEST(basis, filterDampsOnlyTheTopMode) {
    const basis b4(4, 6, 0);
    // exp(-36) is about 2.3e-16, close to double rounding. The tolerance of 1e-30 is what tells it
    // from zero; a usual 1e-15 would accept an undamped-to-zero or missing factor alike.
    expectMatrixNear(b4.m_filter, {1, 1, 1, 1, std::exp(-36.0)}, 1e-30, "p=4");
    basis b(4, 6, 0);
    b.setFilterM(1.0, 2.0, 2);
    // The expected factors are exp(-((k - 2) / 2)^2) for the modes above 2: k = 3 gives exp(-0.25)
    // and k = 4 gives exp(-1). Modes 0 to 2 keep the factor 1.
    expectMatrixNear(b.m_filter, {1, 1, 1, std::exp(-0.25), std::exp(-1.0)}, 1e-15, "custom");
    std::vector<double> modes = {1, 2, 3, 4, 5};
    b4.filterM(modes.data());
    expectMatrixNear(modes, {1, 2, 3, 4, 5 * std::exp(-36.0)}, 1e-30, "filtered");
}

namespace {

struct familyCase {
    int p;
    int pType;
};

class basisIdentities : public ::testing::TestWithParam<familyCase> {};

// Thirteen orders in two mode families make 26 cases, p = 0 included, where loops over higher
// modes are empty.
std::vector<familyCase> allOrders() {
    std::vector<familyCase> cases;
    for (int pType : {0, 1})
        for (int p = 0; p <= 12; ++p)
            cases.push_back({p, pType});
    return cases;
}

} // namespace

TEST_P(basisIdentities, transformsSplitMergeAndWeakForm) {
    const familyCase c = GetParam();
    // A Gauss-Lobatto rule with q = p + 2 points is exact to degree 2q - 3 = 2p + 1. That covers
    // products of two modes, of degree 2p, so the identities below hold to rounding and not just
    // approximately.
    const basis b(c.p, c.p + 2, c.pType);
    const int P1 = c.p + 1, q = b.m_q;
    const double tol = 1e-12;

    // Modes to nodal values and back must lose nothing. The product in the other order, V F, is q
    // x q with rank p + 1 and so cannot be the identity.
    expectMatrixNear(mul(P1, q, P1, b.m_fwdTrans, b.m_vandermonde), identity(P1), tol, "F V");
    expectMatrixNear(mul(P1, 2 * P1, P1, b.m_merge, b.m_split), identity(P1), tol, "merge split");

    // Integration by parts: D + u u^T - d d^T = -D^T.
    for (int i = 0; i < P1; ++i)
        for (int k = 0; k < P1; ++k)
            EXPECT_NEAR(b.m_wdmFlux[i * P1 + k] + b.m_weakDerivative[k * P1 + i], 0.0, tol)
                << i << "," << k;

    // Split gives the child modes of the same polynomial: child values at the child's
    // points equal the parent's values at the mapped points.
    std::vector<double> parent(P1);
    // The cosines give fixed, nonzero modes without a pattern, so an error in one column of the
    // split matrix is not hidden by a zero or by symmetry.
    for (int k = 0; k < P1; ++k)
        parent[k] = std::cos(1.0 + k);
    std::vector<double> children(2 * P1), childValues(q), expected(q);
    b.split(children.data(), parent.data());
    for (int side = 0; side < 2; ++side) {
        std::vector<double> mapped(q);
        // The left child covers [-1, 0] of the parent and the right one [0, 1]: xi = 1 maps to 0
        // on the left side and to 1 on the right.
        for (int j = 0; j < q; ++j)
            mapped[j] = (b.m_qPoints[j] + (side ? 1.0 : -1.0)) / 2.0;
        // The stored Vandermonde matrix holds the modes at the element's own points, so the parent
        // needs a new one at the mapped points.
        const std::vector<double> V = b.getVandermonde(b.m_pType, mapped);
        matrixOp::MV(q, P1, V.data(), parent.data(), expected.data());
        // The children lie one after the other in the buffer, P1 modes each, with the left child
        // first.
        b.bwdTrans(childValues.data(), children.data() + side * P1, 1);
        expectMatrixNear(childValues, expected, tol, side ? "right child" : "left child");
    }
}

INSTANTIATE_TEST_SUITE_P(orders, basisIdentities, ::testing::ValuesIn(allOrders()),
                         [](const ::testing::TestParamInfo<familyCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so family and order both go in, as in
                             // "type0p4".
                             return "type" + std::to_string(info.param.pType) + "p" +
                                    std::to_string(info.param.p);
                         });

TEST(basis, integratorGivesAntiderivatives) {
    // u = 1 + x - 3x^2 + 0.5x^3, U = x + x^2/2 - x^3 + x^4/8; v(x) - v(-1) = U(x) - U(-1).
    auto u = [](double x) { return 1 + x - 3 * x * x + 0.5 * x * x * x; };
    auto U = [](double x) { return x + x * x / 2 - x * x * x + x * x * x * x / 8; };
    for (int pType : {0, 1}) {
        // u has degree 3, so its antiderivative has degree 4 and just fits order 4. A u of degree
        // 4 would lose its top term and the comparison would fail.
        const basis b(4, 6, pType);
        std::vector<double> nodal(b.m_q), modes(5), anti(5), values(b.m_q);
        for (int j = 0; j < b.m_q; ++j)
            nodal[j] = u(b.m_qPoints[j]);
        b.fwdTrans(modes.data(), nodal.data(), 1);
        matrixOp::MV(5, 5, b.m_integrator.data(), modes.data(), anti.data());
        b.bwdTrans(values.data(), anti.data(), 1);
        // Point 0 is x = -1. Subtracting values[0] removes the integration constant, which the
        // operator is free to choose.
        for (int j = 0; j < b.m_q; ++j)
            EXPECT_NEAR(values[j] - values[0], U(b.m_qPoints[j]) - U(-1.0), 1e-13)
                << "type " << pType << " point " << j;
        // In the Legendre family the constant is fixed by a zero mode 0, which means an
        // antiderivative of zero mean.
        if (pType == 0) {
            EXPECT_NEAR(anti[0], 0.0, 1e-14);
        }
    }
}

TEST(basis, evaluationsAndProjections) {
    const basis b(3, 5, 0);
    const std::vector<double> modes = {1, 2, 3, 4, -1, 0.5, 0, 2};
    // Legendre modes are (-1)^k at xi = -1 and 1 at xi = +1, so the upper end value is the
    // alternating sum, -2, and the lower one the plain sum.
    EXPECT_DOUBLE_EQ(b.bwdTransUp(modes.data()), 1 - 2 + 3 - 4);
    EXPECT_DOUBLE_EQ(b.bwdTransDown(modes.data()), 10);

    // Two elements in consecutive blocks round-trip through nodal values.
    std::vector<double> nodal(10), back(8);
    b.bwdTrans(nodal.data(), modes.data(), 2);
    b.fwdTrans(back.data(), nodal.data(), 2);
    expectMatrixNear(back, modes, 1e-14, "round trip");
    EXPECT_NEAR(nodal[5], -1 - 0.5 + 0 - 2, 1e-14); // second element at xi = -1

    std::vector<double> lower(5);
    // The result still has a value at all five points; it must equal the full evaluation of modes
    // whose last entry is set to zero.
    b.bwdTransPminus1(lower.data(), modes.data());
    std::vector<double> truncated = {1, 2, 3, 0}, expected(5);
    b.bwdTrans(expected.data(), truncated.data(), 1);
    expectMatrixNear(lower, expected, 1e-14, "top mode left out");

    std::vector<double> m = modes;
    b.projectToOrder1(m.data());
    expectMatrixNear({m.begin(), m.begin() + 4}, {1, 2, 0, 0}, 0, "order 1");
    m = modes;
    // floor(1 + 0.7) = 1, so mode 0 alone survives: a fractional order is cut down, not rounded to
    // the nearest.
    b.projectToOrder(m.data(), 0.7);
    expectMatrixNear({m.begin(), m.begin() + 4}, {1, 0, 0, 0}, 0, "order 0.7");
    m = modes;
    b.projectToOrder(m.data(), 2.0);
    expectMatrixNear({m.begin(), m.begin() + 4}, {1, 2, 3, 0}, 0, "order 2");
    // 1 + order above p: the modes from floor(1 + order) on are still zeroed.
    m = modes;
    b.projectToOrder(m.data(), 2.5);
    expectMatrixNear({m.begin(), m.begin() + 4}, {1, 2, 3, 0}, 0, "order 2.5");
    m = modes;
    b.projectToOrder(m.data(), 3.0);
    expectMatrixNear({m.begin(), m.begin() + 4}, {1, 2, 3, 4}, 0, "order 3 = p");
    m = modes;
    b.projectToOrder(m.data(), -7.0);
    expectMatrixNear({m.begin(), m.begin() + 4}, {0, 0, 0, 0}, 0, "negative order");

    std::vector<double> wide(6, 9.0);
    // This overload writes to a second buffer. The preset 9s show what it touches: going up, the
    // two extra modes are set to zero; going down to order 1, two entries are written and the rest
    // stay 9.
    b.projectToOrder(5, wide.data(), modes.data());
    expectMatrixNear(wide, {1, 2, 3, 4, 0, 0}, 0, "to order 5");
    std::vector<double> narrow(4, 9.0);
    b.projectToOrder(1, narrow.data(), modes.data());
    expectMatrixNear(narrow, {1, 2, 9, 9}, 0, "to order 1");
}

TEST(basis, quadratureOperations) {
    const basis b(3, 5, 0);
    std::vector<double> ones(5, 1.0), f(5);
    // The integral of 1 over [-1, 1] is 2. The function therefore returns the squared norm; with a
    // square root it would be about 1.414.
    EXPECT_NEAR(b.l2norm(ones.data()), 2.0, 1e-14);
    for (int j = 0; j < 5; ++j)
        f[j] = b.m_qPoints[j] * b.m_qPoints[j];
    EXPECT_NEAR(b.integrateNodal(f.data(), 0.5), 1.0 / 3, 1e-14);
    // Integrals of x^2 P_k times 2: P_0 -> 4/3, P_2 -> 8/15.
    std::vector<double> integrals(4);
    // The results are integrals against the modes, not modal coefficients: no inverse mass matrix
    // is applied. For P_2 the integral is 4/15, doubled to 8/15, while the coefficient of x^2 is
    // 2/3.
    b.integrateNodalToModal(integrals.data(), f.data(), 2.0);
    expectMatrixNear(integrals, {4.0 / 3, 0, 8.0 / 15, 0}, 1e-14, "integrals");
}

TEST(basis, printsItsSevenMatrices) {
    const basis b(1, 3, 0);
    tarvoTest::coutCapture console;
    b.printBasisValues();
    const std::string out = console.str();
    size_t at = 0;
    for (const char* title :
         {"Van der Monde matrix (q rows, p+1 cols)", "mass matrix (p+1 rows, p+1 cols)",
          "inverse mass matrix(p+1 rows, p+1 cols)", "weak derivative matrix (p+1 rows, p+1 cols)",
          "weighted Van der monde^T, integrator matrix (p+1 rows, q cols)",
          "split matrix (2*(p+1) rows, p+1 cols)", "merge matrix (p+1 rows, 2*(p+1) cols)"}) {
        // The search resumes after the previous match, so the titles must appear in this order as
        // well as be present.
        const size_t found = out.find(std::string("----- ") + title + " -----", at);
        ASSERT_NE(found, std::string::npos) << title;
        at = found + 1;
    }
}

TEST(basis, unknownModeFamilyIsFatal) {
    TARVO_EXPECT_FATAL(basis(2, 4, 2), "mode family 2");
}

namespace {

// L2 error of the DG derivative of f on [0, 2] with nel elements of order p:
// du/ds = (2/h) M^-1 [wdmFlux u - fL phi(-1) + fR phi(+1)], central interface
// values, exact values at both ends.
double weakDerivativeError(const basis& b, const std::vector<double>& operatorMatrix, int nel,
                           const std::function<double(double)>& f,
                           const std::function<double(double)>& df) {
    const int P1 = b.m_p + 1, q = b.m_q;
    const double length = 2.0, h = length / nel;
    // The modes of all elements are computed first, because the interface values in the second
    // loop read both neighbours.
    std::vector<double> modes(nel * P1), nodal(q);
    for (int e = 0; e < nel; ++e) {
        for (int j = 0; j < q; ++j)
            nodal[j] = f(h * e + h * (b.m_qPoints[j] + 1) / 2);
        b.fwdTrans(modes.data() + e * P1, nodal.data(), 1);
    }
    double error = 0.0;
    std::vector<double> w(P1), du(P1), values(q);
    for (int e = 0; e < nel; ++e) {
        const double* u = modes.data() + e * P1;
        // u - P1 holds the modes of the left neighbour. The test on e comes first, as element 0
        // has none and the pointer would leave the buffer; the last element is treated alike.
        const double fL = e == 0 ? f(0.0) : 0.5 * (b.bwdTransDown(u - P1) + b.bwdTransUp(u));
        const double fR =
            e == nel - 1 ? f(length) : 0.5 * (b.bwdTransDown(u) + b.bwdTransUp(u + P1));
        // The volume matrix is a parameter so that the weak and strong forms can be run with
        // identical interface terms.
        matrixOp::MV(P1, P1, operatorMatrix.data(), u, w.data());
        for (int k = 0; k < P1; ++k)
            w[k] += -fL * b.m_upValues[k] + fR * b.m_downValues[k];
        // The factor 2/h is dxi/ds, which turns the derivative on [-1, 1] into one along an
        // element of length h.
        matrixOp::MV(P1, P1, 2.0 / h, b.m_invMass.data(), w.data(), du.data());
        b.bwdTrans(values.data(), du.data(), 1);
        for (int j = 0; j < q; ++j) {
            const double d = values[j] - df(h * e + h * (b.m_qPoints[j] + 1) / 2);
            // h/2 is the length factor of the element's integral, so the sum approximates the
            // squared error over the whole of [0, 2].
            error += b.m_qWeights[j] * h / 2 * d * d;
        }
    }
    return std::sqrt(error);
}

} // namespace

namespace {

struct convergenceCase {
    int p;
    double order;
};

class basisWeakDerivative : public ::testing::TestWithParam<convergenceCase> {};

} // namespace

// With central interface values the leading trace errors of the two neighbours
// cancel for even p, giving order p+1 (p = 4 is the cable's order); for odd p
// they add up and the order is p. The strong-form matrix with the same fluxes
// counts the end terms twice and does not converge at all.
TEST_P(basisWeakDerivative, convergesWithWdmFluxAndNotWithStrongForm) {
    const convergenceCase c = GetParam();
    // The function is smooth but no polynomial, so the error never drops to rounding by exact
    // representation and a rate can be measured.
    auto f = [](double s) { return std::sin(2 * s) + 0.5 * std::exp(s); };
    auto df = [](double s) { return 2 * std::cos(2 * s) + 0.5 * std::exp(s); };
    const basis b(c.p, c.p + 2, 0);
    double previous = weakDerivativeError(b, b.m_wdmFlux, 8, f, df);
    // Doubling the number of elements halves h, so log2 of the error ratio is the observed order:
    // a fall by a factor 32 reads as 5.
    for (int nel : {16, 32}) {
        const double e = weakDerivativeError(b, b.m_wdmFlux, nel, f, df);
        EXPECT_GT(std::log2(previous / e), c.order - 0.25) << "nel=" << nel;
        EXPECT_LT(std::log2(previous / e), c.order + 0.25) << "nel=" << nel;
        previous = e;
    }
    // The strong matrix already contains the element's own end terms, so adding full interface
    // values leaves a term of the size of the solution times 2/h. It grows under refinement, hence
    // the finer error must be the larger one.
    const double strongCoarse = weakDerivativeError(b, b.m_weakDerivative, 8, f, df);
    const double strongFine = weakDerivativeError(b, b.m_weakDerivative, 16, f, df);
    EXPECT_GT(strongFine, strongCoarse);
}

INSTANTIATE_TEST_SUITE_P(orders, basisWeakDerivative,
                         ::testing::Values(convergenceCase{2, 3}, convergenceCase{3, 3},
                                           convergenceCase{4, 5}),
                         [](const ::testing::TestParamInfo<convergenceCase>& info) {
                             return "p" + std::to_string(info.param.p);
                         });
