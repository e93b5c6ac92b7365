/*
 * Stores a matrix as one list of (row, weight) entries per column. `add` checks the cell and
 * merges repeats, so the other methods can index by the stored rows without checks and meet each
 * row at most once in a column.
 */
#include "Platform/DSP/SparseMatrix.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace quarrow::dsp {

SparseMatrix::SparseMatrix(int rows, int columns) : rows_(rows), columns_(columns) {
    if (rows < 0 || columns < 0) throw std::invalid_argument("a matrix of negative size");
    entries_.resize(static_cast<std::size_t>(columns));
}

// Counts entries, including those whose weight is 0 or has cancelled out to 0.
std::size_t SparseMatrix::storedCount() const {
    std::size_t count = 0;
    for (const auto& column : entries_) count += column.size();
    return count;
}

void SparseMatrix::add(int row, int column, float weight) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) {
        throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(column) + ") of a " +
                                std::to_string(rows_) + " × " + std::to_string(columns_) + " matrix");
    }
    auto& list = entries_[column];
    // The search is linear in the column's entries. Merging matters to `dense`, which assigns
    // weights and does not sum them: adding 0.5 and then -0.25 to one cell must leave a single
    // entry of 0.25.
    const auto same = std::find_if(list.begin(), list.end(), [row](const Entry& entry) { return entry.row == row; });
    if (same != list.end()) {
        same->weight += weight;
    } else {
        list.push_back({row, weight});
    }
}

void SparseMatrix::multiply(std::span<const float> left, int leftRows, std::span<float> out) const {
    // A negative leftRows is refused before the casts, which would turn it into a huge size. The
    // loops below rely on these sizes and check nothing themselves.
    if (leftRows < 0 || left.size() != static_cast<std::size_t>(leftRows) * rows_ ||
        out.size() != static_cast<std::size_t>(leftRows) * columns_) {
        throw std::invalid_argument("a matrix product of mismatched sizes");
    }
    for (int i = 0; i < leftRows; ++i) {
        const float* row = left.data() + static_cast<std::size_t>(i) * rows_;
        float* target = out.data() + static_cast<std::size_t>(i) * columns_;
        for (int c = 0; c < columns_; ++c) {
            float sum = 0;
            for (const Entry& entry : entries_[c]) sum += row[entry.row] * entry.weight;
            target[c] = sum;
        }
    }
}

std::vector<float> SparseMatrix::dense() const {
    std::vector<float> cells(static_cast<std::size_t>(rows_) * columns_, 0.0f);
    for (int c = 0; c < columns_; ++c) {
        for (const Entry& entry : entries_[c]) cells[static_cast<std::size_t>(entry.row) * columns_ + c] = entry.weight;
    }
    return cells;
}

}  // namespace quarrow::dsp
