// view-snapshots CAMERA_FILE [--at SECONDS] [--out DIR]
//
// Draws the shared views offscreen, in the application's dark look, as PNGs to look at by eye:
//   player-wide.png, player-tall.png  the player view showing the camera's ride (its chapters, the default
//                                     widgets) at SECONDS (default 5), in a view wider and one taller than
//                                     the picture, the controls shown as on hover;
//   widgets.png                       a toolbar with the inspector toggle, segmented pickers (one showing a
//                                     value that is no option), a fitting row at two widths, the text
//                                     styles in the semantic colours, and the symbols;
//   alert.png, popover.png            a three-button alert and a popover under its anchor.
// Run it with QT_QPA_PLATFORM=offscreen (it sets that itself when nothing is set).

#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "SnapshotFiles.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FittingRow.h"
#include "Support/Views/InspectorVisibility.h"
#include "Support/Views/PlayerView.h"
#include "Support/Views/Popover.h"
#include "Support/Views/SegmentedPicker.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using quarrow::tools::save;
using quarrow::tools::waitUntil;

// What the command line asks for. An empty camera path stands for "not given", which parse relies
// on to spot a second or a missing file; the other two fields hold the defaults.
struct Options {
    std::filesystem::path camera;
    double at = 5;
    std::filesystem::path out = ".";
};

// Gives nullopt for arguments that don't fit, which main turns into the usage line. An option
// missing its value fails its `i + 1 < argc` test and lands in the branch for unknown "--" words,
// so a trailing `--at` is refused rather than taken for the camera file.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--at" && i + 1 < argc) {
            char* end = nullptr;
            options.at = std::strtod(argv[++i], &end);
            // Text left after the number is refused, so "5s" fails while "5" and "2.5" pass.
            // Writing the range test as `!(at >= 0)` also turns away NaN, which `at < 0` would let
            // through.
            if (*end != '\0' || !(options.at >= 0)) return std::nullopt;
        } else if (arg == "--out" && i + 1 < argc) {
            options.out = argv[++i];
        } else if (arg.starts_with("--") || !options.camera.empty()) {
            return std::nullopt;
        } else {
            options.camera = arg;
        }
    }
    if (options.camera.empty()) return std::nullopt;
    return options;
}

// Runs the event loop until `done` holds; throws after a minute, naming what it waited for.
void hover(QWidget& widget) {
    // The centre serves as both the local and the window position, which holds for a top-level
    // widget such as the player view. A 720 × 330 view is entered at (360, 165). sendEvent
    // delivers before it returns, so the event can live on the stack.
    const QPointF inside(widget.width() / 2.0, widget.height() / 2.0);
    QEnterEvent enter(inside, inside, widget.mapToGlobal(inside));
    QApplication::sendEvent(&widget, &enter);
}

// The ride is loaded and composed once, over its full length from 0 to its duration. Both shapes
// then get their own view, player and player item from that one composition, so the two pictures
// differ only in the size of the view.
void snapshotPlayer(const Options& options) {
    const auto ride = Ride::load(Ride::goproChapters(options.camera));
    OverlayConfig overlay;
    overlay.units = UnitSystem::metric;
    const BuiltComposition built =
        CompositionFactory::single(ride, 0, ride->duration(), overlay, ride->naturalSize(), std::nullopt, {},
                                   Framing::centered(), {}, std::nullopt, {}, std::nullopt);

    struct Shape {
        const char* file;
        QSize size;
    };
    // 720 / 330 is about 2.18, wider than 16:9 (1.78), and 360 / 420 is about 0.86, narrower than
    // it.
    for (const Shape shape : {Shape{"player-wide.png", {720, 330}}, Shape{"player-tall.png", {360, 420}}}) {
        PlayerView view;
        view.resize(shape.size);
        view.show();
        media::Player::Options playerOptions;
        // The sink has to be in the options before the player is built from them, as it is how the
        // player's frames reach this view.
        playerOptions.frameSink = view.frameSink();
        const auto player = std::make_shared<media::Player>(std::move(playerOptions));
        player->replaceCurrentItem(built.makePlayerItem());
        view.setPlayer(player);
        // The callback shares ownership of the flag. If the wait below times out and throws, a
        // seek that finishes later still writes to live memory.
        auto seeked = std::make_shared<std::atomic<bool>>(false);
        player->seek(CompositionFactory::mediaTime(options.at), [seeked](bool) { *seeked = true; });
        // Both halves are needed: a finished seek doesn't say that a frame has reached the view,
        // and a frame alone may date from before the seek. The player needs the event loop
        // meanwhile, which waitUntil keeps running for up to 60 seconds.
        waitUntil([&] { return seeked->load() && view.currentFrame(); }, "the player's first frame", 60);
        hover(view);
        save(view, options.out / shape.file);
    }
}

// The label comes back without a parent, so the caller must put it in a layout that is installed
// on a widget. The colour goes in through WindowText, the palette role a QLabel draws its text
// with.
QLabel* styledLabel(const QString& text, TextStyle style, const QColor& color) {
    auto* label = new QLabel(text);
    label->setFont(styledFont(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The column is installed on `window`, so what is added to it becomes the window's child and is
// deleted with it. The alert and the popover come last because they need the window, and the
// popover its toolbar, on screen.
void snapshotWidgets(const Options& options) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);

    auto* toolbar = new QToolBar;
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addAction(new InspectorVisibility(toolbar));
    auto* hidden = new InspectorVisibility(toolbar, QStringLiteral("Preview"));
    hidden->setChecked(false);
    toolbar->addAction(hidden);
    column->addWidget(toolbar);

    enum class Sync { route, marks, off };
    const auto syncTitle = [](const Sync& sync) {
        return sync == Sync::route   ? QStringLiteral("Route")
               : sync == Sync::marks ? QStringLiteral("Marks")
                                     : QStringLiteral("Off");
    };
    auto* picker = new SegmentedPicker<Sync>(QStringLiteral("Sync"), {Sync::route, Sync::marks, Sync::off}, syncTitle);
    picker->setValue(Sync::marks);
    column->addWidget(picker);
    // Off is left out of the options on purpose, so the value set next matches no segment.
    auto* none = new SegmentedPicker<Sync>(QStringLiteral("Layout"), {Sync::route, Sync::marks}, syncTitle);
    none->setValue(Sync::off);
    column->addWidget(none);

    // Both rows get the same two variants, the longer first, so the width is all that differs
    // between them.
    for (const int width : {520, 200}) {
        auto* row = new FittingRow;
        row->addVariant(new QPushButton(QStringLiteral("Copy media into the project folder")));
        row->addVariant(new QPushButton(QStringLiteral("Copy media")));
        row->setFixedWidth(width);
        column->addWidget(row);
    }

    const struct {
        const char* text;
        TextStyle style;
        QColor color;
    } lines[] = {
        {"Title: Morning ride", TextStyle::title, Colors::primary()},
        {"Headline: 12.4 km, 0:42:10", TextStyle::headline, Colors::primary()},
        {"Body: three clips on the timeline", TextStyle::body, Colors::primary()},
        {"Callout in the accent colour", TextStyle::callout, Colors::accent()},
        {"Footnote in the secondary colour: a footer under a form", TextStyle::footnote, Colors::secondary()},
        {"Caption in the tertiary colour: ~/Videos/Olvara/Ride/GX010042.MP4", TextStyle::caption, Colors::tertiary()},
        {"Caption 2 in orange: edited", TextStyle::caption2, Colors::orange()},
        {"Callout in green: rendered", TextStyle::callout, Colors::green()},
        {"Callout in red: couldn't read the chapter", TextStyle::callout, Colors::red()},
    };
    for (const auto& line : lines) column->addWidget(styledLabel(QString::fromUtf8(line.text), line.style, line.color));

    auto* symbols = new QGridLayout;
    int index = 0;
    for (const std::string_view name : Symbols::names()) {
        auto* icon = new QLabel;
        icon->setPixmap(Symbols::icon(name).pixmap(20));
        // A string_view need not end in a null character, so its length is passed along.
        icon->setToolTip(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        // Fills the grid row by row, 14 symbols to a row: index 13 ends row 0, and index 15 goes
        // to row 1, column 1.
        symbols->addWidget(icon, index / 14, index % 14);
        ++index;
    }
    column->addLayout(symbols);
    column->addStretch(1);

    // The height hint is read only now, as it depends on the whole column being filled.
    window.resize(560, window.sizeHint().height());
    window.show();
    save(window, options.out / "widgets.png");

    auto* alert = new Alert(&window, QStringLiteral("Do you want to save the changes you made to “Morning ride”?"),
                            QStringLiteral("Your changes will be lost if you don't save them."),
                            {{QStringLiteral("Save"), AlertButton::Role::normal},
                             {QStringLiteral("Don't Save"), AlertButton::Role::destructive},
                             {QStringLiteral("Cancel"), AlertButton::Role::cancel}});
    // This call must return at once for the picture to be taken; one that waited for an answer
    // would hang, as nobody is there to press a button.
    alert->open();
    save(*alert, options.out / "alert.png");
    // Closes the alert, so that it is gone before the popover opens over the same window.
    alert->done(0);

    // Declared after `window`, so it is destroyed first and takes itself off its parent's list of
    // children. In the other order the window would try to delete an object on the stack.
    Popover popover(&window);
    auto* content = new QVBoxLayout(&popover);
    content->addWidget(styledLabel(QStringLiteral("Widget size"), TextStyle::headline, Colors::primary()));
    content->addWidget(
        styledLabel(QStringLiteral("Applies to every widget of the ride"), TextStyle::caption, Colors::secondary()));
    popover.popup(toolbar);
    save(popover, options.out / "popover.png");
}

}  // namespace

// Exits with 2 for wrong arguments, before Qt starts, and with 1 when loading, waiting or writing
// throws.
int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fputs("usage: view-snapshots CAMERA_FILE [--at SECONDS] [--out DIR]\n", stderr);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform plugin while this object is built, so QT_QPA_PLATFORM must be set by
    // now. Widgets can't be created before it exists either.
    QApplication application(argc, argv);
    // The look that the program sets up.
    Colors::useDarkLook();
    try {
        // Comes first because saving a picture doesn't create its folder. A folder that already
        // exists is no error.
        std::filesystem::create_directories(options->out);
        snapshotPlayer(*options);
        snapshotWidgets(*options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "view-snapshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
