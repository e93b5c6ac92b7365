#pragma once

#include <QWidget>

#include <optional>

class QComboBox;
class QGridLayout;
class QToolButton;

namespace quarrow::app {

class AppModel;

/// The choice of ride A and ride B, each a menu with its rider's colour dot ("Choose…" for none, then every
/// ride of the project as its name and date), and between them a button that swaps the two with their
/// names, marks and framings; where the two do not fit side by side, B goes under A with the button beside
/// them. It reads and writes the model only. GUI thread only.
class RidePickers final : public QWidget {
    Q_OBJECT
public:
    explicit RidePickers(AppModel& model, QWidget* parent = nullptr);

    QComboBox* menuA() const { return menuA_; }
    QComboBox* menuB() const { return menuB_; }
    QToolButton* swapButton() const { return swap_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool stacked);
    QWidget* picker(const QString& title, QComboBox*& menu, QWidget*& dot, bool sideB);
    void refresh();

    AppModel& model_;
    QComboBox* menuA_ = nullptr;
    QComboBox* menuB_ = nullptr;
    QWidget* dotA_ = nullptr;
    QWidget* dotB_ = nullptr;
    QToolButton* swap_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QWidget* pickerA_ = nullptr;
    QWidget* pickerB_ = nullptr;
    bool stacked_ = false;
};

}  // namespace quarrow::app
