/*
 * Checks the matrix routines (rotation, three-point affine, least-squares similarity, four-point
 * perspective and the two inversions) and the LU solver beneath the public headers. Most suites
 * first pin small cases worked out by hand, then draw seeded random inputs, compare with OpenCV
 * and push points back through the result. Matrices are flat row-major arrays: six floats for an
 * affine, nine for a perspective with its last entry scaled to 1. Inputs that have no solution get
 * tests of their own, because the routines report them differently: non-finite entries, zeros or a
 * return code.
 */
#include <tesselo/transform.h>

#include "../src/lu_solver.h"
#include "support/test_image.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using tesselo_test::random_floats;
using Affine = std::array<float, 6>;
using Perspective = std::array<float, 9>;

// Agreement with a double-precision reference, relative to the entry's magnitude when it exceeds 1.
void expect_close(const float* got, const cv::Mat& want, int count, double tolerance = 1e-4) {
    // Flattening to one row lets a single index walk the entries in row-major order, matching
    // `got`. The matrix must be continuous and hold doubles, since at<double> does not convert.
    const cv::Mat flat = want.reshape(1, 1);
    for (int i = 0; i < count; ++i) {
        const double w = flat.at<double>(i);
        // The allowance grows with the entry: with the default tolerance an entry of 500 may be
        // off by 0.05, while one of 0.3 is held to 0.0001.
        EXPECT_NEAR(got[i], w, tolerance * std::max(1.0, std::abs(w))) << "entry " << i;
    }
}

std::array<float, 2> apply_affine(const float* m, float x, float y) {
    return {m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]};
}

// Dividing by w makes this a projective map. Nothing guards against w = 0, so callers must pass
// points that stay off the matrix's vanishing line.
std::array<double, 2> apply_perspective(const float* m, double x, double y) {
    const double w = m[6] * x + m[7] * y + m[8];
    return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
}

// ---------------------------------------------------------------------------------------------------------
// get_rotation_matrix

TEST(RotationMatrix, FixedCases) {
    struct Case {
        float angle, scale, cx, cy;
        Affine want;
    };
    // The centre is a fixed point, so without a turn the translation is (1 - scale) * centre.
    // Scale 1 gives 0 for whatever centre, and scale 2 about 10 gives -10. These values are exact
    // in float, which is why the comparison below has no tolerance.
    const Case cases[] = {
        {0, 1, 0, 0, {1, 0, 0, 0, 1, 0}},
        {0, 1, 37.5f, -12, {1, 0, 0, 0, 1, 0}},
        {0, 1, 1000, 2000, {1, 0, 0, 0, 1, 0}},
        {0, 2, 10, 10, {2, 0, -10, 0, 2, -10}},
    };
    for (const Case& c : cases) {
        Affine m{};
        TESSELO::get_rotation_matrix(c.angle, c.scale, c.cx, c.cy, m.data());
        EXPECT_EQ(m, c.want) << c.angle << " " << c.scale << " " << c.cx << " " << c.cy;
    }
}

TEST(RotationMatrix, QuarterTurnKeepsTheSinglePrecisionCosine) {
    Affine m{};
    TESSELO::get_rotation_matrix(90, 1, 0, 0, m.data());
    // The sine of the rounded angle is exactly 1 in single precision, while the cosine is a tiny
    // negative number, about -4.4e-8. The checks below pin that residue, so a routine that snaps
    // it to 0 or computes the cosine in double from an exact quarter turn would fail.
    EXPECT_EQ(m[1], 1.0f);
    EXPECT_EQ(m[3], -1.0f);
    // 90 degrees in single precision is 1.5707964, a little past pi / 2.
    EXPECT_EQ(m[0], std::cos(1.5707964f));
    EXPECT_EQ(m[4], m[0]);
    EXPECT_LT(m[0], 0.0f);
    EXPECT_GT(m[0], -1e-7f);
}

TEST(RotationMatrix, MatchesOpenCVAndTurnsCounterClockwise) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> angle(-360, 360), scale(0.1f, 4), centre(-500, 1500);
    for (int i = 0; i < 200; ++i) {
        const float a = angle(rng), s = scale(rng), cx = centre(rng), cy = centre(rng);
        Affine m{};
        TESSELO::get_rotation_matrix(a, s, cx, cy, m.data());
        expect_close(m.data(), cv::getRotationMatrix2D(cv::Point2f(cx, cy), a, s), 6);
        // Mapping the centre must give the centre back whatever the angle and scale. This tests
        // the translation column separately from the comparison with OpenCV.
        const auto c = apply_affine(m.data(), cx, cy);
        EXPECT_NEAR(c[0], cx, 1e-3f * std::max(1.0f, std::abs(cx)));
        EXPECT_NEAR(c[1], cy, 1e-3f * std::max(1.0f, std::abs(cy)));
    }
    // A point right of the centre moves up the screen (smaller y) under a small positive angle.
    Affine m{};
    // With the angle at 10 degrees the point (60, 50) lies 10 right of the centre, so its new y is
    // 50 - 10 * sin(10°), about 48.3.
    TESSELO::get_rotation_matrix(10, 1, 50, 50, m.data());
    EXPECT_LT(apply_affine(m.data(), 60, 50)[1], 50.0f);
}

// ---------------------------------------------------------------------------------------------------------
// get_affine_transform, three integer pairs

TEST(AffineFromThreePoints, MatchesOpenCVAndReproducesTheTargets) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> coord(-200, 800);
    int tested = 0;
    // The loop counts accepted triangles rather than attempts, so skipped ones do not thin out the
    // test.
    while (tested < 300) {
        TESSELO::Point from[3], to[3];
        for (int i = 0; i < 3; ++i) {
            from[i] = {coord(rng), coord(rng)};
            to[i] = {coord(rng), coord(rng)};
        }
        // This is twice the signed area of the source triangle, which is also the determinant the
        // solution divides by. The cut-off of 20000 below therefore means an area of 10000 square
        // pixels.
        const long long area = static_cast<long long>(from[1].x - from[0].x) * (from[2].y - from[0].y) -
                               static_cast<long long>(from[2].x - from[0].x) * (from[1].y - from[0].y);
        if (std::llabs(area) < 20000) {
            continue; // near-degenerate triangles amplify single-precision rounding beyond the tolerance
        }
        ++tested;
        Affine m{};
        TESSELO::get_affine_transform(from, to, m.data());
        cv::Point2f cf[3], ct[3];
        for (int i = 0; i < 3; ++i) {
            cf[i] = cv::Point2f(static_cast<float>(from[i].x), static_cast<float>(from[i].y));
            ct[i] = cv::Point2f(static_cast<float>(to[i].x), static_cast<float>(to[i].y));
        }
        expect_close(m.data(), cv::getAffineTransform(cf, ct), 6);
        // Besides agreeing with OpenCV, the matrix must send the source points to their targets,
        // since three pairs fix an affine map exactly.
        for (int i = 0; i < 3; ++i) {
            const auto p = apply_affine(m.data(), cf[i].x, cf[i].y);
            EXPECT_NEAR(p[0], ct[i].x, 0.05f);
            EXPECT_NEAR(p[1], ct[i].y, 0.05f);
        }
    }
}

// The source points lie on y = x, so the determinant is 0 and no affine map is defined. The
// routine has no return code, and non-finite numbers are the sign a caller can test for. One such
// entry in the first row is enough here.
TEST(AffineFromThreePoints, CollinearPointsGiveNonFiniteEntries) {
    const TESSELO::Point from[3] = {{0, 0}, {1, 1}, {2, 2}};
    const TESSELO::Point to[3] = {{0, 0}, {5, 1}, {2, 7}};
    Affine m{};
    TESSELO::get_affine_transform(from, to, m.data());
    EXPECT_FALSE(std::isfinite(m[0]) && std::isfinite(m[1]) && std::isfinite(m[2]));
}

// ---------------------------------------------------------------------------------------------------------
// get_affine_transform, n float pairs (least-squares similarity)

// Double-precision least squares of to = [a -b; b a] from + t over all pairs, through OpenCV's SVD solver.
cv::Mat similarity_reference(const std::vector<float>& from, const std::vector<float>& to) {
    const int n = static_cast<int>(from.size() / 2);
    cv::Mat a(2 * n, 4, CV_64F), b(2 * n, 1, CV_64F);
    for (int i = 0; i < n; ++i) {
        const double x = from[2 * i], y = from[2 * i + 1];
        // Each pair gives two equations in the unknowns (a, b, tx, ty): x' = a*x - b*y + tx and y'
        // = b*x + a*y + ty. The columns follow that order, and so does the solution vector p.
        const double rows[2][4] = {{x, -y, 1, 0}, {y, x, 0, 1}};
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 4; ++c) {
                a.at<double>(2 * i + r, c) = rows[r][c];
            }
        }
        b.at<double>(2 * i) = to[2 * i];
        b.at<double>(2 * i + 1) = to[2 * i + 1];
    }
    cv::Mat p;
    // With more than two pairs the system has more rows than unknowns, so it needs a method that
    // solves in the least-squares sense; SVD does, plain LU does not.
    cv::solve(a, b, p, cv::DECOMP_SVD);
    const double ea = p.at<double>(0), eb = p.at<double>(1);
    return (cv::Mat_<double>(2, 3) << ea, -eb, p.at<double>(2), eb, ea, p.at<double>(3));
}

TEST(SimilarityFromPoints, FixedCases) {
    struct Case {
        std::string name;
        std::vector<float> from, to;
        Affine want;
    };
    const std::vector<float> square = {0, 0, 4, 0, 4, 4, 0, 4};
    // Two pairs give four equations for the four unknowns, which makes them the smallest input
    // with a unique answer. The last case adds (10, -5) to each point: (1, 2) goes to (11, -3).
    const Case cases[] = {
        {"identity", square, square, {1, 0, 0, 0, 1, 0}},
        {"twice about the origin", square, {0, 0, 8, 0, 8, 8, 0, 8}, {2, 0, 0, 0, 2, 0}},
        {"two points, scale two", {0, 0, 10, 0}, {0, 0, 20, 0}, {2, 0, 0, 0, 2, 0}},
        {"shift", {1, 2, 3, 5, 7, 1}, {11, -3, 13, 0, 17, -4}, {1, 0, 10, 0, 1, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Affine m{};
        TESSELO::get_affine_transform(c.from.data(), c.to.data(), static_cast<int32_t>(c.from.size() / 2),
                                      m.data());
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(m[i], c.want[i], 1e-5f) << "entry " << i;
        }
    }
}

TEST(SimilarityFromPoints, ShearIsFittedBySimilarityNotAffine) {
    // The shear x' = x + y fits these three points exactly; the result must be the best similarity.
    const std::vector<float> from = {0, 0, 10, 0, 0, 10};
    const std::vector<float> to = {0, 0, 10, 0, 10, 10};
    // By hand the best fit has a = 0.75 and b = -0.5 with both translations 2.5, so m[1] = -b =
    // 0.5. That is 0.5 away from the shear's 1 and clears the 0.3 margin below.
    Affine m{};
    TESSELO::get_affine_transform(from.data(), to.data(), 3, m.data());
    // Exact equality holds because a similarity has one a and one b; each must appear twice
    // without being computed or rounded separately.
    EXPECT_EQ(m[0], m[4]);
    EXPECT_EQ(m[1], -m[3]);
    EXPECT_GT(std::abs(m[1] - 1.0f), 0.3f); // not the shear's m1 = 1
    expect_close(m.data(), similarity_reference(from, to), 6);
}

TEST(SimilarityFromPoints, MatchesDoubleLeastSquaresOnNoisyLandmarks) {
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0, 1.5f);
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f), scale(0.3f, 3), shift(-200, 200);
    for (int trial = 0; trial < 100; ++trial) {
        // The number of pairs runs from 2 to 8, covering both the exactly determined case and
        // overdetermined ones.
        const int n = 2 + trial % 7;
        const std::vector<float> from = random_floats(2 * n, 100 + trial, 0, 400);
        const float th = angle(rng), s = scale(rng), tx = shift(rng), ty = shift(rng);
        std::vector<float> to(2 * n);
        for (int i = 0; i < n; ++i) {
            const float x = from[2 * i], y = from[2 * i + 1];
            // The noise means no similarity fits the points exactly, so from three pairs on the
            // test checks the minimiser itself and not just an exact solution.
            to[2 * i] = s * (std::cos(th) * x - std::sin(th) * y) + tx + noise(rng);
            to[2 * i + 1] = s * (std::sin(th) * x + std::cos(th) * y) + ty + noise(rng);
        }
        Affine m{};
        TESSELO::get_affine_transform(from.data(), to.data(), n, m.data());
        SCOPED_TRACE("trial " + std::to_string(trial));
        // The linear part agrees closely; the translation absorbs the rounding of single-precision sums over
        // coordinates of a few hundred pixels, so it is held to a few thousandths of a pixel.
        const cv::Mat ref = similarity_reference(from, to);
        // These are the four entries of the linear part; 2 and 5 hold the translation. k / 3 and k
        // % 3 turn the flat index into a row and column, so 4 becomes (1, 1).
        for (int k : {0, 1, 3, 4}) {
            EXPECT_NEAR(m[k], ref.at<double>(k / 3, k % 3), 1e-4) << "entry " << k;
        }
        EXPECT_NEAR(m[2], ref.at<double>(0, 2), 5e-3);
        EXPECT_NEAR(m[5], ref.at<double>(1, 2), 5e-3);
    }
}

// ---------------------------------------------------------------------------------------------------------
// invert_affine_transform

TEST(InvertAffine, FixedCases) {
    struct Case {
        Affine m, want;
    };
    // The inverse translation is minus the inverted linear part times the old one: halving (4, 6)
    // gives (-2, -3). When the determinant is 0 the result is all zeros, and the translation is
    // dropped too, as the 7 and 9 show.
    const Case cases[] = {
        {{2, 0, 4, 0, 2, 6}, {0.5f, 0, -2, 0, 0.5f, -3}},
        {{1, 2, 3, 2, 4, 5}, {0, 0, 0, 0, 0, 0}}, // singular 2x2 part
        {{0, 0, 7, 0, 0, 9}, {0, 0, 0, 0, 0, 0}},
        {{1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        Affine r{};
        TESSELO::invert_affine_transform(c.m.data(), r.data());
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(r[i] + 0.0f, c.want[i]) << "entry " << i; // + 0 folds -0 into 0
        }
    }
}

TEST(InvertAffine, MatchesOpenCVAndMayWorkInPlace) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> entry(-3, 3), shift(-300, 300);
    for (int i = 0; i < 200; ++i) {
        // A braced list evaluates its items left to right, so the six draws land in the same
        // entries with every compiler. Function arguments would not promise that order.
        Affine m{entry(rng), entry(rng), shift(rng), entry(rng), entry(rng), shift(rng)};
        // Entries of the inverse grow as one over the determinant, and so do their rounding
        // errors, hence the skip for small ones.
        if (std::abs(m[0] * m[4] - m[1] * m[3]) < 0.1f) {
            continue;
        }
        cv::Mat ref;
        cv::invertAffineTransform(cv::Mat(2, 3, CV_32F, m.data()).clone(), ref);
        // OpenCV's result has the input's float type, while expect_close reads doubles.
        ref.convertTo(ref, CV_64F);
        Affine r{};
        TESSELO::invert_affine_transform(m.data(), r.data());
        expect_close(r.data(), ref, 6);
        // Input and output are now the same array. A routine that writes an entry before it has
        // read the ones it still needs would differ from r. This must come last, as it destroys m.
        TESSELO::invert_affine_transform(m.data(), m.data());
        EXPECT_EQ(m, r);
    }
}

// ---------------------------------------------------------------------------------------------------------
// get_perspective_transform and invert_perspective_transform

TEST(PerspectiveFromFourPoints, FixedCases) {
    const std::vector<float> unit = {0, 0, 1, 0, 1, 1, 0, 1};
    struct Case {
        std::string name;
        std::vector<float> to;
        Perspective want;
    };
    const Case cases[] = {
        {"identity", unit, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"twice", {0, 0, 2, 0, 2, 2, 0, 2}, {2, 0, 0, 0, 2, 0, 0, 0, 1}},
        {"shifted", {5, 7, 6, 7, 6, 8, 5, 8}, {1, 0, 5, 0, 1, 7, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Perspective m{};
        ASSERT_EQ(TESSELO::get_perspective_transform(unit.data(), c.to.data(), m.data()), 0);
        EXPECT_EQ(m[8], 1.0f);
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(m[i], c.want[i], 1e-6f) << "entry " << i;
        }
    }
}

TEST(PerspectiveFromFourPoints, DegeneratePointsFailWithoutWriting) {
    const std::vector<float> target = {0, 0, 10, 0, 10, 10, 0, 10};
    const std::vector<std::vector<float>> degenerate = {
        {0, 0, 1, 1, 2, 2, 3, 3},   // all on one line
        {0, 0, 5, 0, 10, 0, 3, 8},  // three on a line
        {0, 0, 0, 0, 10, 10, 0, 7}, // a repeated point
        {4, 4, 4, 4, 4, 4, 4, 4},   // one point four times
    };
    for (const auto& from : degenerate) {
        // The fill value -7 marks untouched entries, so the loop below can show that a failed call
        // left the whole output as it was.
        Perspective m;
        m.fill(-7.0f);
        EXPECT_EQ(TESSELO::get_perspective_transform(from.data(), target.data(), m.data()), -1);
        for (float v : m) {
            EXPECT_EQ(v, -7.0f);
        }
    }
}

// Four corners of a rectangle, each jittered: a convex quadrilateral in general position.
std::vector<float> jittered_quad(std::mt19937& rng, float width, float height, float jitter) {
    std::uniform_real_distribution<float> d(-jitter, jitter);
    // The corners run (0, 0), (w, 0), (w, h), (0, h) as x, y pairs; both quads keep this order, so
    // matching corners correspond. The braced list fixes the order of the draws.
    return {d(rng), d(rng), width + d(rng), d(rng), width + d(rng), height + d(rng), d(rng), height + d(rng)};
}

TEST(PerspectiveFromFourPoints, MatchesOpenCVAndInvertsBack) {
    std::mt19937 rng(21);
    for (int i = 0; i < 300; ++i) {
        const float w = 50.0f + static_cast<float>(rng() % 2000),
                    h = 50.0f + static_cast<float>(rng() % 2000);
        const std::vector<float> from = jittered_quad(rng, w, h, 0.2f * std::min(w, h));
        const std::vector<float> to = jittered_quad(rng, w * 0.8f, h * 1.1f, 0.2f * std::min(w, h));
        Perspective m{};
        ASSERT_EQ(TESSELO::get_perspective_transform(from.data(), to.data(), m.data()), 0);
        cv::Point2f cf[4], ct[4];
        for (int k = 0; k < 4; ++k) {
            cf[k] = {from[2 * k], from[2 * k + 1]};
            ct[k] = {to[2 * k], to[2 * k + 1]};
        }
        SCOPED_TRACE("case " + std::to_string(i));
        expect_close(m.data(), cv::getPerspectiveTransform(cf, ct), 9);

        Perspective inv{};
        TESSELO::invert_perspective_transform(m.data(), inv.data());
        EXPECT_EQ(inv[8], 1.0f);
        // The reference is inverted from the float matrix under test and not from OpenCV's own
        // solution, so the first step's error is not counted again. Dividing by the last entry
        // gives it the same scale as the routine's output.
        cv::Mat ref = cv::Mat(3, 3, CV_64F);
        for (int k = 0; k < 9; ++k) {
            ref.at<double>(k / 3, k % 3) = m[k];
        }
        ref = ref.inv();
        ref /= ref.at<double>(2, 2);
        expect_close(inv.data(), ref, 9);
        for (int k = 0; k < 4; ++k) {
            const auto back = apply_perspective(inv.data(), ct[k].x, ct[k].y);
            // The allowance follows the rectangle's size, since rounding errors grow with the
            // coordinates: sides of 50 and 50 permit 0.1 pixel.
            EXPECT_NEAR(back[0], cf[k].x, 1e-3 * (w + h));
            EXPECT_NEAR(back[1], cf[k].y, 1e-3 * (w + h));
        }
        // In place gives the same result.
        TESSELO::invert_perspective_transform(m.data(), m.data());
        EXPECT_EQ(m, inv);
    }
}

// The second row is twice the first, so m0*m4 - m1*m3 = 4 - 4 = 0. Scaling the inverse to a last
// entry of 1 divides by that value, and r[0] becomes 4 / 0. Unlike the affine inversion, this one
// does not fall back to zeros.
TEST(InvertPerspective, SingularMatrixGivesNonFiniteEntries) {
    const Perspective m{1, 2, 3, 2, 4, 6, 0, 0, 1};
    Perspective r{};
    TESSELO::invert_perspective_transform(m.data(), r.data());
    EXPECT_FALSE(std::isfinite(r[0]));
    EXPECT_EQ(r[8], 1.0f);
}

// ---------------------------------------------------------------------------------------------------------
// solve_by_lu

TEST(SolveByLu, EmptyAndSingularSystems) {
    // An empty system counts as solved with an even permutation, hence 1. A return of 0 is
    // reserved for failure.
    EXPECT_EQ(TESSELO::solve_by_lu(nullptr, 0, 0, nullptr, 0, 0, 1e-14), 1);

    // Column 0 has no non-zero entry, so no pivot reaches the 1e-14 threshold. Steps are passed in
    // bytes: sizeof a[0] is 24 for three doubles.
    double a[3][3] = {{0, 1, 2}, {0, 3, 4}, {0, 5, 7}};
    double b[3] = {1, 2, 3};
    EXPECT_EQ(TESSELO::solve_by_lu(&a[0][0], sizeof a[0], 3, b, sizeof(double), 1, 1e-14), 0);

    // Comparisons with NaN are false, so a pivot check written the wrong way round would let it
    // through. With zero right-hand columns the null pointer for b is acceptable.
    double nan[2][2] = {{std::numeric_limits<double>::quiet_NaN(), 1}, {1, 1}};
    EXPECT_EQ(TESSELO::solve_by_lu(&nan[0][0], sizeof nan[0], 2, nullptr, 0, 0, 1e-14), 0);
}

TEST(SolveByLu, MatchesOpenCVAndReportsThePermutationParity) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> d(-10, 10);
    for (int m : {1, 2, 3, 5, 8}) {
        for (int trial = 0; trial < 20; ++trial) {
            // Padded rows check that the row steps are honoured.
            const int astride = m + 2, bstride = 3;
            // The gaps between rows hold 1e300, a value that would wreck the results if a wrong
            // step pulled it into the arithmetic.
            std::vector<double> a(m * astride, 1e300), b(m * bstride, 1e300);
            cv::Mat ca(m, m, CV_64F), cb(m, 2, CV_64F);
            for (int r = 0; r < m; ++r) {
                for (int c = 0; c < m; ++c) {
                    ca.at<double>(r, c) = a[r * astride + c] = d(rng);
                }
                for (int c = 0; c < 2; ++c) {
                    cb.at<double>(r, c) = b[r * bstride + c] = d(rng);
                }
            }
            const double det = cv::determinant(ca);
            cv::Mat want;
            ASSERT_TRUE(cv::solve(ca, cb, want, cv::DECOMP_LU));
            // The call overwrites a with its factors and b with the solution, so the determinant
            // and the reference solution have to be taken from the OpenCV copies, not from a
            // afterwards.
            const int sign = TESSELO::solve_by_lu(a.data(), astride * sizeof(double), m, b.data(),
                                                  bstride * sizeof(double), 2, 1e-14);
            // The product of the pivots is the determinant up to the permutation's sign.
            double pivots = 1;
            for (int i = 0; i < m; ++i) {
                pivots *= a[i * astride + i];
            }
            EXPECT_EQ(sign, pivots * det > 0 ? 1 : -1);
            EXPECT_NEAR(sign * pivots, det, 1e-9 * std::abs(det));
            for (int r = 0; r < m; ++r) {
                for (int c = 0; c < 2; ++c) {
                    EXPECT_NEAR(b[r * bstride + c], want.at<double>(r, c),
                                1e-9 * std::max(1.0, std::abs(want.at<double>(r, c))));
                }
                EXPECT_EQ(b[r * bstride + 2], 1e300); // past the n columns
            }
        }
    }
}

TEST(SolveByLu, PicksTheLargestPivotAndTheFirstOfEqualOnes) {
    // Column 0 holds -4 and 4 below 1: the first of the two equal magnitudes (row 1) is the pivot. Column 1
    // then needs a second exchange, so the parity is even.
    double a[3][3] = {{1, 0, 0}, {-4, 1, 0}, {4, 0, 1}};
    double b[3] = {1, 2, 3};
    EXPECT_EQ(TESSELO::solve_by_lu(&a[0][0], sizeof a[0], 3, b, sizeof(double), 1, 1e-14), 1);
    EXPECT_EQ(a[0][0], -4.0);
    EXPECT_NEAR(b[0], 1.0, 1e-12);
    EXPECT_NEAR(b[1], 6.0, 1e-12);
    EXPECT_NEAR(b[2], -1.0, 1e-12);
}

} // namespace
