/*
 * Shows one post as a column of form sections: a preview, settings to pick by hand, upload helpers
 * and the posted state. build() creates the widgets once; refresh() then reads the post by its id
 * and fills them, and it runs after observed model changes, palette changes and finished frame
 * grabs. Edits go the other way, from a widget's signal through editPost, and refresh() brings the
 * widgets up to date. The panel keeps no copy of the post, so handlers that need it look it up
 * when pressed. refreshSettings() finds the setting controls by object name, so the names given in
 * build() must match.
 */
#include "PublishWorkspace/Views/PostPanel.h"

#include "ApplicationModel/AppModel.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostPanelRules.h"
#include "PublishWorkspace/PostStore.h"
#include "PublishWorkspace/PostThumbnail.h"
#include "PublishWorkspace/PublishViewRules.h"
#include "PublishWorkspace/Views/CopyButton.h"
#include "Support/Desktop.h"
#include "Support/Observable.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidingLineEdit.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/LineLimitedLabel.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quarrow::app {

namespace {

// Converts by length, so the view needs no terminating zero. The bytes are read as UTF-8.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// box() and heightForWidth() must share this limit, or the layout would reserve a different height
// from the one that is painted.
constexpr double kThumbnailMaxHeight = 220;
constexpr double kThumbnailRadius = 8;

// Turns a grabbed frame into a QImage that owns its pixels. A null image gives a null QImage,
// which ThumbnailBox answers with its placeholder.
QImage pictureOf(const Image& image) {
    if (!image) return {};
    // This constructor only wraps the buffer. The stride is the length of a line in bytes, so
    // lines with padding at their end are read correctly.
    const QImage wrapped(image->data(), image->width(), image->height(), image->stride(),
                         QImage::Format_ARGB32_Premultiplied);
    // copy() duplicates the pixels. Returning the wrapper itself would leave the result pointing
    // into memory that belongs to the Image.
    return wrapped.copy();
}

// A setting's row: its title beside its control while the two fit with the control's whole text, else the
// title over the control, which then takes the row's width. A choice or a value is never cut short in a narrow
// column ("Autos & Vehicles", a town's name).
class SettingRow final : public QWidget {
public:
    // Takes over both widgets: they become children of the row and are deleted with it. The layout
    // starts side by side, and arrange() corrects that when the row gets its size.
    SettingRow(QLabel* title, QWidget* control, QWidget* parent)
        : QWidget(parent), title_(title), control_(control), line_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
        line_->setContentsMargins(0, 0, 0, 0);
        line_->setSpacing(8);
        title_->setParent(this);
        control_->setParent(this);
        line_->addWidget(title_, 1);
        line_->addWidget(control_, 1);
    }

    // It can narrow to the title over the control, whichever way it shows now: its width chooses the way.
    QSize minimumSizeHint() const override {
        // The wider of the two decides. A title that can wrap down to 70 and a control that needs
        // 120 give 120. Without this override the side-by-side layout would report a larger
        // minimum, and the row could be kept from getting narrow enough to switch.
        const int stacked = std::max(title_->minimumSizeHint().width(), control_->minimumSizeHint().width());
        return {stacked, QWidget::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange();
    }
    // A control can need more room without the row being resized, as when fitToText() raises a
    // field's minimum width, so resizeEvent() alone would miss it.
    bool event(QEvent* event) override {
        // The control's least width follows its text.
        if (event->type() == QEvent::LayoutRequest) arrange();
        return QWidget::event(event);
    }

private:
    // Goes side by side when the row holds the title on one line, the gap and the control's least
    // width. A 90 pixel title and a 120 pixel control need 90 + 8 + 120 = 218, so a row of 218
    // sets them beside each other and one of 217 stacks them.
    void arrange() {
        // Measured from the text and not from the label's size hint, because a wrapping label can
        // report less than its width on one line.
        const int oneLine = title_->fontMetrics().horizontalAdvance(title_->text());
        const bool beside = width() >= oneLine + kBeside + control_->minimumSizeHint().width();
        const auto direction = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Changing the direction asks for a new layout, which brings event() back here. Stopping
        // when the direction already fits ends that cycle.
        if (line_->direction() == direction) return;
        line_->setDirection(direction);
        line_->setSpacing(beside ? kBeside : kOver);
    }

    static constexpr int kBeside = 8;
    static constexpr int kOver = 4;

    QLabel* title_;
    QWidget* control_;
    QBoxLayout* line_;
};

// The least width of a value's field: its whole text (its hint while empty), up to a width a narrow column
// still holds; a longer value shows its start with "…" in the field.
void fitToText(QLineEdit* field) {
    constexpr int kWidest = 200;
    constexpr int kLeast = 60;
    // The room around the text: the frame on both sides, the field's own margins and 6 spare
    // pixels. A 2 pixel frame without margins gives 2 * 2 + 6 = 10.
    const int frame = 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + field->textMargins().left() +
                      field->textMargins().right() + 6;
    const QString shown = field->text().isEmpty() ? field->placeholderText() : field->text();
    const int needed = field->fontMetrics().horizontalAdvance(shown) + frame;
    // With those 10 pixels, a text 100 wide gives 110, one 250 wide is held at 200, and an empty
    // field without a placeholder gets 60.
    field->setMinimumWidth(std::clamp(needed, kLeast, kWidest));
}

// The thumbnail box: the post's shape fitted to the width and at most 220 tall, rounded, holding the frame
// (filling the box) or the placeholder.
class ThumbnailBox final : public QWidget {
public:
    explicit ThumbnailBox(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("PostThumbnail"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Layouts look at this flag before they use heightForWidth(). Without it the height would
        // not follow the column's width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setContent(double aspect, QImage frame, postPanel::Placeholder placeholder, QString symbol) {
        // Zero, negative, infinite and NaN aspects fall back to 16:9, because box() and
        // heightForWidth() divide by this value.
        aspect_ = aspect > 0 && std::isfinite(aspect) ? aspect : 16.0 / 9.0;
        frame_ = std::move(frame);
        placeholder_ = placeholder;
        symbol_ = std::move(symbol);
        // The height for a given width depends on the aspect, so the layout has to ask again;
        // update() alone would only repaint at the old size.
        updateGeometry();
        update();
    }

    /// The box inside the widget: as wide as fits under the height limit, centred.
    QRectF box() const {
        // The width sets the height, then the limit may set both. At 320 wide, 16:9 gives 320 by
        // 180. An aspect of 9:16 would be about 569 tall, so it is held at 220 and becomes 123.75
        // wide, with 98.125 left free on each side.
        const double height = std::min(kThumbnailMaxHeight, width() / aspect_);
        const double width = height * aspect_;
        return {(this->width() - width) / 2.0, 0, width, height};
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Rounded up so that the whole box fits: 250 wide at 16:9 is 140.625 tall, which becomes
        // 141.
        return static_cast<int>(std::ceil(std::min(kThumbnailMaxHeight, width / aspect_)));
    }
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    QSize minimumSizeHint() const override { return {80, 45}; }

protected:
    // Paints the faint fill first and then one of three contents: the frame if there is one, else
    // the symbol if the placeholder asks for it, else the note. The early returns keep them from
    // being drawn over each other.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = box();
        QPainterPath rounded;
        rounded.addRoundedRect(area, kThumbnailRadius, kThumbnailRadius);
        // Set before anything is drawn, so both the fill and an overflowing frame are cut to the
        // rounded corners.
        painter.setClipPath(rounded);
        QColor fill = Colors::primary(palette());
        fill.setAlphaF(0.08f);
        painter.fillPath(rounded, fill);
        if (!frame_.isNull()) {
            // Aspect fill: what overflows the box is clipped.
            const QSizeF size = QSizeF(frame_.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
            // Centres the scaled frame on the box. A 1920 by 1080 frame in a box of 123.75 by 220
            // scales to about 391 by 220, so some 134 pixels are cut off at each side.
            const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                                size.width(), size.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, frame_);
            return;
        }
        if (placeholder_ == postPanel::Placeholder::symbol) {
            const QFont large = styledFont(TextStyle::largeTitle, font());
            // The icon is a square as high as a line of the large title font, so it grows with the
            // text size.
            const int side = QFontMetrics(large).height();
            const QRect icon(static_cast<int>(area.center().x()) - side / 2,
                             static_cast<int>(area.center().y()) - side / 2, side, side);
            Symbols::tinted(symbol_.toStdString(), Colors::tertiary(palette())).paint(&painter, icon);
            return;
        }
        painter.setFont(styledFont(TextStyle::caption, font()));
        painter.setPen(Colors::secondary(palette()));
        painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text(postPanel::kRenderNote));
    }

private:
    double aspect_ = 16.0 / 9.0;
    QImage frame_;
    postPanel::Placeholder placeholder_ = postPanel::Placeholder::symbol;
    QString symbol_;
};

// The posted link: one line, shortened in its middle, opened in the browser by a click.
class LinkText final : public QLabel {
public:
    LinkText(std::function<void()> open, QWidget* parent) : QLabel(parent), open_(std::move(open)) {
        setObjectName(QStringLiteral("PostLink"));
        setCursor(Qt::PointingHandCursor);
        // Ignored makes the layout disregard the text's width. Otherwise a long link would push
        // the column wider, and each shortened text would change the size hint that the next
        // shortening depends on.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QPalette accent = palette();
        accent.setColor(QPalette::WindowText, Colors::accent(palette()));
        setPalette(accent);
    }
    void setLink(const QString& link) {
        // The full link is kept beside the shortened text, so a wider label can bring hidden
        // characters back.
        link_ = link;
        setToolTip(link);
        elide();
    }
    const QString& link() const { return link_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Behaves like a button: the left button counts, and letting go outside the label cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open_();
    }

private:
    // The floor of 40 leaves some width to shorten to while the label is still very narrow or has
    // no size yet.
    void elide() { setText(fontMetrics().elidedText(link_, Qt::ElideMiddle, std::max(width(), 40))); }

    std::function<void()> open_;
    QString link_;
};

QPushButton* rowButton(const QString& title, const char* symbol, QWidget* parent) {
    auto* button = new QPushButton(Symbols::icon(symbol), title, parent);
    // A push button inside a QDialog is auto-default unless told otherwise, and Return in a field
    // could then press it.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The order matters: refresh() writes through the pointers that build() sets, so the widgets must
// exist before the first notification. The last call fills the panel at once instead of at the
// first model change.
PostPanel::PostPanel(AppModel& model, Desktop& desktop, base::Uuid postID, QWidget* parent)
    : QWidget(parent), model_(model), desktop_(desktop), postID_(postID), frameTask_(model.scheduler(), this) {
    setObjectName(QStringLiteral("PostPanel"));
    build();
    observe(&model_,
            {AppModel::Field::posts, AppModel::Field::postFolders, AppModel::Field::postFacts,
             AppModel::Field::timelines, AppModel::Field::timeline, AppModel::Field::projectURL},
            this, [this] { refresh(); });
    refresh();
}

PostPanel::~PostPanel() = default;

void PostPanel::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    form_ = new GroupedForm(this);
    column->addWidget(form_);

    const auto post = postWithID(model_, postID_);
    // A missing post still gets a full set of widgets, built as for YouTube, so refresh() never
    // meets a null pointer; it then hides the form.
    const PublishPlatform platform = post ? post->platform : PublishPlatform::youtube;

    // Preview: the frame, then the post as the platform lists it.
    auto* preview = new FormSection(QStringLiteral("Preview"), this);
    auto* previewBox = new QWidget(preview);
    auto* previewColumn = new QVBoxLayout(previewBox);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(6);
    thumbnail_ = new ThumbnailBox(previewBox);
    previewColumn->addWidget(thumbnail_);
    hashtags_ = new QLabel(previewBox);
    hashtags_->setObjectName(QStringLiteral("PostHashtags"));
    hashtags_->setFont(styledFont(TextStyle::caption, font()));
    {
        QPalette accent = hashtags_->palette();
        accent.setColor(QPalette::WindowText, Colors::accent(palette()));
        hashtags_->setPalette(accent);
    }
    previewColumn->addWidget(hashtags_);
    // A headline of at most two lines, its start with "…" where it runs on.
    title_ = new LineLimitedLabel(2, previewBox);
    title_->setObjectName(QStringLiteral("PostTitle"));
    title_->setFont(styledFont(TextStyle::headline, font()));
    previewColumn->addWidget(title_);
    caption_ = new QLabel(previewBox);
    caption_->setObjectName(QStringLiteral("PostCaption"));
    caption_->setFont(styledFont(TextStyle::callout, font()));
    caption_->setWordWrap(true);
    // Rich text carries the dimmed colour and the bold "more" that refresh() writes. In return,
    // refresh() has to escape the post's own text.
    caption_->setTextFormat(Qt::RichText);
    caption_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    previewColumn->addWidget(caption_);
    preview->addRow(previewBox);
    form_->addSection(preview);

    // The settings picked by hand on the platform; the rows follow the post's platform, which never changes.
    settings_ = new FormSection(text(settingsPlace(platform)), this);
    settings_->setObjectName(QStringLiteral("PostSettings"));
    settings_->footer()->setText(
        QStringLiteral("There's no direct upload: pick these on the platform. They're kept with the post."));
    for (const PublishSetting& setting : quarrow::settings(platform)) {
        // Copied, because the handlers below run long after this pass of the loop has ended.
        const std::string id = setting.id;
        auto* label = new QLabel(text(setting.title));
        label->setWordWrap(true);
        QWidget* control = nullptr;
        // A setting with options becomes a picker. One without becomes a free text field with a
        // copy button.
        if (!setting.options.empty()) {
            auto* picker = new QComboBox;
            // refreshSettings() finds the control by this name, so the prefix and the id must be
            // put together the same way there.
            picker->setObjectName(text("Setting-" + id));
            picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            // The option is stored as item data as well as shown: the handler reads it back by
            // index, and refreshSettings() finds the index with findData().
            for (const auto& option : setting.options) picker->addItem(text(option), text(option));
            // activated is sent for the user's choice and not for setCurrentIndex(), so a refresh
            // doesn't write to the post.
            connect(picker, &QComboBox::activated, this, [this, picker, id](int index) {
                const std::string value = picker->itemData(index).toString().toStdString();
                // The change holds id and value by reference, so it counts on editPost running it
                // before returning.
                editPost(model_, postID_, [&](PublishPost& p) { postPanel::setSetting(p, id, value); });
            });
            label->setBuddy(picker);
            control = picker;
        } else {
            control = new QWidget;
            // A hint longer than a narrow column, or a value longer than the field, is whole in its tooltip.
            auto* field = new ElidingLineEdit(control);
            field->setObjectName(text("Setting-" + id));
            field->setPlaceholderText(text(setting.help.value_or(std::string())));
            field->setAlignment(Qt::AlignRight);
            // The field is still empty, so this first width comes from the placeholder.
            fitToText(field);
            connect(field, &QLineEdit::textChanged, field, [field] { fitToText(field); });
            // textEdited is sent for typing but not for setText(), so a value written by
            // refreshSettings() isn't taken for an edit.
            connect(field, &QLineEdit::textEdited, this, [this, id](const QString& typed) {
                const std::string value = typed.toStdString();
                editPost(model_, postID_, [&](PublishPost& p) { postPanel::setSetting(p, id, value); });
            });
            auto* copy = new QToolButton(control);
            copy->setObjectName(text("CopySetting-" + id));
            copy->setIcon(Symbols::icon("doc.on.doc"));
            copy->setToolTip(QStringLiteral("Copy"));
            copy->setAutoRaise(true);
            // Reads the field at the press, so what is copied is what the row shows then.
            connect(copy, &QToolButton::clicked, this,
                    [this, field] { desktop_.copyText(field->text().toStdString()); });
            label->setBuddy(field);
            auto* value = new QHBoxLayout(control);
            value->setContentsMargins(0, 0, 0, 0);
            value->setSpacing(4);
            value->addWidget(field, 1);
            value->addWidget(copy);
        }
        auto* row = new SettingRow(label, control, settings_);
        settings_->addRow(row);
        // refresh() passes this list to refreshSettings(), which fills the rows it names.
        settingIDs_.push_back(id);
    }
    form_->addSection(settings_);

    auto* upload = new FormSection(QStringLiteral("Upload"), this);
    auto* copyAll = rowButton(QStringLiteral("Copy All"), "doc.on.doc", upload);
    copyAll->setObjectName(QStringLiteral("CopyAll"));
    connect(copyAll, &QPushButton::clicked, this, &PostPanel::copyAll);
    upload->addRow(copyAll);
    openPlatform_ = rowButton(text(uploadTitle(platform)), "safari", upload);
    openPlatform_->setObjectName(QStringLiteral("OpenPlatform"));
    connect(openPlatform_, &QPushButton::clicked, this, [this] {
        if (const auto post = postWithID(model_, postID_)) desktop_.openUrl(std::string(uploadURL(post->platform)));
    });
    upload->addRow(openPlatform_);
    reveal_ = rowButton(QStringLiteral("Show Video in Folder"), "folder", upload);
    reveal_->setObjectName(QStringLiteral("ShowVideo"));
    reveal_->setToolTip(QStringLiteral("Drag it from your file manager into the upload page"));
    upload->addRow(reveal_);
    share_ = rowButton(QStringLiteral("Share Video\u2026"), "square.and.arrow.up", upload);
    share_->setObjectName(QStringLiteral("ShareVideo"));
    upload->addRow(share_);
    // The video's path at the moment of the press: the folder may have moved since the last refresh.
    const auto video = [this]() -> std::optional<std::filesystem::path> {
        const auto post = postWithID(model_, postID_);
        // A missing post ends as no path, and the two handlers below then do nothing.
        if (!post) return std::nullopt;
        return postPanel::videoPath(PostStore::of(model_).folder(*post), post->videoFile);
    };
    // The helper is copied into the handler, since the local one ends with build().
    connect(reveal_, &QPushButton::clicked, this, [this, video] {
        if (const auto path = video()) desktop_.reveal(*path);
    });
    connect(share_, &QPushButton::clicked, this, [this, video] {
        if (const auto path = video()) desktop_.share(*path);
    });
    form_->addSection(upload);

    auto* posted = new FormSection(QStringLiteral("Posted"), this);
    markPosted_ = rowButton(QStringLiteral("Mark as Posted\u2026"), "checkmark.circle", posted);
    markPosted_->setObjectName(QStringLiteral("MarkPosted"));
    markPosted_->setToolTip(QStringLiteral("When it's up: keeps the date and its link with the post"));
    connect(markPosted_, &QPushButton::clicked, this, &PostPanel::askMarkPosted);
    posted->addRow(markPosted_);
    // This box and the button above both exist all the time. refresh() shows one or the other, by
    // whether the post has a posted date.
    postedBox_ = new QWidget(posted);
    auto* postedColumn = new QVBoxLayout(postedBox_);
    postedColumn->setContentsMargins(0, 0, 0, 0);
    postedColumn->setSpacing(6);
    auto* postedLine = new QHBoxLayout;
    postedLine->setSpacing(6);
    auto* check = new QLabel(postedBox_);
    check->setPixmap(Symbols::tinted("checkmark.circle.fill", Colors::green()).pixmap(QSize(14, 14)));
    postedLabel_ = new QLabel(postedBox_);
    postedLabel_->setObjectName(QStringLiteral("PostedLabel"));
    {
        QPalette green = postedLabel_->palette();
        green.setColor(QPalette::WindowText, Colors::green());
        postedLabel_->setPalette(green);
    }
    postedLine->addWidget(check);
    postedLine->addWidget(postedLabel_, 1);
    postedColumn->addLayout(postedLine);
    linkRow_ = new QWidget(postedBox_);
    auto* linkLine = new QHBoxLayout(linkRow_);
    linkLine->setContentsMargins(0, 0, 0, 0);
    linkLine->setSpacing(6);
    // Opens the address stored in the post and not the label's text, which may have been shortened
    // in its middle.
    auto* link = new LinkText(
        [this] {
            const auto post = postWithID(model_, postID_);
            if (post && post->postURL) desktop_.openUrl(*post->postURL);
        },
        linkRow_);
    // Kept as a plain QLabel, because LinkText is known only inside this source file. refresh()
    // casts it back, so link_ must point to a LinkText.
    link_ = link;
    linkLine->addWidget(link, 1);
    copyLink_ = new CopyButton(desktop_, model_.scheduler(), linkRow_);
    copyLink_->setObjectName(QStringLiteral("CopyLink"));
    linkLine->addWidget(copyLink_);
    postedColumn->addWidget(linkRow_);
    notPosted_ = rowButton(QStringLiteral("Not Posted Yet"), "arrow.uturn.backward.circle", postedBox_);
    notPosted_->setObjectName(QStringLiteral("NotPosted"));
    connect(notPosted_, &QPushButton::clicked, this,
            [this] { editPost(model_, postID_, [](PublishPost& p) { postPanel::markNotPosted(p); }); });
    auto* notPostedLine = new QHBoxLayout;
    notPostedLine->addWidget(notPosted_);
    notPostedLine->addStretch(1);
    postedColumn->addLayout(notPostedLine);
    posted->addRow(postedBox_);
    form_->addSection(posted);
    // Takes up the spare height, so the sections stay together at the top.
    form_->column()->addStretch(1);
}

// Fills the existing widgets and creates none, so it can run as often as needed. The parts that
// could disturb typing or repeat a grab check for a change first.
void PostPanel::refresh() {
    const auto post = postWithID(model_, postID_);
    form_->setVisible(post.has_value());
    if (!post) {
        // Drops the frame and its source as well, so nothing of the vanished post stays behind in
        // the panel.
        grabFrame(std::nullopt);
        return;
    }
    auto& store = PostStore::of(model_);
    const ResolvedPost resolved = store.resolved(*post);

    const auto video = postPanel::videoPath(store.folder(*post), post->videoFile);
    // Comes before setContent(), because without a video it clears frame_. A different video
    // leaves the earlier picture in place until the grab's callback replaces it.
    grabFrame(video);
    // The cast holds because build() put a ThumbnailBox there.
    static_cast<ThumbnailBox*>(thumbnail_)
        ->setContent(postPanel::thumbnailAspect(post->presetID), frame_, postPanel::placeholder(post->presetID),
                     text(publish::platformSymbol(post->platform)));

    const auto hashtags = postPanel::hashtagLine(*post);
    hashtags_->setText(text(hashtags.value_or(std::string())));
    // Hidden and not just emptied, so an absent line takes no room in the preview.
    hashtags_->setVisible(hashtags.has_value());
    const auto title = postPanel::titleLine(post->platform, resolved.title);
    title_->setFullText(text(title.value_or(std::string())));
    title_->setVisible(title.has_value());
    // Strava's text shows whole in at most six lines.
    const QColor secondary = Colors::secondary(palette());
    // The colour is written into the caption's markup and can't follow the palette by itself.
    // changeEvent() therefore calls refresh(), which writes it again.
    const QString dim = QStringLiteral("color: rgba(%1,%2,%3,%4);")
                            .arg(secondary.red())
                            .arg(secondary.green())
                            .arg(secondary.blue())
                            .arg(secondary.alphaF());
    if (postPanel::foldsText(post->platform)) {
        const auto fold = postPanel::folded(resolved.text, post->platform);
        // Escaping keeps characters such as < and & in the post from being read as markup, and
        // pre-wrap keeps line breaks and runs of spaces.
        QString html = QStringLiteral("<span style=\"%1 white-space: pre-wrap;\">%2</span>")
                           .arg(dim, text(fold.text).toHtmlEscaped());
        // Added after the escaping, since this part is meant as markup, and only if the text was
        // really cut.
        if (fold.cut) html += QStringLiteral("<b>more</b>");
        caption_->setText(html);
        caption_->setToolTip(text(postPanel::foldTooltip(fold.limit)));
        caption_->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        caption_->setText(QStringLiteral("<span style=\"%1 white-space: pre-wrap;\">%2</span>")
                              .arg(dim, text(resolved.text).toHtmlEscaped()));
        caption_->setToolTip({});
        // Six lines and 2 spare pixels: a line spacing of 18 gives 110. Text beyond that is
        // clipped by the label's height.
        caption_->setMaximumHeight(QFontMetrics(caption_->font()).lineSpacing() * 6 + 2);
    }

    refreshSettings(settingIDs_);

    // Showing and enabling answer two questions: the buttons appear once the post names a video
    // file, but can be pressed only while videoPath() gives a path for it.
    reveal_->setVisible(post->videoFile.has_value());
    share_->setVisible(post->videoFile.has_value());
    reveal_->setEnabled(video.has_value());
    share_->setEnabled(video.has_value());

    markPosted_->setVisible(!post->postedAt);
    postedBox_->setVisible(post->postedAt.has_value());
    if (post->postedAt) postedLabel_->setText(text(postPanel::postedLabel(*post->postedAt)));
    const auto link = postPanel::postLink(post->postURL);
    // A post can be marked as posted without a usable link; its date then shows and this row stays
    // hidden.
    linkRow_->setVisible(link.has_value());
    static_cast<LinkText*>(link_)->setLink(text(link.value_or(std::string())));
    copyLink_->setText(link.value_or(std::string()));
}

// Writes the post's current values into the controls. The type found under the name tells the
// kinds apart: a combo box is a picker, a line edit is a text field.
void PostPanel::refreshSettings(const std::vector<std::string>& ids) {
    const auto post = postWithID(model_, postID_);
    if (!post) return;
    const auto values = PostStore::of(model_).resolved(*post).values;
    const auto& all = quarrow::settings(post->platform);
    for (const auto& id : ids) {
        const auto found = std::find_if(all.begin(), all.end(), [&](const PublishSetting& s) { return s.id == id; });
        // An id that the platform's settings don't hold is passed over.
        if (found == all.end()) continue;
        const QString value = text(post->setting(*found, values));
        if (auto* picker = findChild<QComboBox*>(text("Setting-" + id))) {
            const QSignalBlocker blocker(picker);
            // findData() gives -1 for a value that is not among the options, and the picker then
            // shows no choice.
            picker->setCurrentIndex(picker->findData(value));
        } else if (auto* field = findChild<QLineEdit*>(text("Setting-" + id))) {
            // Only a change from elsewhere is written back, so the caret stays where the user types.
            if (field->text() != value) {
                const QSignalBlocker blocker(field);
                field->setText(value);
                // The blocker also silences the textChanged handler that fits the width, so the
                // fitting is done by hand here.
                fitToText(field);
            }
            // Stands outside the check above: after typing, the field already equals the value,
            // but the button must still appear or go.
            if (auto* copy = findChild<QToolButton*>(text("CopySetting-" + id))) copy->setVisible(!value.isEmpty());
        }
    }
}

// Keeps frame_ in step with the post's video, keyed by its path. The early return also ends a
// loop: a finished grab calls refresh(), which comes back here with the same path, so this relies
// on the task still holding its key.
void PostPanel::grabFrame(const std::optional<std::filesystem::path>& video) {
    if (frameTask_.key() && *frameTask_.key() == video) return;
    frameSource_ = video;
    if (!video) {
        frameTask_.reset();
        frame_ = QImage();
        return;
    }
    // The path is copied, so the work doesn't depend on the caller's optional. The stop token
    // isn't looked at, so a grab that has started runs to its end.
    frameTask_.run(
        video, 0, WorkPool::interactiveWork, [path = *video](std::stop_token) { return postFrame(path); },
        [this](TaskResult<Image> result) {
            // A failed grab leaves a null picture, and the thumbnail falls back to its
            // placeholder.
            frame_ = result.ok() ? pictureOf(result.value()) : QImage();
            // The thumbnail holds its own QImage, so a new frame_ reaches the screen only through
            // setContent() in refresh().
            refresh();
        });
}

void PostPanel::copyAll() {
    const auto post = postWithID(model_, postID_);
    if (!post) return;
    const ResolvedPost resolved = PostStore::of(model_).resolved(*post);
    desktop_.copyText(post->plainText(resolved.title, resolved.text, resolved.values));
    // Reached only after the copy, so no message appears when the post has gone.
    model_.showToast("Copied everything");
}

void PostPanel::askMarkPosted() {
    // A second press does nothing while the dialog is open. markDialog_ is a QPointer and turns
    // null once the closed dialog is deleted; isVisible() covers the time between closing and
    // deletion.
    if (markDialog_ && markDialog_->isVisible()) return;
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("MarkPostedDialog"));
    dialog->setWindowTitle(QStringLiteral("Mark as Posted"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("Mark as Posted"), dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* message = new QLabel(QStringLiteral("Paste the post's link if you have it, to find it again."), dialog);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* link = new QLineEdit(dialog);
    link->setObjectName(QStringLiteral("PostLinkField"));
    link->setPlaceholderText(QStringLiteral("Link to the post"));
    link->setMinimumWidth(300);
    layout->addWidget(link);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* mark = buttons->addButton(QStringLiteral("Mark as Posted"), QDialogButtonBox::AcceptRole);
    mark->setObjectName(QStringLiteral("MarkPostedConfirm"));
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Lets Return in the link field confirm the dialog.
    mark->setDefault(true);
    layout->addWidget(buttons);
    // The date is that of the press and not of the dialog's opening. A link left blank is passed
    // on as an empty string.
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, link] {
        const std::string typed = link->text().toStdString();
        const base::Date now = base::Date::now();
        editPost(model_, postID_, [&](PublishPost& p) { postPanel::markPosted(p, typed, now); });
        dialog->accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    markDialog_ = dialog;
    // open() returns at once, so the outcome arrives through the handlers connected above.
    dialog->open();
}

void PostPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

}  // namespace quarrow::app
