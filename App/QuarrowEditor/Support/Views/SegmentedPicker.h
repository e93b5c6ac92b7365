#pragma once

#include "Support/Views/SegmentedControl.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quarrow::app {

/// The titled row of a segmented picker: the title, then the segments, which take the rest of the width.
class SegmentedPickerRow : public QWidget {
    Q_OBJECT
public:
    SegmentedPickerRow(const QString& title, QWidget* parent);

    SegmentedControl* control() const { return control_; }
    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
    SegmentedControl* control_;
};

/// A short choice among options of type T (compared with ==): a titled row of equal segments, labelled by
/// `label`. The owner shows the bound value with `setValue` (a value that is no option checks no segment)
/// and writes back what `onChoose` reports; a click is read against the options as they are at that moment.
/// GUI thread only.
template <class T>
class SegmentedPicker final : public SegmentedPickerRow {
public:
    SegmentedPicker(const QString& title, std::vector<T> options, std::function<QString(const T&)> label,
                    QWidget* parent = nullptr)
        : SegmentedPickerRow(title, parent), label_(std::move(label)) {
        setOptions(std::move(options));
        QObject::connect(control(), &SegmentedControl::chosen, this, [this](int index) {
            // An index outside the options (while they are being replaced) is ignored.
            if (index < 0 || index >= static_cast<int>(options_.size()) || !choose_) return;
            choose_(options_[static_cast<std::size_t>(index)]);
        });
    }

    /// New options; segments follow their number, labels that stay the same are left alone, and the value
    /// shown is looked up again among them.
    void setOptions(std::vector<T> options) {
        options_ = std::move(options);
        QStringList labels;
        for (const T& option : options_) labels.append(label_(option));
        control()->setLabels(labels);
        if (value_) setValue(*value_);
    }
    const std::vector<T>& options() const { return options_; }

    /// Checks the segment of the first option equal to `value`, or none.
    void setValue(const T& value) {
        value_ = value;
        const auto found = std::find(options_.begin(), options_.end(), value);
        control()->setSelectedIndex(found == options_.end() ? -1 : static_cast<int>(found - options_.begin()));
    }

    /// Called with the option the user clicked.
    void onChoose(std::function<void(const T&)> choose) { choose_ = std::move(choose); }

private:
    std::function<QString(const T&)> label_;
    std::function<void(const T&)> choose_;
    std::vector<T> options_;
    std::optional<T> value_;
};

}  // namespace quarrow::app
