#include "CompareWorkspace/Views/RidePickers.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/ComparePair.h"
#include "ApplicationModel/RideItem.h"
#include "CompareWorkspace/CompareViewRules.h"
#include "Support/Observable.h"
#include "Support/Views/Symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

namespace quarrow::app {

namespace {

// A filled circle of 10 × 10 points in the rider's colour.
class ColorDot final : public QWidget {
public:
    explicit ColorDot(QWidget* parent) : QWidget(parent) { setFixedSize(10, 10); }
    void setColor(const QColor& color) {
        if (color_ == color) return;
        color_ = color;
        update();
    }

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

QColor riderColor(const AppModel& model, std::size_t side) {
    const auto& colors = model.overlay().riderColors;
    if (side >= colors.size()) return Qt::gray;
    const gfx::Color c = colors[side].cgColor();
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                            static_cast<float>(c.alpha));
}

}  // namespace

RidePickers::RidePickers(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("RidePickers"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(picker(QStringLiteral("Ride A"), menuA_, dotA_, false), 1);
    swap_ = new QToolButton(this);
    swap_->setObjectName(QStringLiteral("SwapRides"));
    swap_->setIcon(Symbols::icon("arrow.left.arrow.right"));
    swap_->setToolTip(QStringLiteral("Swap A and B"));
    swap_->setAutoRaise(true);
    connect(swap_, &QToolButton::clicked, this, [this] { swapCompareRides(model_); });
    row->addWidget(swap_);
    row->addWidget(picker(QStringLiteral("Ride B"), menuB_, dotB_, true), 1);

    using M = AppModel::Field;
    observe(&model_, {M::rides, M::compareAID, M::compareBID, M::overlay}, this, [this] { refresh(); });
    refresh();
}

QWidget* RidePickers::picker(const QString& title, QComboBox*& menu, QWidget*& dot, bool sideB) {
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    dot = new ColorDot(holder);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(new QLabel(title, holder));
    menu = new QComboBox(holder);
    menu->setObjectName(sideB ? QStringLiteral("RideBMenu") : QStringLiteral("RideAMenu"));
    menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    menu->setMinimumContentsLength(12);
    row->addWidget(menu, 1);
    connect(menu, &QComboBox::activated, this, [this, menu, sideB](int index) {
        const QString data = menu->itemData(index).toString();
        std::optional<base::Uuid> id;
        if (!data.isEmpty()) id = base::Uuid::parse(data.toStdString());
        if (sideB) {
            if (model_.compareBID() != id) model_.setCompareBID(id);
        } else if (model_.compareAID() != id) {
            model_.setCompareAID(id);
        }
    });
    return holder;
}

void RidePickers::refresh() {
    const auto fill = [this](QComboBox* menu, const std::optional<base::Uuid>& chosen) {
        const QSignalBlocker blocker(menu);
        menu->clear();
        menu->addItem(QStringLiteral("Choose…"), QString());
        int current = 0;
        for (const auto& item : model_.rides()) {
            menu->addItem(QString::fromStdString(compare::rideEntryText(*item)),
                          QString::fromStdString(item->id().text()));
            if (chosen == item->id()) current = menu->count() - 1;
        }
        menu->setCurrentIndex(current);
    };
    fill(menuA_, model_.compareAID());
    fill(menuB_, model_.compareBID());
    static_cast<ColorDot*>(dotA_)->setColor(riderColor(model_, 0));
    static_cast<ColorDot*>(dotB_)->setColor(riderColor(model_, 1));
}

}  // namespace quarrow::app
