#pragma once

#include "QuarrowKit/Align/RideAlignment.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QProgressBar;

namespace quarrow::app {

/// The line under the comparison that says how the pair is lined up: the error with a yellow warning, a
/// small progress while aligning, or the alignment's summary with a green flag (marks) or arrow (GPS); empty
/// otherwise. Its text wraps where the column is too narrow for it. GUI thread only.
class StatusLine final : public QWidget {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    void show(const std::optional<RideAlignment>& alignment, bool aligning, const std::optional<std::string>& error,
              UnitSystem units);

    QLabel* textLabel() const { return text_; }

private:
    QLabel* symbol_;
    QProgressBar* progress_;
    QLabel* text_;
};

}  // namespace quarrow::app
