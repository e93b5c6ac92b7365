/*
 * Checks SparseMatrix against a plain row-major array that receives the same weights. A matrix is
 * filled one weight at a time with add() and then multiplied from the left by a dense matrix, into
 * a buffer the caller has sized. Cells outside the matrix, buffers of the wrong size and negative
 * dimensions have to throw.
 */
#include "Platform/DSP/SparseMatrix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace quarrow::dsp {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(SparseMatrix, ProductMatchesTheDenseProduct) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1, 1);
    constexpr int kRows = 300, kColumns = 40, kLeftRows = 17;
    SparseMatrix matrix(kRows, kColumns);
    std::vector<float> cells(kRows * kColumns, 0.0f);
    std::uniform_int_distribution<int> row(0, kRows - 1);
    for (int c = 0; c < kColumns; ++c) {
        // A few dozen weights per column, some landing twice on one cell, which then adds up.
        for (int k = 0; k < 30; ++k) {
            // k = 0, 7, 14, 21 and 28 all go to row 5, so in each column at least five weights
            // meet on one cell.
            const int r = k % 7 == 0 ? 5 : row(random);
            const float weight = value(random);
            matrix.add(r, c, weight);
            cells[r * kColumns + c] += weight;
        }
    }
    // Exact equality holds only if the weights of a cell are added in the order they arrived,
    // since float sums depend on it.
    EXPECT_EQ(matrix.dense(), cells);
    // An upper bound, because weights that share a cell may be stored as one.
    EXPECT_LE(matrix.storedCount(), 30u * kColumns);

    std::vector<float> left(kLeftRows * kRows);
    for (float& v : left) v = value(random);
    std::vector<float> out(kLeftRows * kColumns);
    matrix.multiply(left, kLeftRows, out);
    for (int i = 0; i < kLeftRows; ++i) {
        for (int c = 0; c < kColumns; ++c) {
            double expected = 0;
            for (int k = 0; k < kRows; ++k) expected += left[i * kRows + k] * cells[k * kColumns + c];
            ASSERT_NEAR(out[i * kColumns + c], expected, 1e-4) << i << ", " << c;
        }
    }
    // No rows on the left: nothing to compute.
    matrix.multiply({}, 0, {});
}

TEST(SparseMatrix, RefusesCellsOutsideAndMismatchedSizes) {
    SparseMatrix matrix(4, 3);
    EXPECT_EQ(matrix.dense(), std::vector<float>(12, 0.0f));
    EXPECT_THAT([&] { matrix.add(4, 0, 1); }, ThrowsMessage<std::out_of_range>(HasSubstr("cell (4, 0) of a 4 × 3")));
    EXPECT_THAT([&] { matrix.add(0, -1, 1); }, ThrowsMessage<std::out_of_range>(HasSubstr("cell (0, -1)")));
    // Two rows of 4 need 8 values on the left and 2 × 3 = 6 for the result. Asking for 3 rows
    // would need 12 and 9.
    std::vector<float> left(8), out(6), wrong(5);
    matrix.multiply(left, 2, out);
    EXPECT_THAT([&] { matrix.multiply(left, 2, wrong); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("mismatched sizes")));
    EXPECT_THAT([&] { matrix.multiply(left, 3, out); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("mismatched sizes")));
    EXPECT_THAT([] { SparseMatrix(-1, 2); }, ThrowsMessage<std::invalid_argument>(HasSubstr("negative size")));
}

}  // namespace
}  // namespace quarrow::dsp
