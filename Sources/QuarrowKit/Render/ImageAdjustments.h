#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Render/EdgeBlur.h"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

struct FrameMotion;
class RenderContext;

/// The picture settings of a ride clip, a photo or the whole project: nineteen numbers for light,
/// colour, detail, speed blur and levelling, each 0 when it leaves the picture unchanged.
///
/// The fields are plain numbers: assigning one stores it as given. The paths that take numbers from
/// outside (`set`, `fromKeys`, `combined`, `keepingFootage`, `parse`, `fromJson`) limit each to its key's
/// range and store a number that is not finite as 0, so nothing stored or typed reaches the filters out of
/// range.
struct ImageAdjustments {
    /// One setting, in the order every list of settings follows; the stored text is the field's name.
    enum class Key {
        exposure,
        contrast,
        highlights,
        shadows,
        temperature,
        tint,
        saturation,
        vibrance,
        sharpness,
        dehaze,
        vignette,
        speedBlur,
        speedBlurAlways,
        speedBlurMiddle,
        speedBlurBottom,
        speedBlurX,
        speedBlurY,
        straighten,
        horizon,
    };
    static constexpr std::size_t kKeyCount = 19;

    /// The slider groups of the adjust panel; the stored text is also the title.
    enum class Group { light, color, detail, level };

    double exposure = 0;         // stops
    double contrast = 0;         // percent, signed
    double highlights = 0;       // percent, signed
    double shadows = 0;          // percent, signed
    double temperature = 0;      // percent, signed
    double tint = 0;             // percent, signed
    double saturation = 0;       // percent, signed
    double vibrance = 0;         // percent, signed
    double sharpness = 0;        // percent
    double dehaze = 0;           // percent
    double vignette = 0;         // percent
    double speedBlur = 0;        // percent
    double speedBlurAlways = 0;  // a switch: 0.5 or more is on
    double speedBlurMiddle = 0;  // percent, signed: size of the sharp middle
    double speedBlurBottom = 0;  // percent of the frame height kept sharp, at most 80
    double speedBlurX = 0;       // percent across, −100 left edge … 100 right edge
    double speedBlurY = 0;       // percent down, −100 top edge … 100 bottom edge
    double straighten = 0;       // degrees
    double horizon = 0;          // percent

    static constexpr ImageAdjustments identity() { return {}; }

    /// Every key not given is 0; the given ones are clamped.
    static ImageAdjustments fromKeys(const std::map<Key, double>& values);

    double operator[](Key key) const;
    /// Stores the value clamped to the key's range (a value that is not finite as 0).
    void set(Key key, double value);

    bool isIdentity() const;
    /// Whether any look key (a key that is not a footage key) is set.
    bool changesColor() const;
    /// A copy without the footage keys.
    ImageAdjustments colorOnly() const;
    /// This value's look with `footage`'s levelling and speed blur, so that applying a look never changes
    /// how a clip is levelled or blurred.
    ImageAdjustments keepingFootage(const ImageAdjustments& footage) const;
    /// Whether drawing needs the ride's gravity or speed data.
    bool followsRide() const;
    /// Key by key, the clamped sum: the project's look combined with a clip's own settings.
    ImageAdjustments combined(const ImageAdjustments& other) const;
    /// A copy with `straighten` replaced as given, not clamped.
    ImageAdjustments withStraighten(double degrees) const;

    /// The non-zero values in key order, as "exposure +0.30, contrast +10"; "none" when there are none.
    std::string summary() const;

    /// Reads the command-line form "exposure=0.3, contrast=10" (names as `keyFromCliName` accepts them,
    /// a value in degrees may carry "°"). Throws `QuarrowError` (export failed) naming the first piece that
    /// is not a name=value pair; a later value of a key replaces an earlier one.
    static ImageAdjustments parse(std::string_view text);

    /// The settings that belong to how one piece of footage was filmed and ridden rather than to a look.
    static constexpr std::array<Key, 8> kFootageKeys = {
        Key::straighten,      Key::horizon,         Key::speedBlur,  Key::speedBlurAlways,
        Key::speedBlurMiddle, Key::speedBlurBottom, Key::speedBlurX, Key::speedBlurY};
    static bool isFootageKey(Key key);

    /// The keys in their order.
    static const std::array<Key, kKeyCount>& allKeys();

    /// A key from a typed name ("ev", "temp", "horizon-lock", …), lower-cased first; nothing otherwise.
    static std::optional<Key> keyFromCliName(std::string_view name);

    /// An object of the non-zero values under the keys' names (the identity is an empty object). Reading
    /// takes a missing or null name as 0, clamps every number, ignores other names and throws
    /// `base::DataError` for a value that is not a number.
    static ImageAdjustments fromJson(const base::Json& object);
    base::Json toJson() const;

    // Drawing the settings: levelling, speed blur and the filter chain.

    /// The horizon lock never follows the camera further than this either way, in degrees.
    static constexpr double kMaxHorizonTurn = 30;
    /// Speed blur begins above the lower speed and is whole at the upper one, in metres per second.
    static constexpr ClosedRange kSpeedBlurSpeeds{1.5, 11.2};

    /// How a picture is turned (degrees, clockwise as seen for a positive angle) and enlarged so that it
    /// still fills its rectangle.
    struct Levelling {
        double degrees;
        double zoom;
        friend bool operator==(const Levelling&, const Levelling&) = default;
    };
    /// The straighten angle plus the horizon lock's share of the frame's tilt (held within the clip's tilt
    /// range, or ±`kMaxHorizonTurn` without one). The zoom is made for the largest angle the clip can reach
    /// when its tilt range is known, so that it stays the same over the clip.
    Levelling level(const FrameMotion& motion, base::Size size) const;
    /// The smallest enlargement at which a picture of `size` turned by `degrees` about its centre still
    /// covers its own rectangle: cos a + (long side / short side)·sin a; 1 for a picture without area.
    static double zoom(base::Size size, double degrees);

    /// The speed blur's strength at a GPS speed in metres per second (0 … 1): a smooth step over
    /// `kSpeedBlurSpeeds` up to `speedBlur`'s share, or that share at any speed when `speedBlurAlways` is
    /// on; 0 without a speed.
    double speedBlurAmount(std::optional<double> speed) const;
    /// The speed blur to draw at a speed; nothing when its strength there is 0.
    std::optional<EdgeBlur> edgeBlur(std::optional<double> speed) const;

    /// Draws the settings over `source`, a lane's picture already framed and scaled into its rectangle,
    /// into `destination` of the same size (which may be `source`): levelling, then light and colour
    /// (exposure, temperature and tint in linear light), highlights and shadows, dehaze, contrast,
    /// saturation and vibrance, sharpening, the speed blur (or the rush's look over it) and the vignette.
    /// Steps whose settings change nothing are left out, and the per-pixel steps that follow each other run
    /// as one pass. Values that are not finite count as 0 and every value is held to its key's range. The
    /// identity without a rush copies the picture; an empty picture is left alone.
    void apply(const base::ConstPixelView& source, const base::PixelView& destination, const FrameMotion& motion,
               RenderContext& context) const;

    friend bool operator==(const ImageAdjustments&, const ImageAdjustments&) = default;
};

constexpr std::array<base::EnumCase<ImageAdjustments::Key>, ImageAdjustments::kKeyCount> enumCases(
    ImageAdjustments::Key) {
    using Key = ImageAdjustments::Key;
    return {{{Key::exposure, "exposure", "Exposure"},
             {Key::contrast, "contrast", "Contrast"},
             {Key::highlights, "highlights", "Highlights"},
             {Key::shadows, "shadows", "Shadows"},
             {Key::temperature, "temperature", "Temperature"},
             {Key::tint, "tint", "Tint"},
             {Key::saturation, "saturation", "Saturation"},
             {Key::vibrance, "vibrance", "Vibrance"},
             {Key::sharpness, "sharpness", "Sharpness"},
             {Key::dehaze, "dehaze", "Dehaze"},
             {Key::vignette, "vignette", "Vignette"},
             {Key::speedBlur, "speedBlur", "Speed blur"},
             {Key::speedBlurAlways, "speedBlurAlways", "Speed blur always"},
             {Key::speedBlurMiddle, "speedBlurMiddle", "Sharp middle"},
             {Key::speedBlurBottom, "speedBlurBottom", "Sharp bottom"},
             {Key::speedBlurX, "speedBlurX", "Speed blur across"},
             {Key::speedBlurY, "speedBlurY", "Speed blur down"},
             {Key::straighten, "straighten", "Straighten"},
             {Key::horizon, "horizon", "Horizon lock"}}};
}

constexpr std::array<base::EnumCase<ImageAdjustments::Group>, 4> enumCases(ImageAdjustments::Group) {
    using Group = ImageAdjustments::Group;
    return {{{Group::light, "Light", "Light"},
             {Group::color, "Color", "Color"},
             {Group::detail, "Detail", "Detail"},
             {Group::level, "Level", "Level"}}};
}

/// The slider's help sentence of a key.
std::string_view help(ImageAdjustments::Key key);
/// The values a key can hold.
ClosedRange range(ImageAdjustments::Key key);
/// The slider's step.
double step(ImageAdjustments::Key key);
ImageAdjustments::Group group(ImageAdjustments::Key key);
/// The key whose sub-setting this one is: `speedBlur` for its five sub-keys, nothing for the others.
std::optional<ImageAdjustments::Key> parent(ImageAdjustments::Key key);
/// The slider's value text: "+0.30" (exposure), "−13", "on"/"off", "25%", "−2.5°". Never fails, whatever
/// the value.
std::string format(ImageAdjustments::Key key, double value);

/// The keys of a group in key order.
std::vector<ImageAdjustments::Key> keys(ImageAdjustments::Group group);
/// The keys of a group that get a slider of their own: all but the speed-blur sub-keys.
std::vector<ImageAdjustments::Key> sliders(ImageAdjustments::Group group);

}  // namespace quarrow
