#pragma once

#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "Support/Views/Popover.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace quarrow::app {

class EngineTabState;
class GearChart;
class GearSpectrumChart;

class RideItem;

/// What the Engine tab's sections share: the tab's state (the model, the ride, the working copy) and the
/// host's playhead and seek, and the calls that other parts of the program provide.
struct EngineSectionContext {
    EngineTabState* state = nullptr;
    std::function<double()> playhead;
    std::function<void(double)> seek;  // may be empty
    std::function<std::vector<EngineProfile>()> bikeChoices;
    std::function<void(const std::vector<std::shared_ptr<RideItem>>&)> askToAnalyze;
};

/// Shown alone while the ride has no reading: what reading does and "Analyze Engine Sound…".
class EngineNotReadSection final : public QWidget {
    Q_OBJECT
public:
    EngineNotReadSection(EngineSectionContext context, QWidget* parent = nullptr);
    void refresh();
    QPushButton* analyzeButton() const { return analyze_; }
    /// Shown in place of the button when the ride's video has no sound track.
    QLabel* noSoundLabel() const { return noSound_; }

private:
    EngineSectionContext context_;
    QLabel* about_;
    QLabel* noSound_;
    QPushButton* analyze_;
    QProgressBar* progress_;
    QLabel* progressLabel_;
};

/// The bike the reading was made with, "Analyze Again…", the shares heard, filled and missing, and the
/// progress of an evidence read or a re-tune.
class EngineHeaderSection final : public QWidget {
    Q_OBJECT
public:
    EngineHeaderSection(EngineSectionContext context, QWidget* parent = nullptr);
    void refresh(const EngineAnalysis& engine);
    QLabel* sharesLabel() const { return shares_; }

private:
    EngineSectionContext context_;
    QLabel* name_;
    QLabel* description_;
    QLabel* shares_;
    QProgressBar* loading_;
    QLabel* loadingLabel_;
    QProgressBar* working_;
};

/// "Gears": where speed comes from, the two charts, one row per gear line with its checkbox, the fit, how
/// the gears were numbered and "Save Gears to Bike".
class EngineGearsSection final : public QWidget {
    Q_OBJECT
public:
    EngineGearsSection(EngineSectionContext context, QWidget* parent = nullptr);
    void refresh(const std::shared_ptr<const EngineAnalysis>& engine);
    void setPlayhead(double seconds);
    GearChart* chart() const { return chart_; }
    GearSpectrumChart* spectrum() const { return spectrum_; }
    QPushButton* saveButton() const { return save_; }
    /// The line rows' checkboxes, in line order.
    const std::vector<QCheckBox*>& lineBoxes() const { return boxes_; }

private:
    void spectrumInputs(const std::shared_ptr<const EngineAnalysis>& engine);

    EngineSectionContext context_;
    std::shared_ptr<const EngineAnalysis> shown_;
    QLabel* speedNote_;
    QLabel* noLines_;
    QWidget* linesPart_;
    GearChart* chart_;
    GearSpectrumChart* spectrum_;
    QVBoxLayout* rows_;
    std::vector<QCheckBox*> boxes_;
    QLabel* fit_;
    QLabel* fitSymbol_;
    QLabel* explanation_;
    QPushButton* save_;
};

/// "Reading": the RPM range, three sliders, two switches and "Restore Defaults", all editing the working
/// copy. Refreshed in place, so a slider being dragged stays under the pointer.
class EngineSettingsSection final : public QWidget {
    Q_OBJECT
public:
    EngineSettingsSection(EngineSectionContext context, QWidget* parent = nullptr);
    void refresh(const EngineAnalysis& engine);
    QSlider* smoothingSlider() const { return sliders_[0]; }
    QLineEdit* idleField() const { return idle_; }
    QLineEdit* maxField() const { return max_; }
    QPushButton* restoreButton() const { return restore_; }

private:
    QWidget* sliderBlock(const QString& low, const QString& high, const QString& help, int index);
    QCheckBox* checkRow(const QString& text, QVBoxLayout* layout);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void rangeTyped(QLineEdit* field, bool idle);

    EngineSectionContext context_;
    QWidget* rangeRow_;
    QLineEdit* idle_;
    QLineEdit* max_;
    QSlider* sliders_[3];
    QCheckBox* fill_;
    QCheckBox* talking_;
    QPushButton* restore_;
};

/// "Fixes": "RPM Here Is…" with its pin editor, "Gear Here Is" and "In–Out", the hint, the sorted fix
/// rows with their remove buttons and the gear pin note.
class EngineFixesSection final : public QWidget {
    Q_OBJECT
public:
    EngineFixesSection(EngineSectionContext context, QWidget* parent = nullptr);
    void refresh(const std::shared_ptr<const EngineAnalysis>& engine);
    QPushButton* rpmButton() const { return rpmButton_; }
    QToolButton* gearButton() const { return gearButton_; }
    QToolButton* inOutButton() const { return inOutButton_; }
    Popover* pinEditor() const { return editor_; }
    QLabel* hint() const { return hint_; }
    /// The remove buttons of the rows, in row order.
    const std::vector<QToolButton*>& removeButtons() const { return removes_; }
    /// The row texts, in row order.
    std::vector<QString> rowTexts() const;

private:
    void buildMenus();
    void openPinEditor();

    EngineSectionContext context_;
    std::shared_ptr<const EngineAnalysis> shown_;
    QPushButton* rpmButton_;
    QToolButton* gearButton_;
    QToolButton* inOutButton_;
    QToolButton* narrowGear_;
    QToolButton* narrowInOut_;
    QWidget* buttons_;
    QLabel* hint_;
    QVBoxLayout* rows_;
    std::vector<QToolButton*> removes_;
    std::vector<QLabel*> rowLabels_;
    QLabel* note_;
    QPointer<Popover> editor_;
};

}  // namespace quarrow::app
