/*
 * Lets the user pick the two rides to compare. A choice goes from a menu to the model, whose
 * change notice runs refresh, which rebuilds the lists, selects the current entries and recolours
 * the dots; the chosen ids are not stored here. Separately, resizeEvent measures the row and has
 * arrange move the same three widgets between one row and a stacked form. The constructor builds
 * the pickers and the button first, because arrange and refresh use their pointers without a
 * check.
 */
#include "CompareWorkspace/Views/RidePickers.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/ComparePair.h"
#include "ApplicationModel/RideItem.h"
#include "CompareWorkspace/CompareViewRules.h"
#include "Support/Observable.h"
#include "Support/Views/ElidingMenu.h"
#include "Support/Views/Symbols.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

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
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(6);
    pickerA_ = picker(QStringLiteral("Ride A"), menuA_, dotA_, false);
    swap_ = new QToolButton(this);
    swap_->setObjectName(QStringLiteral("SwapRides"));
    swap_->setIcon(Symbols::icon("arrow.left.arrow.right"));
    swap_->setToolTip(QStringLiteral("Swap A and B"));
    swap_->setAutoRaise(true);
    connect(swap_, &QToolButton::clicked, this, [this] { swapCompareRides(model_); });
    pickerB_ = picker(QStringLiteral("Ride B"), menuB_, dotB_, true);
    arrange(false);

    using M = AppModel::Field;
    observe(&model_, {M::rides, M::compareAID, M::compareBID, M::overlay}, this, [this] { refresh(); });
    refresh();
}

// Without this override the one-row layout's minimum would hold the widget at the width of the
// full row, and resizeEvent would not see a width small enough to stack. With picker minimums of
// 200 and 180 and a button 24 wide, this gives 200 + 12 + 24 = 236, where one row needs 428.
QSize RidePickers::minimumSizeHint() const {
    // Stacked, the pickers need the width of the wider one and the swap button beside them.
    const int pickers = std::max(pickerA_->minimumSizeHint().width(), pickerB_->minimumSizeHint().width());
    const QSize least = QWidget::minimumSizeHint();
    return {pickers + grid_->horizontalSpacing() + swap_->sizeHint().width(), least.height()};
}

void RidePickers::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int inOneRow = pickerA_->minimumSizeHint().width() + pickerB_->minimumSizeHint().width() +
                         swap_->sizeHint().width() + 2 * grid_->horizontalSpacing();
    arrange(width() < inOneRow);
}

void RidePickers::arrange(bool stacked) {
    // Each resize comes through here, so an unchanged form returns early. The count test lets the
    // constructor's call through, when the grid is still empty and stacked_ is already false.
    if (grid_->count() > 0 && stacked == stacked_) return;
    stacked_ = stacked;
    grid_->removeWidget(pickerA_);
    grid_->removeWidget(swap_);
    grid_->removeWidget(pickerB_);
    // Stretch belongs to the column and outlasts its widgets; left at 1, column 2 would claim
    // width while stacked and empty.
    grid_->setColumnStretch(0, 0);
    grid_->setColumnStretch(2, 0);
    if (stacked) {
        grid_->addWidget(pickerA_, 0, 0);
        grid_->addWidget(pickerB_, 1, 0);
        grid_->addWidget(swap_, 0, 1, 2, 1, Qt::AlignVCenter);
        grid_->setColumnStretch(0, 1);
    } else {
        grid_->addWidget(pickerA_, 0, 0);
        grid_->addWidget(swap_, 0, 1);
        grid_->addWidget(pickerB_, 0, 2);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(2, 1);
    }
    // Placed now, not on the next layout pass: the menus would show cut off until then.
    grid_->activate();
    // One row and two rows need different heights, so the parent's layout has to ask again.
    updateGeometry();
}

// Builds one side's row and returns its holder; the menu and the dot go back through the reference
// parameters into the members that refresh uses.
QWidget* RidePickers::picker(const QString& title, QComboBox*& menu, QWidget*& dot, bool sideB) {
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    dot = new ColorDot(holder);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(new QLabel(title, holder));
    // A ride's name and date may be longer than any column: the button shortens them, the list shows them whole.
    menu = new ElidingMenu(holder);
    menu->setObjectName(sideB ? QStringLiteral("RideBMenu") : QStringLiteral("RideAMenu"));
    menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    menu->setMinimumContentsLength(12);
    row->addWidget(menu, 1);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so refresh
    // does not write back to the model through here. The lambda copies the menu pointer, not the
    // reference.
    connect(menu, &QComboBox::activated, this, [this, menu, sideB](int index) {
        const QString data = menu->itemData(index).toString();
        std::optional<base::Uuid> id;
        // The "Choose…" entry carries no id, so id stays empty and clears the side.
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
            // An empty choice matches no ride, and a chosen id that is not in the list leaves
            // entry 0 current. With the second ride chosen the count is 3 at this point, so the
            // index is 2.
            if (chosen == item->id()) current = menu->count() - 1;
        }
        menu->setCurrentIndex(current);
    };
    fill(menuA_, model_.compareAID());
    fill(menuB_, model_.compareBID());
    // The casts hold because picker makes both dots as ColorDot, a type local to this file that
    // the header cannot name.
    static_cast<ColorDot*>(dotA_)->setColor(riderColor(model_, 0));
    static_cast<ColorDot*>(dotB_)->setColor(riderColor(model_, 1));
}

}  // namespace quarrow::app
