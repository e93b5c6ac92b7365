#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quarrow::app {

/// The "--snapshot" picture: the first visible window of the program's own window list, or the innermost
/// visible window-modal dialog over it (a sheet over a sheet included), drawn from its widgets, never read
/// from the screen, so that it works offscreen and on Wayland. The list is explicit because Qt's top-level
/// list also holds menus, popups and tooltips. GUI thread only.
class DevSnapshot {
public:
    /// Writes the picture as PNG to `path`, whole (`base::writeFileAtomically`: a regular file there is
    /// replaced, a pipe or device is left as it was), and gives the line to print: "snapshot: wrote
    /// <absolute path> <w>x<h>" with the drawn widget's logical size, whatever its device pixels, "snapshot:
    /// not written: <reason>" when the file could not be written, or "snapshot: no visible window (<n>
    /// windows)" with n the length of `windows`. Null entries are windows that do not exist and are not
    /// counted.
    ///
    /// The PNG's text entry "Pictures" says where the players' pictures are drawn in it, in its own pixels:
    /// "x,y,w,h" for each visible player with a frame, joined by ";" in the order the players were made;
    /// empty without one. A script finds a picture there, not by guessing from its pixels.
    static std::string write(const std::vector<QWidget*>& windows, const std::filesystem::path& path);

    /// The "Pictures" text of `shown` drawn at `scale` device pixels per logical one.
    static std::string pictures(const QWidget& shown, double scale);

    /// The widget that `write` draws: the first visible window, then its innermost visible window-modal
    /// dialog; null when none is visible.
    static QWidget* front(const std::vector<QWidget*>& windows);
};

}  // namespace quarrow::app
