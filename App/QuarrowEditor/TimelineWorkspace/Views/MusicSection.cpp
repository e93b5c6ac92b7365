/*
 * Builds the rows of the music form once, then shows, hides and fills them by the state of the
 * model. A control writes through editMusicSettings or TimelineSet, or asks the host with
 * chooseMusic; the model's change then runs refresh, which sets the rows from the model again.
 * While refresh sets the pickers and sliders it blocks their signals, so showing a value does not
 * write it back. The constructor has to create the widgets before its closing refresh, which uses
 * them.
 */
#include "TimelineWorkspace/Views/MusicSection.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/TimelineSet.h"
#include "Inspectors/LogoEdit.h"
#include "Platform/Foundation/StoredEnum.h"
#include "ProjectFiles/ProjectSession.h"
#include "Support/Observable.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"
#include "TimelineWorkspace/MusicSectionRules.h"
#include "TimelineWorkspace/Views/MusicWaveform.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace quarrow::app {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The levels' sliders move in thousandths, smooth to the hand, and land on 0.9 and 0.25 exactly.
constexpr SliderScale kLevelScale{0, 1};

// The side is in logical pixels and the ratio scales the picture for the screen: a side of 16 at
// ratio 2 asks for 32 by 32 device pixels shown in a 16 by 16 label. The label has no parent yet;
// the layout that takes it in gives it one.
QLabel* symbolLabel(const QIcon& icon, int side, qreal ratio) {
    auto* label = new QLabel;
    label->setPixmap(icon.pixmap(QSize(side, side), ratio));
    label->setFixedSize(side, side);
    return label;
}

}  // namespace

MusicSection::MusicSection(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new FormSection(QStringLiteral("Music"), this);
    layout->addWidget(form_);

    // While the first song loads.
    loadingRow_ = new QWidget;
    loadingRow_->setObjectName(QStringLiteral("MusicLoading"));
    auto* loading = new QHBoxLayout(loadingRow_);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    auto* spinner = new QProgressBar;
    // An equal minimum and maximum of 0 make Qt draw a busy bar without a percentage, since no
    // progress is known here.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    loading->addWidget(spinner);
    auto* finding = new QLabel(qs(kFindingTheBeat));
    Colors::dimText(finding);
    loading->addWidget(finding);
    loading->addStretch(1);
    form_->addRow(loadingRow_);

    // Without a song.
    addButton_ = new QPushButton(Symbols::icon("music.note"), qs(kAddMusicTitle));
    addButton_->setObjectName(QStringLiteral("MusicAddButton"));
    connect(addButton_, &QPushButton::clicked, this, &MusicSection::chooseMusic);
    form_->addRow(addButton_);

    // A song the project keeps though its file was not where it was: its name, and how it comes back.
    missingRow_ = new QWidget;
    missingRow_->setObjectName(QStringLiteral("MusicMissing"));
    auto* missing = new QHBoxLayout(missingRow_);
    missing->setContentsMargins(0, 0, 0, 0);
    missing->setSpacing(8);
    missing->addWidget(symbolLabel(Symbols::tinted("exclamationmark.triangle.fill", Colors::yellow()),
                                   QFontMetrics(font()).height(), devicePixelRatioF()),
                       0, Qt::AlignVCenter);
    auto* missingNames = new QVBoxLayout;
    missingNames->setSpacing(1);
    missingName_ = new ElidedLabel(Qt::ElideMiddle);
    missingName_->setObjectName(QStringLiteral("MusicMissingName"));
    missingNames->addWidget(missingName_);
    auto* missingDetails = new QLabel(qs(kMissingSongDetails));
    missingDetails->setFont(styledFont(TextStyle::caption, font()));
    Colors::dimText(missingDetails);
    missingNames->addWidget(missingDetails);
    missing->addLayout(missingNames, 1);
    missing->addSpacing(4);
    // Another song takes its place as Add Music would; the project keeps this one until then.
    auto* missingMenuButton = new QToolButton;
    missingMenuButton->setObjectName(QStringLiteral("MusicMissingMenuButton"));
    missingMenuButton->setIcon(Symbols::icon("ellipsis.circle"));
    missingMenuButton->setAutoRaise(true);
    missingMenuButton->setPopupMode(QToolButton::InstantPopup);
    // A tool button with a menu draws a small arrow of its own; this hides it and takes its width
    // away, so only the ellipsis shows.
    missingMenuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto* missingMenu = new QMenu(missingMenuButton);
    connect(missingMenu->addAction(qs(kReplaceMusicTitle)), &QAction::triggered, this, &MusicSection::chooseMusic);
    missingMenuButton->setMenu(missingMenu);
    missing->addWidget(missingMenuButton, 0, Qt::AlignVCenter);
    form_->addRow(missingRow_);

    // The song: its name and details, with the menu.
    songRow_ = new QWidget;
    songRow_->setObjectName(QStringLiteral("MusicSong"));
    auto* song = new QHBoxLayout(songRow_);
    song->setContentsMargins(0, 0, 0, 0);
    song->setSpacing(8);
    const int noteSide = QFontMetrics(font()).height();
    song->addWidget(
        symbolLabel(Symbols::tinted("music.note", Colors::accent(palette())), noteSide, devicePixelRatioF()), 0,
        Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    // Cutting a long name in the middle keeps both its beginning and its end readable.
    name_ = new ElidedLabel(Qt::ElideMiddle);
    name_->setObjectName(QStringLiteral("MusicName"));
    names->addWidget(name_);
    details_ = new QLabel;
    details_->setObjectName(QStringLiteral("MusicDetails"));
    details_->setFont(monospacedDigits(styledFont(TextStyle::caption, font())));
    Colors::dimText(details_);
    names->addWidget(details_);
    song->addLayout(names, 1);
    song->addSpacing(4);
    menuButton_ = new QToolButton;
    menuButton_->setObjectName(QStringLiteral("MusicMenuButton"));
    menuButton_->setIcon(Symbols::icon("ellipsis.circle"));
    menuButton_->setAutoRaise(true);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    menu_ = new QMenu(menuButton_);
    connect(menu_->addAction(qs(kReplaceMusicTitle)), &QAction::triggered, this, &MusicSection::chooseMusic);
    // Removing acts on the timeline set directly, while Replace above only asks the host for a
    // file. The rows change when the model announces the new state, not here.
    connect(menu_->addAction(qs(kRemoveMusicTitle)), &QAction::triggered, this,
            [this] { TimelineSet::of(model_).removeMusic(); });
    menuButton_->setMenu(menu_);
    song->addWidget(menuButton_, 0, Qt::AlignVCenter);
    form_->addRow(songRow_);

    waveform_ = new MusicWaveform;
    waveform_->setObjectName(QStringLiteral("MusicWaveform"));
    // The raw start is stored; the window shows it snapped to the beat when the cuts follow one.
    connect(waveform_, &MusicWaveform::startChosen, this,
            [this](double start) { editMusicSettings(model_, [start](MusicSettings& s) { s.offset = start; }); });
    form_->addRow(waveform_);

    cuts_ = new QComboBox;
    cuts_->setObjectName(QStringLiteral("MusicCuts"));
    // The enum value goes along as item data, so neither writing nor showing a choice relies on
    // the order of the items.
    for (const BeatSnap snap : base::allCases<BeatSnap>()) cuts_->addItem(qs(cutsTitle(snap)), static_cast<int>(snap));
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so refresh
    // does not come back through here.
    connect(cuts_, &QComboBox::activated, this, [this](int index) {
        const auto snap = static_cast<BeatSnap>(cuts_->itemData(index).toInt());
        editMusicSettings(model_, [snap](MusicSettings& s) { s.snap = snap; });
    });
    form_->addRow(QStringLiteral("Cuts"), cuts_);

    // sliderRow creates the label and the slider and stores them in the two members passed by
    // reference, so volume_ is null until this call returns and may be used only after it. The
    // calls also add the rows, so their order is the order on screen.
    volumeRow_ = sliderRow(volumeLabel_, volume_, QStringLiteral("MusicVolume"));
    volume_->setRange(0, kLevelScale.steps());
    // valueChanged fires on each step of a drag, so the level is written to the model while the
    // handle moves, not just on release.
    connect(volume_, &QSlider::valueChanged, this, [this](int step) {
        editMusicSettings(model_, [volume = kLevelScale.value(step)](MusicSettings& s) { s.volume = volume; });
    });
    rideVolumeRow_ = sliderRow(rideVolumeLabel_, rideVolume_, QStringLiteral("MusicRideVolume"));
    rideVolume_->setRange(0, kLevelScale.steps());
    rideVolumeRow_->setToolTip(qs(kRideAudioToolTip));
    connect(rideVolume_, &QSlider::valueChanged, this, [this](int step) {
        editMusicSettings(model_, [volume = kLevelScale.value(step)](MusicSettings& s) { s.rideVolume = volume; });
    });
    // This slider counts steps of its own rather than thousandths: fadeOutSeconds turns a step
    // into seconds here, and fadeOutStep turns seconds into a step in refresh. The two must stay
    // inverse to each other, or the handle would land beside the place the user chose.
    fadeOutRow_ = sliderRow(fadeOutLabel_, fadeOut_, QStringLiteral("MusicFadeOut"));
    fadeOut_->setRange(0, kFadeOutSteps);
    fadeOut_->setPageStep(2);
    connect(fadeOut_, &QSlider::valueChanged, this, [this](int step) {
        editMusicSettings(model_, [seconds = fadeOutSeconds(step)](MusicSettings& s) { s.fadeOut = seconds; });
    });
    // A page is a tenth of the scale, so one click beside the handle moves a level by 10%, for
    // example from 0.25 to 0.35.
    for (QSlider* level : {volume_, rideVolume_}) level->setPageStep(kLevelScale.steps() / 10);

    // The captions under the box: what songs are taken while there is none, and that the song runs out
    // before the montage ends. Under the box rather than in it, since a form row takes the height of its
    // size hint and would cut a wrapped caption short.
    note_ = form_->footer();
    note_->setObjectName(QStringLiteral("MusicNote"));
    const int infoSide = QFontMetrics(note_->font()).height();
    noteIcon_ =
        symbolLabel(Symbols::tinted("info.circle", Colors::secondary(palette())), infoSide, devicePixelRatioF());
    // Index 0 puts the icon before the text in the footer row, and the top alignment keeps it
    // beside the first line when the caption wraps.
    form_->footerRow()->insertWidget(0, noteIcon_, 0, Qt::AlignTop);
    form_->footerRow()->setSpacing(4);

    // The span shown on the waveform and the note about the song's end depend on the montage's
    // length as well as on the song, so fields of the clips and their sources stand here beside
    // the music ones. A new input to refresh needs its field in this list, or the section would
    // show an old value.
    observe(&model_,
            {AppModel::Field::music, AppModel::Field::musicLoading, AppModel::Field::musicSettings,
             AppModel::Field::timeline, AppModel::Field::defaultTransition, AppModel::Field::rides,
             AppModel::Field::photos, AppModel::Field::activeTimelineID, AppModel::Field::leftOutIDs},
            this, [this] { refresh(); });
    refresh();
}

// Makes one form row of a text with a slider beside it and hands back all three: the row as the
// result, for showing and hiding, the label and the slider through the references. The row's
// object name is the slider's with "Row" added.
QWidget* MusicSection::sliderRow(QLabel*& label, QSlider*& slider, const QString& name) {
    auto* row = new QWidget;
    row->setObjectName(name + QStringLiteral("Row"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    label = new QLabel;
    // The font has to be set before the minimum width is taken, since the width is measured with
    // the label's own font.
    label->setFont(monospacedDigits(font()));
    // Wide enough for the longest text of each, so the slider does not jump as the number changes.
    label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("Ride audio 100%")));
    line->addWidget(label);
    slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name);
    line->addWidget(slider, 1);
    form_->addRow(row);
    return row;
}

void MusicSection::refresh() {
    const auto& song = model_.music();
    // A song already present wins over loading, so while a replacement loads the old song's rows
    // stay. The kept song is looked up only when there is neither a song nor one loading, which
    // leaves exactly one state to show: song, loading, missing or the add button.
    const bool loading = !song && model_.musicLoading();
    const auto kept = song || loading ? std::nullopt : ProjectSession::of(model_).keptSong();
    form_->setRowVisible(loadingRow_, loading);
    form_->setRowVisible(addButton_, !song && !loading && !kept);
    form_->setRowVisible(missingRow_, kept.has_value());
    // The casts give the list's entries one common type, which a braced list in a range-for needs.
    // These rows show and hide together with the song.
    for (QWidget* row : {songRow_, static_cast<QWidget*>(waveform_), static_cast<QWidget*>(cuts_), volumeRow_,
                         rideVolumeRow_, fadeOutRow_})
        form_->setRowVisible(row, song.has_value());
    // The song's controls are hidden in this state, so they keep their last values; they are set
    // again once there is a song.
    if (kept) {
        missingName_->setText(qs(keptSongTitle(kept->url())));
        missingRow_->setToolTip(qs(homeAbbreviated(kept->url())));
        showNote(std::string(kMissingSongNote), true);
        return;
    }
    if (!song) {
        // The kinds of song are named only beside the add button. While a song loads the caption
        // is hidden, as the loading row has its own text.
        showNote(loading ? std::nullopt : std::optional<std::string>(musicKindsNote()), false);
        return;
    }

    const MusicSettings& settings = model_.musicSettings();
    // One span serves both the waveform's window and the closing note, so the two agree about
    // where the song stops. Its start can differ from the stored offset when the cuts follow the
    // beat.
    const MusicSpan span = musicSpan(*song, settings, montageLength(model_));
    name_->setText(qs(songTitle(*song)));
    details_->setText(qs(musicDetails(*song)));
    waveform_->setSong(song->analysis.envelope, song->duration);
    waveform_->setWindow(span.start, span.window);

    const bool beat = song->analysis.hasBeat();
    // Without a beat the picker is disabled but still shows the stored choice, which is left
    // unchanged in the settings.
    cuts_->setEnabled(beat);
    cuts_->setToolTip(qs(cutsToolTip(beat)));
    volumeLabel_->setText(qs(musicLevelLabel(settings.volume)));
    rideVolumeLabel_->setText(qs(rideAudioLabel(settings.rideVolume)));
    fadeOutLabel_->setText(qs(fadeOutLabel(settings.fadeOut)));
    {
        // setValue emits valueChanged when the step changes, and the sliders' handlers write to
        // the model. Without the blockers a refresh would write values rounded to whole steps back
        // into the settings, in the middle of reading them. The block ends before the note is set.
        const QSignalBlocker blockCuts(cuts_);
        const QSignalBlocker blockVolume(volume_);
        const QSignalBlocker blockRide(rideVolume_);
        const QSignalBlocker blockFade(fadeOut_);
        // findData gives -1 for a value that is not in the list, and the picker then shows no
        // choice.
        cuts_->setCurrentIndex(cuts_->findData(static_cast<int>(settings.snap)));
        volume_->setValue(kLevelScale.step(settings.volume));
        rideVolume_->setValue(kLevelScale.step(settings.rideVolume));
        fadeOut_->setValue(fadeOutStep(settings.fadeOut));
    }

    showNote(runsOutNote(span), true);
}

// Without a text both the caption and its icon are hidden, whatever the icon flag says; the flag
// matters only when there is a text.
void MusicSection::showNote(const std::optional<std::string>& text, bool icon) {
    note_->setText(text ? qs(*text) : QString());
    note_->setVisible(text.has_value());
    noteIcon_->setVisible(text.has_value() && icon);
}

}  // namespace quarrow::app
