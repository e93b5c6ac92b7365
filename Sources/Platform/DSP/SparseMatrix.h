#pragma once

#include <span>
#include <vector>

namespace quarrow::dsp {

/// A matrix of which each column has only a few weights that are not zero, such as a comb that picks a
/// few dozen spectrum bins for each candidate frequency. Columns are kept as lists of (row, weight), so a
/// product costs rows of the left side × the weights kept, not × every cell. A value type; its const
/// functions are safe from any thread.
class SparseMatrix {
public:
    /// A `rows` × `columns` matrix of zeros. Throws std::invalid_argument for a negative size.
    SparseMatrix(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    /// How many weights are kept over all columns.
    std::size_t storedCount() const;

    /// Adds `weight` to the cell (row, column). Throws std::out_of_range for a cell outside the matrix.
    void add(int row, int column, float weight);

    /// out = left × this, with `left` holding `leftRows` rows of `rows()` values and `out` leftRows rows of
    /// `columns()` values, both row by row. Throws std::invalid_argument when the sizes do not match.
    void multiply(std::span<const float> left, int leftRows, std::span<float> out) const;

    /// Every cell, row by row (the weight of (row, column) at row × columns() + column).
    std::vector<float> dense() const;

private:
    struct Entry {
        int row;
        float weight;
    };

    int rows_;
    int columns_;
    std::vector<std::vector<Entry>> entries_;  // one list per column
};

}  // namespace quarrow::dsp
