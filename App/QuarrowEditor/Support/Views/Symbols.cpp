/*
 * Turns symbol names into icons by looking them up in a fixed table and drawing an SVG resource
 * through a custom icon engine. A known name first registers the resources, then gets an engine
 * that renders on demand; where the table lists a theme name, that engine's icon is only the
 * fallback. The SVG's own colours are discarded: its coverage is filled with a palette colour or a
 * tint. Finished pixmaps go into Qt's global pixmap cache, shared by all engines and keyed by
 * path, pixel size and colour.
 */
#include "Support/Views/Symbols.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

// Resources of a static library are registered by hand; outside any namespace, as Qt's macro needs.
static void registerOlvaraResources() { Q_INIT_RESOURCE(resources); }

namespace quarrow::app::Symbols {
namespace {

// One row of the table. The views point at string literals, so they stay valid for the whole run
// and can be handed out freely.
struct Symbol {
    std::string_view name;
    std::string_view theme;  // empty: always ours
};

// Theme names only where the freedesktop meaning is the same action; the rest are always ours, so that
// rows and badges keep one look.
constexpr std::array kSymbols{
    Symbol{"arrow.down.right.and.arrow.up.left", "view-restore"},
    Symbol{"arrow.left", ""},
    Symbol{"arrow.left.and.line.vertical.and.arrow.right", ""},
    Symbol{"arrow.left.arrow.right", ""},
    Symbol{"arrow.left.to.line", ""},
    Symbol{"arrow.right", ""},
    Symbol{"arrow.right.circle", ""},
    Symbol{"arrow.right.to.line", ""},
    Symbol{"arrow.up.left.and.arrow.down.right", "view-fullscreen"},
    Symbol{"arrow.uturn.backward.circle", ""},
    Symbol{"backward.end.fill", "media-skip-backward"},
    Symbol{"backward.frame.fill", ""},
    Symbol{"bolt.fill", ""},
    Symbol{"camera.fill", ""},
    Symbol{"chart.xyaxis.line", ""},
    Symbol{"checkmark", ""},
    Symbol{"checkmark.circle", ""},
    Symbol{"checkmark.circle.fill", ""},
    Symbol{"chevron.down", ""},
    Symbol{"chevron.right", ""},
    Symbol{"circle.lefthalf.filled", ""},
    Symbol{"crop", ""},
    Symbol{"curlybraces", ""},
    Symbol{"doc.on.clipboard", "edit-paste"},
    Symbol{"doc.on.doc", "edit-copy"},
    Symbol{"ellipsis.circle", ""},
    Symbol{"exclamationmark.arrow.circlepath", ""},
    Symbol{"exclamationmark.triangle", ""},
    Symbol{"exclamationmark.triangle.fill", ""},
    Symbol{"figure.outdoor.cycle", ""},
    Symbol{"film", ""},
    Symbol{"film.stack", ""},
    Symbol{"flag.checkered", ""},
    Symbol{"flag.fill", ""},
    Symbol{"folder", ""},
    Symbol{"forward.end.fill", "media-skip-forward"},
    Symbol{"forward.frame.fill", ""},
    Symbol{"gauge.with.dots.needle.67percent", ""},
    Symbol{"gearshape", ""},
    Symbol{"gobackward", "media-seek-backward"},
    Symbol{"goforward", "media-seek-forward"},
    Symbol{"gyroscope", ""},
    Symbol{"hare.fill", ""},
    Symbol{"info.circle", ""},
    Symbol{"location", ""},
    Symbol{"location.fill", ""},
    Symbol{"location.north.line.fill", ""},
    Symbol{"location.slash", ""},
    Symbol{"magnifyingglass", "edit-find"},
    Symbol{"minus.circle", ""},
    Symbol{"minus.magnifyingglass", "zoom-out"},
    Symbol{"moon.fill", ""},
    Symbol{"move.3d", ""},
    Symbol{"music.note", ""},
    Symbol{"paperplane", ""},
    Symbol{"pause.fill", "media-playback-pause"},
    Symbol{"pencil", ""},
    Symbol{"person.2.fill", ""},
    Symbol{"photo", ""},
    Symbol{"pin", ""},
    Symbol{"pin.fill", ""},
    Symbol{"play.fill", "media-playback-start"},
    Symbol{"play.rectangle.fill", ""},
    Symbol{"play.rectangle.on.rectangle.fill", ""},
    Symbol{"playpause.fill", ""},
    Symbol{"plus", "list-add"},
    Symbol{"plus.magnifyingglass", "zoom-in"},
    Symbol{"plus.square.on.square", ""},
    Symbol{"point.topleft.down.to.point.bottomright.curvepath", ""},
    Symbol{"questionmark.circle", ""},
    Symbol{"rectangle.bottomthird.inset.filled", ""},
    Symbol{"rectangle.inset.bottomleft.filled", ""},
    Symbol{"rectangle.inset.bottomright.filled", ""},
    Symbol{"rectangle.inset.topleft.filled", ""},
    Symbol{"rectangle.inset.topright.filled", ""},
    Symbol{"rectangle.leftthird.inset.filled", ""},
    Symbol{"rectangle.ratio.16.to.9", ""},
    Symbol{"rectangle.ratio.3.to.4", ""},
    Symbol{"rectangle.ratio.9.to.16", ""},
    Symbol{"rectangle.rightthird.inset.filled", ""},
    Symbol{"rectangle.split.2x1", ""},
    Symbol{"rectangle.topthird.inset.filled", ""},
    Symbol{"safari", ""},
    Symbol{"scissors", "edit-cut"},
    Symbol{"sidebar.right", ""},
    Symbol{"slider.horizontal.3", ""},
    Symbol{"snowflake", ""},
    Symbol{"speaker.slash", ""},
    Symbol{"square", ""},
    Symbol{"square.and.arrow.up", ""},
    Symbol{"square.on.square.dashed", ""},
    Symbol{"tablecells", ""},
    Symbol{"textformat", ""},
    Symbol{"tortoise.fill", ""},
    Symbol{"trash", "edit-delete"},
    Symbol{"wand.and.stars", ""},
    Symbol{"waveform.path.ecg", ""},
    Symbol{"wind", ""},
    Symbol{"xmark.circle", ""},
    Symbol{"xmark.circle.fill", ""},
    Symbol{"xmark.octagon.fill", ""},
};

// A linear scan for an exact match. The pointer leads into the static table, so it never dangles;
// null means the name is unknown, and the callers below answer that with an empty result.
const Symbol* find(std::string_view name) {
    const auto found = std::find_if(kSymbols.begin(), kSymbols.end(), [&](const Symbol& s) { return s.name == name; });
    return found == kSymbols.end() ? nullptr : &*found;
}

// Must run before a resource path is opened, so each function that returns one of our icons calls
// it first. The once flag makes repeated calls cheap.
void registerResources() {
    static std::once_flag once;
    std::call_once(once, [] { registerOlvaraResources(); });
}

// Draws one of our SVGs as a mask filled with one colour: the palette's text colours for the icon's
// mode, or a fixed tint.
class SymbolEngine final : public QIconEngine {
public:
    // Stores only the path and the optional tint; nothing is loaded until a pixmap is asked for.
    // Without a tint the colour comes from the palette.
    SymbolEngine(QString path, std::optional<QColor> tint) : path_(std::move(path)), tint_(std::move(tint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The rect is in logical units while the pixmap is made in device pixels. At a ratio of 2,
        // a 16x16 rect asks for 32x32 pixels, and marking the pixmap with ratio 2 makes it cover
        // 16x16 again, sharp instead of scaled up.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap((QSizeF(rect.size()) * scale).toSize(), mode, state);
        drawn.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, drawn);
    }

    // `size` in device pixels: QIcon asks for the pixels it needs and marks their ratio itself. (Qt's
    // versions disagree on whether the size given to scaledPixmap is in device pixels, so that one is left
    // to QIconEngine, which comes here either way.)
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // A painter cannot be opened on an image without pixels, so an empty size ends here with a
        // null pixmap.
        if (size.isEmpty()) return {};
        const QColor color = colour(mode);
        // The key holds the resolved colour rather than the mode. Modes that resolve to the same
        // colour share an entry, and a palette change leads to a new key instead of a stale
        // picture. Opaque black at 32x32 ends in "32x32:ff000000".
        const QString key = QStringLiteral("olvara-symbol:%1:%2x%3:%4")
                                .arg(path_)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(color.rgba(), 8, 16, QLatin1Char('0'));
        QPixmap pixmap;
        if (QPixmapCache::find(key, &pixmap)) return pixmap;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new image holds undefined pixels, and the fill below goes by alpha, so anything left
        // over would show up as coloured noise.
        image.fill(Qt::transparent);
        QSvgRenderer renderer(path_);
        {
            // The inner scope ends the painter before the image is moved into the pixmap; an image
            // must not be given away while it is being painted on.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // Square pictures: centred in a size that is not square.
            const int side = std::min(size.width(), size.height());
            // For a 48x32 request the side is 32 and the offset is 8 across and 0 down, so the
            // picture keeps its proportions.
            renderer.render(&painter, QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side));
            // SourceIn keeps the fill only where the SVG left alpha: an opaque pixel becomes the
            // full colour, a half-covered edge pixel half of it, and an empty one stays
            // transparent. The fill must therefore come after the render.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color);
        }
        pixmap = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }

    // An SVG can be drawn at whatever size is asked, so there is no nearest available size to
    // report.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // QIcon clones its engine when a shared icon is about to be modified; the copy needs only the
    // path and tint, since the pixmaps live in the shared cache.
    QIconEngine* clone() const override { return new SymbolEngine(path_, tint_); }
    QString key() const override { return QStringLiteral("OlvaraSymbol"); }

private:
    // Called for each pixmap request, so the palette is read afresh and an icon made earlier
    // follows a later change of palette.
    QColor colour(QIcon::Mode mode) const {
        if (tint_) {
            QColor color = *tint_;
            // Scales the tint's own alpha instead of replacing it: an opaque tint drops to 0.35,
            // one at 0.5 to 0.175. Selected and active modes leave the tint as it is.
            if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.35f);
            return color;
        }
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active:
            break;
        }
        return palette.color(QPalette::Active, QPalette::WindowText);
    }

    QString path_;
    std::optional<QColor> tint_;
};

// The length is passed along because a string view need not end in a null character. "play.fill"
// becomes ":/symbols/play.fill.svg".
QString resourcePath(std::string_view name) {
    return QStringLiteral(":/symbols/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
           QStringLiteral(".svg");
}

}  // namespace

QIcon icon(std::string_view name) {
    const Symbol* symbol = find(name);
    if (!symbol) return {};
    registerResources();
    // QIcon takes ownership of the engine. Ours is built even when a theme name exists, because
    // fromTheme needs it as the fallback.
    QIcon ours(new SymbolEngine(resourcePath(name), std::nullopt));
    if (symbol->theme.empty()) return ours;
    return QIcon::fromTheme(QString::fromLatin1(symbol->theme.data(), static_cast<qsizetype>(symbol->theme.size())),
                            ours);
}

// The lookup serves only to reject unknown names; the theme column is not consulted.
QIcon tinted(std::string_view name, const QColor& color) {
    if (!find(name)) return {};
    registerResources();
    return QIcon(new SymbolEngine(resourcePath(name), color));
}

// The views in the result refer to the static table, so they outlive the vector. The order is that
// of the table.
std::vector<std::string_view> names() {
    std::vector<std::string_view> all;
    for (const Symbol& symbol : kSymbols) all.push_back(symbol.name);
    return all;
}

// An unknown name and a symbol without a theme name both give an empty view, so this cannot be
// used to tell whether a name exists.
std::string_view themeName(std::string_view name) {
    const Symbol* symbol = find(name);
    return symbol ? symbol->theme : std::string_view();
}

QIcon applicationIcon() {
    registerResources();
    return QIcon(QStringLiteral(":/icons/org.olvara.Olvara.svg"));
}

}  // namespace quarrow::app::Symbols
