/*
 * Shows one post as a form and passes the user's changes on to the model. `post_` is a copy for
 * display: the handlers here leave it alone and change the post through `edit`, and `refresh`, run
 * on each change signal of the model, reads the copy again. `refresh` then updates the header, the
 * notes, the video section and, only if the post or its resolved form differs, the text sections.
 * Looking up facts is kept apart from drawing: it needs a visible editor and a key that has
 * changed. The constructor builds the widgets before it connects anything, since a refresh touches
 * nearly all of them.
 */
#include "PublishWorkspace/Views/PostEditor.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/EditWatch.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostFacts.h"
#include "PublishWorkspace/PostRenderer.h"
#include "PublishWorkspace/PublishViewRules.h"
#include "PublishWorkspace/Views/PostList.h"
#include "PublishWorkspace/Views/PostSections.h"
#include "Support/Desktop.h"
#include "Support/MediaCopier.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/ElidingLineEdit.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quarrow::app {

namespace {

constexpr int kHeaderSpacing = 10;
constexpr int kShowsSpacing = 6;
constexpr int kNotesMinLines = 2;
constexpr int kNotesMaxLines = 6;

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A symbol and a callout-size text beside it, in one colour: the editor's inline notes.
QWidget* noteLabel(std::string_view symbol, const QColor& color, const QString& name, QWidget* parent) {
    auto* note = new QWidget(parent);
    note->setObjectName(name);
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(note);
    const QFont font = styledFont(TextStyle::callout);
    // The icon is as high as one line of the text and sits at the top, so it stands beside the
    // first line when the text wraps.
    const int side = QFontMetrics(font).height();
    icon->setPixmap(Symbols::tinted(symbol, color).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    auto* label = new QLabel(note);
    // `setNote` finds the label by this name, so the two must change together.
    label->setObjectName(QStringLiteral("NoteText"));
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    row->addWidget(label, 1);
    return note;
}

// A text and the buttons after it, the buttons on a line of their own below the text when the two do not
// fit side by side: a narrow column would otherwise cut the buttons off at its edge.
class ButtonsAfterText final : public QWidget {
public:
    explicit ButtonsAfterText(QWidget* parent)
        : QWidget(parent),
          row_(new QBoxLayout(QBoxLayout::LeftToRight, this)),
          text_(new QHBoxLayout),
          buttons_(new QHBoxLayout) {
        row_->setContentsMargins(0, 0, 0, 0);
        // The text takes all the spare width, which keeps the buttons at the right edge while both
        // share a line.
        row_->addLayout(text_, 1);
        row_->addLayout(buttons_);
        row_->setAlignment(buttons_, Qt::AlignLeft);
    }
    QHBoxLayout* text() const { return text_; }
    QHBoxLayout* buttons() const { return buttons_; }

    // Reporting the one-line width here would keep the parent's layout from ever making the row
    // narrow enough to stack. With a text of at least 120 and buttons of 200 the minimum width is
    // 200, not their sum.
    QSize minimumSizeHint() const override {
        // Stacked, the row needs only its wider line.
        return {std::max(text_->minimumSize().width(), buttons_->sizeHint().width()),
                QWidget::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange();
    }
    bool event(QEvent* event) override {
        // Another button text or a hidden button changes what fits.
        if (event->type() == QEvent::LayoutRequest) arrange();
        return QWidget::event(event);
    }

private:
    // Compares the width at hand with what one line needs. With a text of at least 120, a spacing
    // of 6 and buttons of 200 that is 326: a width of 325 stacks the two, 326 keeps them side by
    // side.
    void arrange() {
        const int inOneLine = text_->minimumSize().width() + row_->spacing() + buttons_->sizeHint().width();
        const auto direction = width() < inOneLine ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (row_->direction() != direction) row_->setDirection(direction);
    }

    QBoxLayout* row_;
    QHBoxLayout* text_;
    QHBoxLayout* buttons_;
};

// Fills the picker only when its entries changed, so a refresh never closes an open list under the pointer.
void fillPicker(QComboBox* picker, const std::vector<std::pair<QString, QString>>& entries, const QString& current) {
    const QSignalBlocker blocker(picker);
    bool same = picker->count() == static_cast<int>(entries.size());
    // Title and data both have to match, so a renamed timeline or a new order counts as a change.
    // The loop ends at the first difference.
    for (int i = 0; same && i < picker->count(); ++i) {
        const auto& entry = entries[static_cast<std::size_t>(i)];
        same = picker->itemText(i) == entry.first && picker->itemData(i).toString() == entry.second;
    }
    if (!same) {
        picker->clear();
        for (const auto& [title, data] : entries) picker->addItem(title, data);
    }
    // Set even when the entries stayed the same, because the post may now point to another of
    // them. Data that no entry holds gives -1, which shows no selection.
    picker->setCurrentIndex(picker->findData(current));
}

// Without a value the note is hidden and keeps its old text. A note that fills a form row of its
// own needs that row hidden as well, which is left to the caller.
void setNote(QWidget* note, const std::optional<std::string>& value) {
    note->setVisible(value.has_value());
    if (value) note->findChild<QLabel*>(QStringLiteral("NoteText"))->setText(QString::fromStdString(*value));
}

}  // namespace

// Colours only the active and inactive groups, so a disabled button keeps its greyed look. The
// colours stay until the button is given another palette, as `refreshRenderRow` does for "Render
// Again".
void makeProminent(QPushButton* button) {
    QPalette prominent = button->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, Colors::accent(button->palette()));
        prominent.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button->setPalette(prominent);
}

HashtagSetPrompt::HashtagSetPrompt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HashtagSetPrompt"));
    setWindowTitle(QStringLiteral("Save Hashtag Set"));
    setWindowModality(Qt::WindowModal);
    // The code that opens the prompt never deletes it. Qt frees it through `deleteLater` after it
    // closes, so a handler of `accepted` can still read the name field.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Save Hashtag Set"), this);
    title->setFont(styledFont(TextStyle::headline));
    column->addWidget(title);
    auto* message = new QLabel(QStringLiteral("Keeps these hashtags to use in any project's posts."), this);
    message->setWordWrap(true);
    column->addWidget(message);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("HashtagSetName"));
    name_->setPlaceholderText(QStringLiteral("Name"));
    column->addWidget(name_);
    auto* buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save_->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    setMinimumWidth(300);
    keepOnScreen(*this);
}

// The build functions already read `post_`, so it is copied from the model before they run. An id
// the model doesn't know gives an empty post instead of a failure.
PostEditor::PostEditor(AppModel& model, Desktop& desktop, const base::Uuid& postID, QWidget* parent)
    : QWidget(parent),
      model_(model),
      desktop_(desktop),
      postID_(postID),
      post_(postWithID(model, postID).value_or(PublishPost("", PublishPlatform::youtube, {}))) {
    setObjectName(QStringLiteral("PostEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new GroupedForm(this);
    form_->setObjectName(QStringLiteral("PostEditorForm"));
    layout->addWidget(form_);

    // Each call adds its section at the end of the form, so the order of the calls is the order on
    // screen. `buildRenderRow` is called from within the video section because it needs `video_`
    // as its parent.
    buildHeader();
    buildVideoSection();
    buildSections();
    buildNotes();
    form_->column()->addStretch(1);

    // What the editor shows depends on the post, its timeline, its rides and the render's progress; the
    // checks are cheap (the fingerprint is cached), so any change of the model refreshes.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        // The watches hang on the single ride items, so a changed list of rides needs them set up
        // afresh before the redraw.
        if (field == AppModel::Field::rides) watchRides();
        refresh();
    });
    // An edit of a ride or photo (its picture, its titles) is no change of the model's own fields, but the video
    // may be out of date by it: the editor looks again once edits settle.
    connect(&EditWatch::of(model_), &EditWatch::documentSettled, this, [this] { refresh(); });
    // The signals above tell only of later changes, so both steps run once here for the state the
    // editor opens on.
    watchRides();
    refresh();
}

PostEditor::~PostEditor() {
    // The sections' list fields commit what was typed as they go; that edit must not refresh a half-gone editor.
    disconnect(&model_, nullptr, this, nullptr);
    // These are separate connections to the ride items, which disconnecting from the model doesn't
    // touch.
    for (const auto& watch : rideWatches_) disconnect(watch);
}

// Changes the model's post, found by its id, and not the copy in `post_`. Code that runs after an
// edit should count on the copy being new only once `refresh` has run.
void PostEditor::edit(const std::function<void(PublishPost&)>& change) { editPost(model_, postID_, change); }

void PostEditor::buildHeader() {
    auto* section = new QWidget(form_);
    section->setObjectName(QStringLiteral("PostHeader"));
    auto* row = new QHBoxLayout(section);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(kHeaderSpacing);
    symbol_ = new QLabel(section);
    symbol_->setObjectName(QStringLiteral("PostSymbol"));
    const int side = QFontMetrics(styledFont(TextStyle::title2)).height();
    // Drawn once, for the platform the post has when the editor opens; `refresh` doesn't draw it
    // again.
    symbol_->setPixmap(
        Symbols::tinted(publish::platformSymbol(post_.platform), Colors::accent(palette())).pixmap(side, side));
    row->addWidget(symbol_);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    name_ = new ElidingLineEdit(section);
    name_->setObjectName(QStringLiteral("PostNameField"));
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setFrame(false);
    QFont nameFont = styledFont(TextStyle::title3);
    nameFont.setWeight(QFont::DemiBold);
    name_->setFont(nameFont);
    name_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // `textEdited` reports typing only, so a name set by `refresh` doesn't come back as an edit.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& typed) { edit([&](PublishPost& p) { p.name = typed.toStdString(); }); });
    column->addWidget(name_);
    caption_ = new QLabel(section);
    caption_->setObjectName(QStringLiteral("PostCaption"));
    caption_->setFont(styledFont(TextStyle::caption));
    // Wrapped, so that the platform and date stay whole in a narrow column.
    caption_->setWordWrap(true);
    Colors::dimText(caption_);
    column->addWidget(caption_);
    row->addLayout(column, 1);

    badge_ = new StatusBadge(section);
    row->addWidget(badge_);
    form_->addSection(section);
}

void PostEditor::buildVideoSection() {
    video_ = new FormSection(QStringLiteral("Video"), form_);
    video_->setObjectName(QStringLiteral("VideoSection"));

    timeline_ = new QComboBox(video_);
    timeline_->setObjectName(QStringLiteral("TimelinePicker"));
    // An entry carries the timeline's id as text. Text that doesn't parse as an id leaves the post
    // unchanged.
    connect(timeline_, &QComboBox::activated, this, [this](int index) {
        const auto id = base::Uuid::parse(timeline_->itemData(index).toString().toStdString());
        if (id) edit([&](PublishPost& p) { p.timelineID = *id; });
    });
    video_->addRow(QStringLiteral("Timeline"), timeline_);

    showsRow_ = new QWidget(video_);
    auto* shows = new QHBoxLayout(showsRow_);
    shows->setContentsMargins(0, 0, 0, 0);
    shows->setSpacing(kShowsSpacing);
    shows_ = new ElidedLabel(Qt::ElideRight, showsRow_);
    shows_->setObjectName(QStringLiteral("ShowsText"));
    shows->addWidget(shows_, 1);
    useInOut_ = new QPushButton(QStringLiteral("Use Current In–Out"), showsRow_);
    useInOut_->setObjectName(QStringLiteral("UseCurrentInOut"));
    useInOut_->setFont(styledFont(TextStyle::callout));
    connect(useInOut_, &QPushButton::clicked, this, [this] {
        // Worked out again at the click, so the post gets the In–Out as it is now and not as it
        // was when the button appeared. If a clip runs from 10 to 20 and the In–Out is now 12 to
        // 30, the post keeps its path and becomes 12 to 30.
        const auto moved = publish::movedInOut(model_, post_);
        if (!moved) return;
        edit([&](PublishPost& p) { p.source = PublishPost::Source::clip(p.source.path, moved->start, moved->end); });
    });
    shows->addWidget(useInOut_);
    video_->addRow(QStringLiteral("Shows"), showsRow_);

    strava_ = new QLabel(text(publish::kStravaNote), video_);
    strava_->setObjectName(QStringLiteral("StravaNote"));
    strava_->setFont(styledFont(TextStyle::callout));
    strava_->setWordWrap(true);
    Colors::dimText(strava_);
    video_->addRow(strava_);

    format_ = new QComboBox(video_);
    format_->setObjectName(QStringLiteral("FormatPicker"));
    connect(format_, &QComboBox::activated, this, [this](int index) {
        const std::string id = format_->itemData(index).toString().toStdString();
        edit([&](PublishPost& p) { p.presetID = id; });
    });
    video_->addRow(QStringLiteral("Format"), format_);

    cropNote_ = noteLabel("crop", Colors::secondary(palette()), QStringLiteral("CropNote"), video_);
    video_->addRow(cropNote_);
    lengthWarning_ =
        noteLabel("exclamationmark.triangle.fill", Colors::orange(), QStringLiteral("LengthWarning"), video_);
    video_->addRow(lengthWarning_);
    video_->addRow(buildRenderRow());
    form_->addSection(video_);
}

QWidget* PostEditor::buildRenderRow() {
    // A stack of two pages: page 0 shows a running render, page 1 everything else.
    // `refreshRenderRow` picks them by index, so the order in which they are added here matters.
    renderRow_ = new QStackedWidget(video_);
    renderRow_->setObjectName(QStringLiteral("RenderRow"));

    auto* rendering = new QWidget(renderRow_);
    rendering->setObjectName(QStringLiteral("RenderProgress"));
    auto* progressRow = new QHBoxLayout(rendering);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar(rendering);
    // A thousand steps let the bar move by tenths of a percent, finer than the whole number beside
    // it.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progressRow->addWidget(progress_, 1);
    percent_ = new QLabel(rendering);
    percent_->setObjectName(QStringLiteral("RenderPercent"));
    // Digits of equal width keep the bar from shifting as 47% turns into 48%.
    percent_->setFont(monospacedDigits(font()));
    Colors::dimText(percent_);
    progressRow->addWidget(percent_);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), rendering);
    cancel_->setObjectName(QStringLiteral("CancelRender"));
    connect(cancel_, &QPushButton::clicked, this, [this] { PostRenderer::of(model_).cancelRender(postID_); });
    progressRow->addWidget(cancel_);
    renderRow_->addWidget(rendering);

    auto* idle = new QWidget(renderRow_);
    idle->setObjectName(QStringLiteral("RenderIdle"));
    auto* rows = new QVBoxLayout(idle);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* videoRow = new ButtonsAfterText(idle);
    videoRow_ = videoRow;
    QHBoxLayout* video = videoRow->text();
    film_ = new QLabel(videoRow_);
    auto* film = film_;
    film->setObjectName(QStringLiteral("FilmSymbol"));
    const int side = fontMetrics().height();
    film->setPixmap(Symbols::icon("film").pixmap(side, side));
    video->addWidget(film);
    // Shortened in its middle when the column is narrow, so the file name and the date both stay.
    videoText_ = new ElidedLabel(Qt::ElideMiddle, videoRow_);
    videoText_->setObjectName(QStringLiteral("VideoText"));
    video->addWidget(videoText_, 1);
    // Shares its place with `videoText_`; `refreshRenderRow` shows exactly one of the two.
    notRendered_ = new QLabel(text(publish::kNotRendered), videoRow_);
    notRendered_->setObjectName(QStringLiteral("NotRendered"));
    Colors::dimText(notRendered_);
    video->addWidget(notRendered_, 1);
    showInFolder_ = new QPushButton(QStringLiteral("Show in Folder"), videoRow_);
    showInFolder_->setObjectName(QStringLiteral("ShowVideoInFolder"));
    connect(showInFolder_, &QPushButton::clicked, this, [this] {
        // The post stores the video relative to its own folder, so the path is put together at the
        // click.
        if (post_.videoFile) desktop_.reveal(PostStore::of(model_).folder(post_) / *post_.videoFile);
    });
    videoRow->buttons()->addWidget(showInFolder_);
    render_ = new QPushButton(videoRow_);
    render_->setObjectName(QStringLiteral("RenderVideo"));
    connect(render_, &QPushButton::clicked, this, [this] { PostRenderer::of(model_).renderVideo(postID_); });
    videoRow->buttons()->addWidget(render_);
    rows->addWidget(videoRow_);
    renderError_ = noteLabel("xmark.octagon.fill", Colors::red(), QStringLiteral("RenderError"), idle);
    rows->addWidget(renderError_);
    outOfDate_ = noteLabel("exclamationmark.arrow.circlepath", Colors::orange(), QStringLiteral("OutOfDate"), idle);
    rows->addWidget(outOfDate_);
    renderRow_->addWidget(idle);
    return renderRow_;
}

void PostEditor::buildSections() {
    facts_ = new PostFactsSection(model_, desktop_, form_);
    title_ = new PostTitleSection(model_, desktop_, form_);
    text_ = new PostTextSection(model_, desktop_, form_);
    chapters_ = new PostChaptersSection(model_, desktop_, form_);
    hashtags_ = new PostHashtagSection(model_, desktop_, form_);
    tags_ = new PostTagsSection(model_, desktop_, form_);
    links_ = new PostLinksSection(model_, desktop_, form_);
    // The order of this list is the order on screen. `refresh` has a list of the same sections:
    // one added only here would be on the form but never be given the post.
    for (QWidget* section : std::initializer_list<QWidget*>{facts_, title_, text_, chapters_, hashtags_, tags_, links_})
        form_->addSection(section);
    // A set is kept in the publish library and not in the post, so the section only asks and the
    // editor sees to the name.
    connect(hashtags_, &PostHashtagSection::saveSetRequested, this, &PostEditor::askHashtagSetName);
}

void PostEditor::buildNotes() {
    auto* section = new FormSection(QStringLiteral("Notes"), form_);
    section->setObjectName(QStringLiteral("NotesSection"));
    notes_ = new QPlainTextEdit(section);
    notes_->setObjectName(QStringLiteral("NotesField"));
    notes_->setPlaceholderText(QStringLiteral("Anything to remember for this post"));
    notes_->setTabChangesFocus(true);
    const auto fit = [this] {
        // One line of notes still gets the height of 2 and nine lines get that of 6, past which
        // the field scrolls. With a line spacing of 16, a frame of 1 and a document margin of 4,
        // three lines make 3 * 16 + 10 = 58.
        const int lines = std::clamp(notes_->document()->lineCount(), kNotesMinLines, kNotesMaxLines);
        const int frame = 2 * notes_->frameWidth() + static_cast<int>(notes_->document()->documentMargin() * 2);
        notes_->setFixedHeight(lines * notes_->fontMetrics().lineSpacing() + frame);
    };
    // Unlike `textEdited` on the name field, `textChanged` also fires for text set by code, so
    // `refresh` has to block it when it writes the notes.
    connect(notes_, &QPlainTextEdit::textChanged, this, [this, fit] {
        fit();
        const std::string typed = notes_->toPlainText().toStdString();
        edit([&](PublishPost& p) { p.notes = typed; });
    });
    fit();
    section->addRow(notes_);
    form_->addSection(section);
}

void PostEditor::watchRides() {
    // The old watches go first; otherwise a ride still in the list would be watched twice and one
    // that left would go on triggering redraws.
    for (const auto& watch : rideWatches_) disconnect(watch);
    rideWatches_.clear();
    // A ride's In–Out is the stretch of a clip post and part of what every kind of video is made of, so it
    // moves the "Use Current In–Out" button and the out-of-date note.
    for (const auto& item : model_.rides()) {
        rideWatches_.push_back(observe(item.get(), {RideItem::Field::clipStart, RideItem::Field::clipEnd}, this,
                                       [this] { refreshVideo(); }));
    }
}

void PostEditor::refresh() {
    const auto now = postWithID(model_, postID_);
    // When the post is gone from the model the last copy stays on show, so the code below needs no
    // case for a missing post.
    if (now) post_ = *now;

    // What the user types is in the model already and compares equal, so the field is left alone.
    // Setting the text on every refresh would throw the cursor to the end while typing.
    if (name_->text().toStdString() != post_.name) {
        const QSignalBlocker blocker(name_);
        name_->setText(QString::fromStdString(post_.name));
        if (!name_->hasFocus()) name_->setCursorPosition(0);  // a long name shows its start
    }
    caption_->setText(QString::fromStdString(publish::headerCaption(post_)));
    badge_->setState(publish::postState(model_, post_));
    if (notes_->toPlainText().toStdString() != post_.notes) {
        // Without the blocker, filling the field would be written back to the post as if the user
        // had typed it.
        const QSignalBlocker blocker(notes_);
        notes_->setPlainText(QString::fromStdString(post_.notes));
    }

    refreshVideo();

    const auto shown = publish::editorSections(post_);
    title_->setVisible(shown.title);
    chapters_->setVisible(shown.chapters);
    tags_->setVisible(shown.tags);
    const ResolvedPost resolved = PostStore::of(model_).resolved(post_);
    // A running render refreshes the editor again and again; this check keeps the sections from
    // being rebuilt each time. Both members start out empty, so the first refresh always fills the
    // sections.
    if (!shownPost_ || *shownPost_ != post_ || !shownResolved_ || *shownResolved_ != resolved) {
        // Both are stored before the loop, so a refresh set off from within `showPost` finds them
        // equal and doesn't start the loop again.
        shownPost_ = post_;
        shownResolved_ = resolved;
        for (PostSection* section :
             std::initializer_list<PostSection*>{facts_, title_, text_, chapters_, hashtags_, tags_, links_})
            section->showPost(post_, resolved);
    }
    refreshFacts();
}

// Runs as a part of `refresh` and also by itself when a ride's In–Out moves. In the second case it
// works with `post_` as the last refresh left it.
void PostEditor::refreshVideo() {
    const auto& timelines = model_.timelines();
    // A post whose timeline is gone shows the picker with none chosen, so that it can be given one.
    const bool pick = timelines.size() >= 2 || TimelineSet::of(model_).timelineGone(post_);
    // With a single timeline that the post belongs to there is nothing to choose and the row is
    // hidden. With two, or when the post's own is gone, it shows.
    video_->setRowVisible(timeline_, pick);
    if (pick) {
        std::vector<std::pair<QString, QString>> entries;
        for (const auto& timeline : timelines)
            entries.emplace_back(QString::fromStdString(timeline.name), QString::fromStdString(timeline.id.text()));
        fillPicker(timeline_, entries, QString::fromStdString(TimelineSet::of(model_).timelineID(post_).text()));
        timeline_->setToolTip(QString::fromStdString(publish::timelineHelp(post_)));
    }

    const auto timelineID = TimelineSet::of(model_).timelineID(post_);
    shows_->setText(QString::fromStdString(sourceText(model_, post_.source, timelineID)));
    // No value means there is no In–Out to take over, and the button is hidden.
    const auto moved = publish::movedInOut(model_, post_);
    useInOut_->setVisible(moved.has_value());
    if (moved) useInOut_->setToolTip(QString::fromStdString(publish::inOutHelp(*moved)));

    const auto formats = presets(post_.platform);
    // A platform without presets takes no video. The note takes the place of the format and render
    // rows, and the early return below skips the rest, whose rows are hidden.
    const bool textOnly = formats.empty();
    video_->setRowVisible(strava_, textOnly);
    video_->setRowVisible(format_, !textOnly);
    video_->setRowVisible(renderRow_, !textOnly);
    if (textOnly) {
        video_->setRowVisible(cropNote_, false);
        video_->setRowVisible(lengthWarning_, false);
        return;
    }
    std::vector<std::pair<QString, QString>> entries;
    for (const auto& preset : formats)
        entries.emplace_back(QString::fromStdString(publish::formatText(preset)), QString::fromStdString(preset.id));
    // A preset id that is no entry (or none) shows no selection.
    fillPicker(format_, entries, post_.presetID ? QString::fromStdString(*post_.presetID) : QString());
    const auto crop = publish::cropNote(model_, post_);
    setNote(cropNote_, crop);
    // `setNote` hides only the note itself; the form row around it is switched separately, so that
    // it leaves no gap.
    video_->setRowVisible(cropNote_, crop.has_value());
    const auto warning = publish::lengthWarning(post_, videoLength(model_, post_));
    setNote(lengthWarning_, warning);
    video_->setRowVisible(lengthWarning_, warning.has_value());
    refreshRenderRow();
}

void PostEditor::refreshRenderRow() {
    const auto& progress = model_.renderProgress();
    const auto& errors = model_.renderErrors();
    const auto p = progress.find(postID_);
    const auto e = errors.find(postID_);
    // The fingerprint is passed as a function, so it is worked out only if `renderRowState` asks
    // for it. A post without an entry in either map passes no progress or no error.
    const auto state =
        publish::renderRowState(post_, p == progress.end() ? std::nullopt : std::optional<double>(p->second),
                                e == errors.end() ? std::nullopt : std::optional<std::string>(e->second),
                                [this] { return PostRenderer::of(model_).sourceFingerprint(post_); });
    // The row is as tall as the form it shows, not as its taller other form.
    const int shown = state.progress ? 0 : 1;
    for (int i = 0; i < renderRow_->count(); ++i) {
        // A stacked layout takes the tallest size hint of its pages but counts a page with an
        // ignored vertical policy as having no height.
        renderRow_->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                             i == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    renderRow_->setCurrentIndex(shown);
    if (state.progress) {
        // A progress of 0.4567 sets the bar to 456 of 1000. Values outside 0 to 1 are clamped, so
        // 1.2 shows a full bar.
        progress_->setValue(static_cast<int>(std::clamp(*state.progress, 0.0, 1.0) * progress_->maximum()));
        percent_->setText(QString::number(state.percent) + QStringLiteral("%"));
        // The idle page is left as it was while a render runs; the first refresh without progress
        // brings it up to date.
        return;
    }
    film_->setVisible(state.hasVideo);
    videoText_->setVisible(state.hasVideo);
    notRendered_->setVisible(!state.hasVideo);
    showInFolder_->setVisible(state.hasVideo);
    render_->setText(state.hasVideo ? QStringLiteral("Render Again") : QStringLiteral("Render Video"));
    if (state.hasVideo) {
        // Takes back the accent colours an earlier `makeProminent` gave the button, so only a
        // first render stands out.
        render_->setPalette(palette());
    } else {
        makeProminent(render_);
    }
    if (state.hasVideo) {
        // Relies on `hasVideo` being true only for a post whose `videoFile` is set, since it is
        // read without a check.
        const auto file = PostStore::of(model_).folder(post_) / *post_.videoFile;
        videoText_->setText(
            QString::fromStdString(publish::videoText(*post_.videoFile, MediaCopier::size(file), post_.renderedAt)));
    }
    // Both notes stand in a plain column and not in form rows, so hiding the widget is enough to
    // close the gap.
    setNote(renderError_, state.error);
    setNote(outOfDate_, state.outOfDate);
}

// Starts a lookup of the post's facts at most once for each key in a row. `refresh` calls it after
// every change, so it has to be cheap when nothing that matters to the facts has changed.
void PostEditor::refreshFacts() {
    // A hidden editor starts no lookup; `showEvent` calls this again once it can be seen.
    if (!isVisible()) return;
    PostFactsKey key = PostFactsKey::of(post_);
    if (factsKey_ == key || !postWithID(model_, postID_)) return;
    // Stored before the run starts, so a refresh the run itself causes finds the same key and
    // doesn't start another.
    factsKey_ = std::move(key);
    // The run cannot be stopped; a newer key simply starts another.
    app::refreshFacts(model_, postID_);
}

void PostEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The constructor's `refresh` runs while the editor is still hidden, so the first lookup
    // begins here.
    refreshFacts();
}

void PostEditor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Shown again, the editor looks the facts up again.
    factsKey_.reset();
}

// Asks for a name without blocking: `open` returns at once and the work is done in the `accepted`
// handler. Cancelling leaves the library as it was.
void PostEditor::askHashtagSetName() {
    // A second request closes the earlier prompt as cancelled, so two of them never stand open
    // together.
    if (prompt_) prompt_->done(QDialog::Rejected);
    auto* prompt = new HashtagSetPrompt(window());
    prompt_ = prompt;
    connect(prompt, &QDialog::accepted, this, [this, prompt] {
        const auto name = publish::hashtagSetName(prompt->nameField()->text().toStdString());
        // A name that `hashtagSetName` turns down ends the matter here, and nothing is kept.
        if (!name) return;
        // The hashtags are copied when the prompt is accepted and not when it opens, so a change
        // made to the post in between is included.
        PostStore::of(model_).changePublishLibrary([name = *name, hashtags = post_.hashtags](PublishLibrary& library) {
            publish::keepHashtagSet(library, name, hashtags);
        });
    });
    prompt->open();
}

}  // namespace quarrow::app
