/*
 * Shows a zoom slider and a Reset button for each crop lane and turns their use into
 * framingChanged signals. The bar changes no framing itself: the host applies the signal and calls
 * setLanes(), which either refreshes the existing controls or rebuilds them. lanes_ and controls_
 * run in the same order, and refreshLanes() pairs them by index.
 */
#include "Support/Views/CropBar.h"

#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace quarrow::app {
namespace {

// The slider's steps: hundredths of zoom over 1 … 4.
constexpr int kSteps = 100;

int sliderValue(double zoom) {
    // std::clamp lets NaN through, and lround has no defined result for it, so a zoom that is not
    // finite counts as 1. A zoom of 2.5 becomes slider value 150, and 1 becomes 0.
    const double z = std::isfinite(zoom) ? std::clamp(zoom, Framing::zoomRange.lower, Framing::zoomRange.upper) : 1.0;
    return static_cast<int>(std::lround((z - 1) * kSteps));
}

QLabel* symbolLabel(std::string_view name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Symbols::tinted(name, Colors::secondary(label->palette())).pixmap(16, 16));
    return label;
}

// The lane colour's alpha is left out, so the dot is opaque.
QColor qColor(const gfx::Color& color) {
    return QColor::fromRgbF(static_cast<float>(std::clamp(color.red, 0.0, 1.0)),
                            static_cast<float>(std::clamp(color.green, 0.0, 1.0)),
                            static_cast<float>(std::clamp(color.blue, 0.0, 1.0)));
}

// The lane's filled circle, 8 × 8.
class Dot final : public QWidget {
public:
    Dot(QColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(rect());
    }

private:
    QColor color_;
};

}  // namespace

CropBar::CropBar(QWidget* window, QWidget* parent)
    : PreviewBar("crop", tr("Drag the video to choose what's in frame · pinch or slide to zoom"), window, parent),
      lanesRow_(controls()) {}

void CropBar::setLanes(std::vector<CropLane> lanes) {
    // Same lanes with new framings: the controls stay, so a slider under the pointer keeps its drag.
    const bool sameShape = lanes.size() == lanes_.size() &&
                           std::equal(lanes.begin(), lanes.end(), lanes_.begin(), [](const auto& a, const auto& b) {
                               // Compares what the controls are built from and leaves the framing
                               // out. The sizes are checked first because std::equal reads as many
                               // elements from lanes_ as lanes has.
                               return a.id == b.id && a.title == b.title && a.color == b.color;
                           });
    lanes_ = std::move(lanes);
    if (sameShape && controls_.size() == lanes_.size()) {
        refreshLanes();
    } else {
        rebuildLanes();
    }
}

void CropBar::rebuildLanes() {
    // takeAt() hands over the layout item but not its widget, so both are deleted. Deleting the
    // group also deletes its slider and button, which leaves the pointers in controls_ stale until
    // the clear() below.
    while (QLayoutItem* item = lanesRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    controls_.clear();

    // A single lane needs no dot or title to tell it apart.
    const bool named = lanes_.size() >= 2;
    for (const CropLane& lane : lanes_) {
        auto* group = new QWidget(this);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        if (named) {
            row->addWidget(new Dot(qColor(lane.color), group));
            auto* title = new QLabel(QString::fromStdString(lane.title), group);
            QFont bold = styledFont(TextStyle::caption);
            bold.setBold(true);
            title->setFont(bold);
            row->addWidget(title);
        }
        row->addWidget(symbolLabel("minus.magnifyingglass", group));
        LaneControls controls{lane.id, new QSlider(Qt::Horizontal, group), new QPushButton(tr("Reset"), group)};
        controls.slider->setRange(0, 3 * kSteps);
        controls.slider->setMinimumWidth(70);
        controls.slider->setMaximumWidth(110);
        controls.slider->setAccessibleName(tr("Zoom"));
        row->addWidget(controls.slider);
        row->addWidget(symbolLabel("plus.magnifyingglass", group));
        row->addWidget(controls.reset);
        lanesRow_->addWidget(group);

        const int id = lane.id;
        // The lane is looked up by id when the slider moves, so the new zoom is applied to the
        // framing as it is now, not as it was when the controls were built. Value 150 asks for 1 +
        // 150 / 100 = 2.5; a lane that is gone reports nothing.
        connect(controls.slider, &QSlider::valueChanged, this, [this, id](int value) {
            if (const CropLane* now = crop::find(lanes_, id)) {
                Q_EMIT framingChanged(id, crop::zoomed(now->framing, 1 + static_cast<double>(value) / kSteps));
            }
        });
        // Reset just reports the centred framing; the slider follows when the host hands the lanes
        // back.
        connect(controls.reset, &QPushButton::clicked, this,
                [this, id] { Q_EMIT framingChanged(id, Framing::centered()); });
        controls_.push_back(controls);
    }
    refreshLanes();
}

void CropBar::refreshLanes() {
    for (std::size_t i = 0; i < controls_.size() && i < lanes_.size(); ++i) {
        const Framing& framing = lanes_[i].framing;
        // setValue() would otherwise emit valueChanged and report a rounded zoom as if the user
        // had chosen it: 2.503 shows as 150 and would come back as 2.5.
        const QSignalBlocker blocker(controls_[i].slider);
        controls_[i].slider->setValue(sliderValue(framing.zoom));
        controls_[i].reset->setEnabled(crop::canReset(framing));
    }
}

}  // namespace quarrow::app
