#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Graphics/Color.h"
#include "QuarrowKit/Widgets/ElevationProfile.h"
#include "QuarrowKit/Widgets/TraceData.h"
#include "QuarrowKit/Widgets/WidgetKind.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quarrow {

class MapWidget;

/// What one widget of the overlay shows at one instant: its texts and numbers, exactly as its painter is
/// given them, and where it goes. The overlay renderer works out every face of a frame first and paints
/// them next, so that what a widget says can be read (and checked) without reading pixels.
///
/// A face points into the renderer that made it (profile, trace, map): it is valid while that lives.
struct WidgetFace {
    /// A stat tile: a caption, a big value and a unit.
    struct Tile {
        std::string label;
        std::string value;
        std::optional<std::string> unit;
        gfx::Color accent;
        bool dim = false;
    };
    struct Speedometer {
        std::optional<double> value;  // display speed units
        double maxValue = 0;
        std::string unit;
        gfx::Color accent;
    };
    struct Tachometer {
        std::optional<double> rpm;
        double maxRPM = 0;
        double redline = 0;
        std::string text;
        bool estimated = false;
        gfx::Color accent;
    };
    /// The rev dial or the bar dash.
    struct Engine {
        WidgetPainter::EngineReading reading;
        gfx::Color accent;
    };
    struct Lean {
        std::optional<double> degrees;  // positive to the right
        gfx::Color accent;
    };
    struct Gear {
        std::optional<int> gear;
        gfx::Color accent;
    };
    struct Elevation {
        const ElevationProfile* profile = nullptr;
        double position = 0;
        std::string value;
        std::optional<std::string> gain;
        std::string unit;
        gfx::Color accent;
    };
    struct Trace {
        const TraceData* trace = nullptr;
        std::string title;
        double position = 0;
        std::string value;
        std::string unit;
        std::optional<std::string> low;
        std::string high;
        std::optional<base::Point> now;
        gfx::Color accent;
    };
    /// The route map at a composition time.
    struct Map {
        const MapWidget* map = nullptr;
        double at = 0;
    };
    /// A prepared picture drawn unchanged (the rider label).
    struct Picture {
        WidgetPainter::Image image;
    };
    /// The time gap between the two riders of a comparison.
    struct Gap {
        std::string label;  // "GAP", "EVEN", "<NAME> AHEAD"
        gfx::Color labelColor;
        std::string value;  // "--", "+1.25 s"
        gfx::Color valueColor;
    };

    WidgetKind kind = WidgetKind::timer;
    base::Rect rect;  // pixels of the render size, origin at the top left
    std::variant<Tile, Speedometer, Tachometer, Engine, Lean, Gear, Elevation, Trace, Map, Picture, Gap> content;

    /// The texts the widget shows, its main value first ("12.40", "Distance", "MI").
    std::vector<std::string> texts() const;
    /// The widget drawn at the rectangle's size; null when no picture can be made.
    WidgetPainter::Image image() const;
};

}  // namespace quarrow
