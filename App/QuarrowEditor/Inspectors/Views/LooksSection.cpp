/*
 * Shows looks as a grid of clickable tiles, applies the one clicked to the set the host edits, and
 * saves that set as a new look. refresh() computes the tile states from the saved looks and the
 * host's values, and `tiles_` mirrors `states_` index by index, which the click, menu and picture
 * code rely on. Pictures come separately: the thumbnailer delivers them by look id, and
 * showThumbs() matches them to the tiles. A change to the saved looks refreshes the tiles first
 * and then requests pictures.
 */
#include "Inspectors/Views/LooksSection.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "Inspectors/LooksGallery.h"
#include "Support/Observable.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/Typography.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quarrow::app {
namespace {

constexpr int kColumnSpacing = 8;
constexpr int kRowSpacing = 10;
constexpr int kPadding = 2;  // above and below the grid
constexpr int kNameGap = 3;
constexpr double kCornerRadius = 5;

/// Lays its items out in as many columns of at least `LookTile::kMinimumWidth` as the width holds, each
/// column as wide as they share, row after row; its height follows its width.
class LookGridLayout final : public QLayout {
public:
    explicit LookGridLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, kPadding, 0, kPadding); }
    // The layout owns its items and has to delete them itself; the tiles inside are widgets and
    // belong to their parent.
    ~LookGridLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    // Hands the item over to the caller. The null for an index out of range is what ends loops
    // such as the one in the destructor.
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* item = items_[static_cast<std::size_t>(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override { return {LookTile::kMinimumWidth, heightForWidth(LookTile::kMinimumWidth)}; }
    // Asks for four columns at their minimum width: 4 × 72 + 3 × 8 = 312 pixels.
    QSize sizeHint() const override {
        const int width = 4 * LookTile::kMinimumWidth + 3 * kColumnSpacing;
        return {width, heightForWidth(width)};
    }
    void setGeometry(const QRect& rect) override {
        // The base class stores the rectangle that geometry() reports.
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // The tallest item sets the height of each row, so the rows stay aligned.
    int tileHeight() const {
        int height = 0;
        for (QLayoutItem* item : items_) height = std::max(height, item->sizeHint().height());
        return height;
    }

    /// Places the items in `rect` when `place`; the height the items take with the padding.
    int arrange(const QRect& rect, bool place) const {
        const QMargins margins = contentsMargins();
        // A rectangle narrower than one tile is laid out as if it were 72 pixels wide, so the
        // column count and width stay positive.
        const int width = std::max(rect.width() - margins.left() - margins.right(), LookTile::kMinimumWidth);
        // n columns need n × 72 + (n − 1) × 8 pixels, so one spacing is added before dividing by
        // 80. A width of 300 gives 308 / 80 = 3 columns, each (300 − 16) / 3 = 94.67 wide; ten
        // tiles then take (10 + 2) / 3 = 4 rows.
        const int columns = std::max(1, (width + kColumnSpacing) / (LookTile::kMinimumWidth + kColumnSpacing));
        const double columnWidth = static_cast<double>(width - (columns - 1) * kColumnSpacing) / columns;
        const int height = tileHeight();
        const int rows = (count() + columns - 1) / columns;
        if (place) {
            for (int i = 0; i < count(); ++i) {
                const int column = i % columns;
                const int row = i / columns;
                // Both edges are rounded from the exact position instead of adding up rounded
                // widths, so errors do not accumulate. At a width of 300 the columns run 0–95,
                // 103–197 and 205–300: the last one ends exactly at the edge.
                const int left = static_cast<int>(std::lround(column * (columnWidth + kColumnSpacing)));
                const int right = static_cast<int>(std::lround(column * (columnWidth + kColumnSpacing) + columnWidth));
                items_[static_cast<std::size_t>(i)]->setGeometry(
                    QRect(rect.x() + margins.left() + left, rect.y() + margins.top() + row * (height + kRowSpacing),
                          right - left, height));
            }
        }
        // An empty grid takes only its padding; without the test, zero rows would count a spacing
        // of −10.
        const int content = rows > 0 ? rows * height + (rows - 1) * kRowSpacing : 0;
        return margins.top() + content + margins.bottom();
    }

    std::vector<QLayoutItem*> items_;
};

QFont captionFont(const QWidget* widget) { return styledFont(TextStyle::caption, widget->font()); }

/// A bitmap as a pixmap of its own (the bitmap's pixels are copied, so it may go).
QPixmap pixmapOf(const std::shared_ptr<const base::Bitmap>& bitmap) {
    // A null bitmap gives a null pixmap, which the tile paints as its plain fill.
    if (!bitmap) return {};
    const QImage wrapped(bitmap->data(), bitmap->width(), bitmap->height(), bitmap->stride(),
                         QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(wrapped.copy());
}

}  // namespace

LookTile::LookTile(QWidget* parent) : QAbstractButton(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void LookTile::setPicture(QPixmap picture) {
    picture_ = std::move(picture);
    update();
}

void LookTile::setSelected(bool selected) {
    // refresh() calls this for each tile every time, so an unchanged tile must not repaint.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize LookTile::sizeHint() const {
    // Has to agree with the vertical arrangement in paintEvent(): picture, gap, then one line of
    // the caption font. A line of 14 pixels gives 42 + 3 + 14 = 59.
    return {kMinimumWidth, kPictureHeight + kNameGap + QFontMetrics(captionFont(this)).height()};
}

QSize LookTile::minimumSizeHint() const { return sizeHint(); }

void LookTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, width(), kPictureHeight);
    QPainterPath shape;
    shape.addRoundedRect(frame, kCornerRadius, kCornerRadius);
    // The clip is for the picture alone. It must be gone before the name is drawn, which lies
    // below the frame and would be cut away.
    painter.save();
    painter.setClipPath(shape);
    if (picture_.isNull()) {
        QColor fill = Colors::primary(palette());
        fill.setAlphaF(0.1);
        painter.fillRect(frame, fill);
    } else {
        // Filled keeping its proportions: what overflows the frame is cut off.
        const QSizeF source = picture_.deviceIndependentSize();
        // The larger ratio fills the frame both ways. A 160 × 90 picture in a 72 × 42 frame is
        // scaled by 42 / 90 to 74.67 × 42, and loses 1.33 pixels on the left and right.
        const double scale = std::max(frame.width() / source.width(), frame.height() / source.height());
        const QSizeF drawn = source * scale;
        painter.drawPixmap(QRectF(frame.center().x() - drawn.width() / 2, frame.center().y() - drawn.height() / 2,
                                  drawn.width(), drawn.height()),
                           picture_, QRectF(QPointF(0, 0), picture_.size()));
    }
    painter.restore();
    if (selected_) {
        // Inside the shape: the 2-pixel line's middle runs 1 pixel in from the edge.
        painter.setPen(QPen(Colors::accent(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), kCornerRadius - 1, kCornerRadius - 1);
    }
    const QFont caption = captionFont(this);
    painter.setFont(caption);
    painter.setPen(selected_ ? Colors::primary(palette()) : Colors::secondary(palette()));
    const QFontMetrics metrics(caption);
    const QRect nameRect(0, kPictureHeight + kNameGap, width(), metrics.height());
    // A long name loses its end here; the tile's tooltip carries it whole.
    painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, nameRect.width()));
}

LooksSection::LooksSection(AppModel& model, Host host, QWidget* parent)
    : QWidget(parent),
      model_(model),
      host_(std::move(host)),
      thumbnailer_(model.scheduler(), this, [this](LookThumbs thumbs) {
          // Called when a set of thumbnails is ready. `thumbnailer_` is the last member declared,
          // so it is destroyed before the tiles and thumbnails this callback uses.
          thumbs_ = std::move(thumbs);
          showThumbs();
      }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new FormSection(QStringLiteral("Looks"), this);
    layout->addWidget(form_);

    grid_ = new QWidget;
    grid_->setObjectName(QStringLiteral("LooksGrid"));
    // Given the widget as its parent, the layout installs itself on it and is owned by it.
    new LookGridLayout(grid_);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    grid_->setSizePolicy(policy);
    form_->addRow(grid_);

    saveButton_ = new QPushButton(QStringLiteral("Save as Look…"));
    saveButton_->setObjectName(QStringLiteral("SaveAsLookButton"));
    saveButton_->setToolTip(QStringLiteral(
        "Keep these colour settings (not Straighten, Horizon lock or Speed blur) as a look for any project"));
    connect(saveButton_, &QPushButton::clicked, this, &LooksSection::openSavePrompt);
    form_->addRow(saveButton_);

    observe(&model_.settings(), {AppSettings::Field::savedLooks}, this, [this] {
        // The tiles come first: a newly saved look gets its tile at once, with the plain fill
        // until its picture arrives.
        refresh();
        requestThumbs();
    });
    refresh();
}

LooksSection::~LooksSection() {
    // The prompt is a child of the window and can outlive this section, while its Save handler
    // uses the section's members. Closing it here keeps that handler from running afterwards.
    if (prompt_) prompt_->done(QDialog::Rejected);
}

// Without a `values` function the default adjustments stand in. Only a different list of looks
// rebuilds the tiles; otherwise just the selection marks and the button change.
void LooksSection::refresh() {
    const ImageAdjustments values = host_.values ? host_.values() : ImageAdjustments();
    auto states = lookTiles(model_.settings().savedLooks(), values);
    // Selection is left out of the comparison on purpose. pick() calls refresh() from within a
    // tile's click, and a rebuild there would delete the tile whose signal is still being
    // delivered. Lists of different length also count as different.
    const bool sameTiles = std::equal(states.begin(), states.end(), states_.begin(), states_.end(),
                                      [](const LookTileState& a, const LookTileState& b) {
                                          return a.thumb == b.thumb && a.name == b.name && a.saved == b.saved;
                                      });
    // The new states must be in place before rebuildTiles(), which reads them. After that both
    // lists have the same length, so the loop may index them together.
    states_ = std::move(states);
    if (!sameTiles) rebuildTiles();
    for (std::size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->setSelected(states_[i].selected);
    saveButton_->setEnabled(canSaveLook(values));
}

void LooksSection::rebuildTiles() {
    // Deleting a tile also takes its item out of the grid's layout, so no separate removal is
    // needed.
    for (LookTile* tile : tiles_) delete tile;
    tiles_.clear();
    for (std::size_t i = 0; i < states_.size(); ++i) {
        const LookTileState& state = states_[i];
        auto* tile = new LookTile(grid_);
        tile->setObjectName(QStringLiteral("LookTile"));
        tile->setText(QString::fromStdString(state.name));
        tile->setToolTip(tile->text());
        // The captured index stays right for the tile's lifetime, since a change in the order of
        // the looks replaces the tiles.
        const int index = static_cast<int>(i);
        connect(tile, &LookTile::clicked, this, [this, index] { pick(index); });
        if (state.saved) {
            tile->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(tile, &LookTile::customContextMenuRequested, this, [this, tile, index](const QPoint& point) {
                if (QMenu* menu = makeContextMenu(index)) menu->popup(tile->mapToGlobal(point));
            });
        }
        grid_->layout()->addWidget(tile);
        tiles_.push_back(tile);
    }
    // Fills the new tiles from the thumbnails already held, so known looks do not go blank until
    // the next drawing.
    showThumbs();
}

QMenu* LooksSection::makeContextMenu(int index) {
    if (index < 0 || index >= static_cast<int>(states_.size())) return nullptr;
    const LookTileState& state = states_[static_cast<std::size_t>(index)];
    if (!state.saved) return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(QStringLiteral("Delete Look"));
    // Keeps the look's id rather than its index, because the list may change while the menu is
    // open.
    connect(remove, &QAction::triggered, this, [this, id = state.thumb] { deleteLook(model_.settings(), id); });
    return menu;
}

// Applies the look of the tile at `index`; without both host functions, or with an index out of
// range, it does nothing. Index 0 is the Original tile, which has no entry to look up. The others
// are found by id in a freshly read gallery, and one that is no longer there is ignored.
void LooksSection::pick(int index) {
    if (!host_.values || !host_.set || index < 0 || index >= static_cast<int>(states_.size())) return;
    const ImageAdjustments values = host_.values();
    std::optional<LookPick> picked;
    if (index == 0) {
        picked = pickOriginal(values);
    } else {
        const auto looks = galleryLooks(model_.settings().savedLooks());
        const std::string& id = states_[static_cast<std::size_t>(index)].thumb;
        const auto look =
            std::find_if(looks.begin(), looks.end(), [&](const ImageLook& each) { return each.id == id; });
        if (look == looks.end()) return;
        picked = pickLook(*look, values);
    }
    // The values are written before refresh() reads them back, so the selection shows the result
    // of the click.
    host_.set(picked->values);
    if (host_.setNote) {
        // Passed on even when there is no note, which clears the one left by an earlier click.
        host_.setNote(picked->note ? std::optional<QString>(QString::fromStdString(*picked->note)) : std::nullopt);
    }
    refresh();
}

void LooksSection::setSource(const base::Uuid& source, LookPoster poster) {
    source_ = source;
    poster_ = std::move(poster);
    requestThumbs();
}

void LooksSection::requestThumbs() {
    // The saved looks can change before the panel has named a source; there is nothing to draw
    // them on until then.
    if (!source_) return;
    thumbnailer_.request(*source_, galleryLooks(model_.settings().savedLooks()), poster_);
}

void LooksSection::showThumbs() {
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const auto found = thumbs_.find(states_[i].thumb);
        // A look without a thumbnail is given a null pixmap, which also removes a picture its tile
        // had before.
        tiles_[i]->setPicture(found != thumbs_.end() ? pixmapOf(found->second) : QPixmap());
    }
}

void LooksSection::openSavePrompt() {
    // One prompt at a time: the pointer becomes null again once the closed dialog has been
    // deleted.
    if (prompt_) return;
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("saveLook"));
    dialog->setWindowTitle(QStringLiteral("Save Look"));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("Save Look"), dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* message = new QLabel(QStringLiteral("Keeps these colour settings (not Straighten) for any project."), dialog);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* form = new QFormLayout;
    auto* name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("name"));
    form->addRow(QStringLiteral("Name"), name);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    save->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, name] {
        if (host_.values) {
            // The values are read when Save is pressed, not when the prompt opens. The dialog
            // closes whether or not a note comes back, and the note goes to the panel.
            const auto note = saveLook(model_.settings(), name->text().toStdString(), host_.values());
            if (note && host_.setNote) host_.setNote(QString::fromStdString(*note));
        }
        dialog->accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    prompt_ = dialog;
    dialog->open();
}

}  // namespace quarrow::app
