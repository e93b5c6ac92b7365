#include "Export/Views/ExportSheet.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Export/ExportNames.h"
#include "Export/ExportTexts.h"
#include "Platform/Foundation/Geometry.h"
#include "Support/BackgroundTask.h"
#include "Support/Desktop.h"
#include "Support/MessageText.h"
#include "Support/Scheduler.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/MeasuredText.h"
#include "Support/Views/QtDesktop.h"
#include "Support/Views/ReturnButton.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/SheetBody.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace quarrow::app {

namespace {

QString qtext(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

void tint(QWidget* widget, const QColor& color) {
    QPalette shade = widget->palette();
    shade.setColor(QPalette::WindowText, color);
    shade.setColor(QPalette::Text, color);
    widget->setPalette(shade);
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// A symbol in a colour, as tall as a line of `font`.
QLabel* symbolLabel(std::string_view name, const QColor& color, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    const int side = QFontMetrics(font).height();
    label->setPixmap(Symbols::tinted(name, color).pixmap(QSize(side, side)));
    return label;
}

// A symbol and a text in one colour, the text wrapping.
QWidget* symbolRow(std::string_view symbol, const QColor& color, QLabel*& textLabel, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    textLabel = new QLabel(row);
    textLabel->setWordWrap(true);
    textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tint(textLabel, color);
    layout->addWidget(symbolLabel(symbol, color, textLabel->font(), row), 0, Qt::AlignTop);
    layout->addWidget(textLabel, 1);
    return row;
}

// One preset as a card: the shape of its picture, its name and its resolution.
class PresetCard final : public QAbstractButton {
public:
    PresetCard(ExportPreset preset, QWidget* parent) : QAbstractButton(parent), preset_(std::move(preset)) {
        setObjectName(qtext(preset_.id));
        setCheckable(true);
        setAccessibleName(qtext(preset_.platform + " " + preset_.name));
        setToolTip(qtext(preset_.notes));
        setFixedSize(104, 92);
        setFocusPolicy(Qt::TabFocus);
    }

    // A click chooses; whether the choice is taken is the sheet's call.
    void nextCheckState() override {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) painter.setOpacity(0.6);
        const bool selected = isChecked();
        const QColor accent = Colors::accent(palette());
        const QColor secondary = Colors::secondary(palette());

        const QRectF card = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(selected ? QPen(accent, 1.5) : QPen(Qt::NoPen));
        painter.setBrush(selected ? withAlpha(accent, 0.18) : withAlpha(secondary, 0.08));
        painter.drawRoundedRect(card, 10, 10);
        if (hasFocus()) {
            painter.setPen(QPen(withAlpha(accent, 0.6), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(card.adjusted(2, 2, -2, -2), 8, 8);
        }

        QFont nameFont = styledFont(TextStyle::caption, font());
        nameFont.setWeight(QFont::DemiBold);
        const QFont resolutionFont = styledFont(TextStyle::caption2, font());
        const int nameHeight = QFontMetrics(nameFont).height();
        const int resolutionHeight = QFontMetrics(resolutionFont).height();
        constexpr int kGlyphFrame = 36;
        constexpr int kSpacing = 6;
        const double contentHeight = kGlyphFrame + kSpacing + nameHeight + kSpacing + resolutionHeight;
        double y = (height() - contentHeight) / 2;

        const base::Size glyph = ExportTexts::aspectGlyph(preset_);
        const QRectF glyphRect((width() - glyph.width) / 2, y + (kGlyphFrame - glyph.height) / 2, glyph.width,
                               glyph.height);
        painter.setPen(QPen(selected ? accent : secondary, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(glyphRect, 3, 3);
        y += kGlyphFrame + kSpacing;

        painter.setFont(nameFont);
        painter.setPen(Colors::primary(palette()));
        const QRectF nameRect(4, y, width() - 8, nameHeight);
        painter.drawText(nameRect, Qt::AlignCenter,
                         elidedText(QFontMetrics(nameFont), qtext(preset_.name), Qt::ElideRight, width() - 8));
        y += nameHeight + kSpacing;

        painter.setFont(resolutionFont);
        painter.setPen(secondary);
        painter.drawText(QRectF(4, y, width() - 8, resolutionHeight), Qt::AlignCenter,
                         qtext(ExportTexts::resolutionLabel(preset_)));
    }

private:
    ExportPreset preset_;
};

// File ▸ Quit of the window the sheet is over: while the sheet shows, the window's own keys do not reach it.
QAction* windowQuitAction(const QWidget& sheet) {
    const QWidget* over = sheet.parentWidget();
    if (!over) return nullptr;
    for (QAction* action : over->window()->findChildren<QAction*>())
        if (action->menuRole() == QAction::QuitRole) return action;
    return nullptr;
}

QPushButton* plainButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

ExportSheet::ExportSheet(AppModel& model, ExportSubject subject, Desktop* desktop, QWidget* parent)
    : QDialog(parent), model_(model), subject_(std::move(subject)), desktop_(desktop), presetID_(model.presetID()) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Export"));
    setMinimumWidth(620);
    keepOnScreen(*this);
    if (!desktop_) desktop_ = new QtDesktop(this);
    // Ctrl+Q quits from the sheet as from the window, asking first while the export runs.
    if (QAction* quit = windowQuitAction(*this)) addAction(quit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    QFont headingFont = styledFont(TextStyle::title2);
    headingFont.setBold(true);
    auto* exportTitle = new QLabel(QStringLiteral("Export"), this);
    exportTitle->setFont(headingFont);
    caption_ = new QLabel(qtext(subject_.title), this);
    caption_->setTextFormat(Qt::PlainText);
    tint(caption_, Colors::secondary(palette()));
    heading->addWidget(exportTitle);
    heading->addWidget(caption_);
    layout->addLayout(heading);

    // The presets and the chosen one's details scroll when the screen is too short for them; the export's
    // progress, its end and the buttons stay in view below.
    auto* presets = new QWidget(this);
    auto* presetRows = new QVBoxLayout(presets);
    presetRows->setContentsMargins(0, 0, 0, 0);
    presetRows->setSpacing(18);
    const QFont headline = styledFont(TextStyle::headline);
    for (const std::string& platform : ExportTexts::platforms()) {
        auto* group = new QVBoxLayout;
        group->setSpacing(8);
        auto* label = new QHBoxLayout;
        label->setSpacing(6);
        auto* name = new QLabel(qtext(platform), presets);
        name->setFont(headline);
        label->addWidget(
            symbolLabel(ExportTexts::platformSymbol(platform), Colors::primary(palette()), headline, presets));
        label->addWidget(name);
        label->addStretch(1);
        group->addLayout(label);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        for (const ExportPreset& preset : ExportTexts::presetsOf(platform)) {
            auto* card = new PresetCard(preset, presets);
            connect(card, &QAbstractButton::clicked, this, [this, id = preset.id] { choose(id); });
            cards_[preset.id] = card;
            row->addWidget(card);
        }
        row->addStretch(1);
        group->addLayout(row);
        presetRows->addLayout(group);
    }

    auto* details = new QGroupBox(presets);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setSpacing(6);
    const QFont callout = styledFont(TextStyle::callout);
    details->setFont(callout);
    format_ = new QLabel(details);
    size_ = new QLabel(details);
    notes_ = new QLabel(details);
    notes_->setWordWrap(true);
    tint(size_, Colors::secondary(palette()));
    tint(notes_, Colors::secondary(palette()));
    warning_ = symbolRow("exclamationmark.triangle.fill", Colors::yellow(), warningText_, details);
    for (QWidget* line :
         {static_cast<QWidget*>(format_), static_cast<QWidget*>(size_), static_cast<QWidget*>(notes_), warning_})
        detailsLayout->addWidget(line);
    presetRows->addWidget(details);
    layout->addWidget(new SheetBody(presets, this), 1);

    progressRow_ = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(4);
    bar_ = new QProgressBar(progressRow_);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    progressText_ = new QLabel(progressRow_);
    // Fixed-width digits, so the text does not shiver as the numbers change.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(styledFont(TextStyle::caption).pointSizeF());
    progressText_->setFont(digits);
    tint(progressText_, Colors::secondary(palette()));
    progressLayout->addWidget(bar_);
    progressLayout->addWidget(progressText_);
    layout->addWidget(progressRow_);

    lostRow_ = symbolRow("exclamationmark.triangle.fill", Colors::yellow(), lostText_, this);
    layout->addWidget(lostRow_);

    errorRow_ = symbolRow("xmark.octagon.fill", Colors::red(), errorText_, this);
    layout->addWidget(errorRow_);

    resultRow_ = new QWidget(this);
    auto* resultLayout = new QHBoxLayout(resultRow_);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(6);
    resultName_ = new ElidedLabel(Qt::ElideMiddle, resultRow_);
    tint(resultName_, Colors::green());
    auto* reveal = plainButton(QStringLiteral("Show in Folder"), resultRow_);
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (output_) desktop_->reveal(*output_);
    });
    auto* share = plainButton(QStringLiteral("Share\u2026"), resultRow_);
    share->setIcon(Symbols::icon("square.and.arrow.up"));
    connect(share, &QPushButton::clicked, this, [this] {
        if (output_) desktop_->share(*output_);
    });
    resultLayout->addWidget(symbolLabel("checkmark.circle.fill", Colors::green(), resultName_->font(), resultRow_));
    resultLayout->addWidget(resultName_, 1);
    resultLayout->addSpacing(12);
    resultLayout->addWidget(reveal);
    resultLayout->addWidget(share);
    layout->addWidget(resultRow_);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    const QFont captionFont = styledFont(TextStyle::caption);
    auto* savesTo = new QLabel(QStringLiteral("Saves to"), this);
    savesTo->setFont(captionFont);
    tint(savesTo, Colors::secondary(palette()));
    folder_ = new ElidedLabel(Qt::ElideMiddle, this);
    folder_->setFont(captionFont);
    folder_->setHelp(QStringLiteral("Change in Settings \u25b8 Locations"));
    savesTo->setToolTip(QStringLiteral("Change in Settings \u25b8 Locations"));
    tint(folder_, Colors::secondary(palette()));
    cancelExport_ = plainButton(QStringLiteral("Cancel export"), this);
    connect(cancelExport_, &QPushButton::clicked, this, &ExportSheet::cancelExport);
    close_ = plainButton(QStringLiteral("Cancel"), this);
    connect(close_, &QPushButton::clicked, this, &ExportSheet::reject);
    export_ = new QPushButton(QStringLiteral("Export"), this);
    connect(export_, &QPushButton::clicked, this, &ExportSheet::start);
    bottom->addWidget(savesTo);
    bottom->addWidget(folder_, 1);
    bottom->addSpacing(12);
    bottom->addWidget(cancelExport_);
    bottom->addWidget(close_);
    bottom->addWidget(export_);
    layout->addLayout(bottom);

    for (const auto& id : subject_.sources) {
        if (const auto ride = model_.item(id)) sourceNames_[id] = ride->ride()->name();
        if (const auto photo = model_.photo(id)) sourceNames_[id] = photo->photo()->name();
    }
    // A ride or photo set aside while the sheet is open (its file holds another recording now) leaves the video:
    // the sheet says so and shows what it makes now, before the next export makes it.
    observe(&model_, {AppModel::Field::rides, AppModel::Field::photos}, this, [this] { sourcesChanged(); });
    observe(&model_, {AppModel::Field::projectURL}, this, [this] { refresh(); });
    observe(&model_.settings(), {AppSettings::Field::exportsPerProject, AppSettings::Field::exportsFolder}, this,
            [this] { refresh(); });
    refresh();
    export_->setFocus(Qt::OtherFocusReason);
}

ExportSheet::~ExportSheet() = default;

namespace {

/// `subject`'s builder, run once the files of its rides and photos were admitted through their gates on the export's
/// worker: where one holds another recording now, its gate has the item set aside and the rider told, and the export
/// fails without writing anything. What changes while the video is written, the export's readers find.
ExportBuilder judgedFirst(AppModel& model, const ExportSubject& subject) {
    if (subject.sources.empty()) return subject.make;
    return [judge = MediaGate::of(model).judgeBefore(subject.sources), make = subject.make](const ExportPreset& preset,
                                                                                            std::stop_token stop) {
        judge(stop);
        return make(preset, stop);
    };
}

}  // namespace

std::filesystem::path ExportSheet::folder() const {
    return model_.settings().projectExportsFolder(model_.projectURL());
}

std::optional<std::string> ExportSheet::lostText() const {
    if (lost_.empty()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& name : lost_) names.push_back(isolatedName(name));
    const bool one = names.size() == 1;
    const std::string kept = joinedNames(names) + (one ? " is" : " are") + " kept aside by the project now";
    if (nothingLeft_) return kept + ": nothing is left to export.";
    return kept + (one ? ", and this video leaves it out." : ", and this video leaves them out.");
}

QString ExportSheet::caption() const { return caption_->text(); }

void ExportSheet::sourcesChanged() {
    bool gone = false;
    for (const auto& id : subject_.sources) {
        if (model_.item(id) || model_.photo(id)) continue;
        gone = true;
        const auto name = sourceNames_.find(id);
        const std::string shown = name == sourceNames_.end() ? std::string("A file") : name->second;
        if (std::find(lost_.begin(), lost_.end(), shown) == lost_.end()) lost_.push_back(shown);
    }
    if (!gone) return;
    // A running export fails at its next read of that file; what it makes now is shown once it has ended.
    if (run_) {
        remakeAfterRun_ = true;
        return;
    }
    remake();
}

void ExportSheet::remake() {
    remakeAfterRun_ = false;
    std::optional<ExportSubject> next = remake_ ? remake_() : std::nullopt;
    if (next) {
        for (const auto& id : next->sources) {
            if (sourceNames_.contains(id)) continue;
            if (const auto ride = model_.item(id)) sourceNames_[id] = ride->ride()->name();
            if (const auto photo = model_.photo(id)) sourceNames_[id] = photo->photo()->name();
        }
        subject_ = std::move(*next);
    } else {
        nothingLeft_ = true;
    }
    caption_->setText(qtext(subject_.title));
    // What the sheet said of the last export was of the video as it was.
    output_.reset();
    refresh();
}

void ExportSheet::choose(const std::string& presetID) {
    if (run_) return;
    presetID_ = presetID;
    refresh();
}

void ExportSheet::start() {
    if (run_ || nothingLeft_) return;
    const ExportPreset preset = ExportTexts::effectivePreset(presetID_);
    // A folder that cannot be made is not reported here: the write that follows fails with its own words.
    const std::filesystem::path into = AppSettings::prepare(folder());
    const std::filesystem::path target = uniqueExportPath(into, subject_.baseName, preset, runningExportTargets());
    error_.reset();
    output_.reset();
    progress_ = 0;
    started_ = model_.scheduler().now();
    run_ = startExport(
        model_, preset, target, judgedFirst(model_, subject_), this, [this](double fraction) { received(fraction); },
        [this](const ExportEnd& end) { ended(end); }, writer_,
        [into, base = subject_.baseName, preset](int number) { return into / exportFileName(base, preset, number); });
    const bool focused = export_->hasFocus();
    refresh();
    if (focused) cancelExport_->setFocus(Qt::OtherFocusReason);
}

void ExportSheet::cancelExport() {
    if (run_) run_->task.cancel();
}

void ExportSheet::received(double fraction) {
    if (!run_) return;
    progress_ = fraction;
    refreshProgress();
}

void ExportSheet::ended(const ExportEnd& end) {
    run_.reset();
    // Nothing is left to stop.
    if (stopQuestion_) stopQuestion_->done(0);
    const bool focused = cancelExport_->hasFocus();
    switch (end.kind) {
    case ExportEnd::Kind::written:
        output_ = end.file;
        writtenWith_ = presetID_;  // the cards stay locked while an export runs
        break;
    case ExportEnd::Kind::failed:
        error_ = end.error;
        progress_.reset();
        break;
    case ExportEnd::Kind::cancelled:
        progress_.reset();
        break;
    }
    if (remakeAfterRun_) remake();
    refresh();
    // After a video is written, Return closes the sheet rather than writing it again as "… 2".
    if (focused) (output_ ? close_ : export_)->setFocus(Qt::OtherFocusReason);
}

void ExportSheet::reject() {
    // Escape while the video is written is no request to end the program: it asks whether to stop the export.
    if (run_) {
        askToStop();
        return;
    }
    QDialog::reject();
}

void ExportSheet::askToStop() {
    if (stopQuestion_) return;
    stopQuestion_ = new Alert(this, qtext(ExportTexts::kStopTitle), qtext(ExportTexts::kStopMessage),
                              {{qtext(ExportTexts::kKeepExporting), AlertButton::Role::cancel},
                               {qtext(ExportTexts::kStopExport), AlertButton::Role::destructive}});
    stopQuestion_->setObjectName(QStringLiteral("StopExportQuestion"));
    connect(stopQuestion_, &Alert::responded, this, [this](int response) {
        if (response == Alert::kFirstButton + 1) cancelExport();
    });
    stopQuestion_->open();
}

void ExportSheet::closeEvent(QCloseEvent* event) {
    // Closing the sheet is no request to end the program either: it asks what Escape asks.
    if (run_) {
        event->ignore();
        askToStop();
        return;
    }
    QDialog::closeEvent(event);
}

void ExportSheet::refresh() {
    const ExportPreset preset = ExportTexts::effectivePreset(presetID_);
    for (const auto& [id, card] : cards_) {
        card->setChecked(id == presetID_);
        // Locked while an export runs only: the next export may take another preset.
        card->setEnabled(!run_);
    }
    format_->setText(qtext(ExportTexts::formatLine(preset)));
    size_->setText(qtext(ExportTexts::sizeLine(subject_.duration, preset)));
    notes_->setText(qtext(preset.notes));
    const auto warning = ExportTexts::lengthWarning(subject_.duration, preset);
    warning_->setVisible(warning.has_value());
    warningText_->setText(qtext(warning.value_or("")));

    refreshProgress();
    const auto lost = lostText();
    lostRow_->setVisible(lost.has_value());
    lostText_->setText(qtext(lost.value_or("")));
    errorRow_->setVisible(error_.has_value());
    errorText_->setText(qtext(error_.value_or("")));
    resultRow_->setVisible(output_.has_value());
    resultName_->setText(output_ ? qtext(output_->filename().string()) : QString());

    folder_->setText(qtext(homeAbbreviated(folder())));
    cancelExport_->setVisible(run_.has_value());
    close_->setVisible(!run_);
    close_->setText(output_ ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    export_->setVisible(!run_);
    export_->setEnabled(!nothingLeft_);
    // Return and Escape keep to the buttons on show: Return exports while Export shows, but for the video just
    // written, which it would write again as "… 2": Done takes it then, until another preset is chosen.
    const bool written = output_ && writtenWith_ == presetID_;
    setTakesReturn(*export_, !run_ && !written && !nothingLeft_);
    setTakesReturn(*close_, !run_ && (written || nothingLeft_));
    fitHeight();
}

void ExportSheet::fitHeight() {
    // Rows come and go and the error wraps: the sheet takes the height its content needs at its width, as
    // far as the screen has room; the presets scroll in what is left.
    QLayout* content = layout();
    content->activate();
    const int needed =
        content->hasHeightForWidth() ? content->totalHeightForWidth(width()) : content->totalSizeHint().height();
    const int shown = std::min(needed, roomOnScreen(*this).height());
    if (shown > 0 && shown != height()) resize(width(), shown);
}

void ExportSheet::refreshProgress() {
    progressRow_->setVisible(progress_.has_value());
    if (!progress_) return;
    const int percent = ExportTexts::wholePercent(*progress_);
    if (bar_->value() != percent) bar_->setValue(percent);
    const std::optional<double> elapsed =
        started_ ? std::optional<double>(model_.scheduler().now() - *started_) : std::nullopt;
    const QString shown = qtext(ExportTexts::progressText(*progress_, elapsed));
    if (progressText_->text() != shown) progressText_->setText(shown);
}

ExportSheet* openExportSheet(QWidget* parent, AppModel& model, ExportSubject subject, Desktop* desktop) {
    auto* sheet = new ExportSheet(model, std::move(subject), desktop, parent);
    sheet->open();
    return sheet;
}

}  // namespace quarrow::app
