#pragma once

#include "Platform/Foundation/Uuid.h"
#include "RideEditor/PanelHeights.h"
#include "RideEditor/TrimClipActions.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace quarrow::app {

class ClipBar;
class EditorSession;
class LaunchArguments;
class PanelResizeHandle;
class TransportBar;

/// The lower part of the ride editor: the header (transport bar above clip bar) and under it the trim
/// strip, which the editor makes and hands over as a plain widget; the panel only places it (the side
/// margins, right under the header, as the strip keeps its own headroom, and 12 above the bottom) and says
/// how tall its row, ruler and lanes may be (`stripFillHeight`).
///
/// The panel sizes itself: given the height of the editor's column (`setTotalHeight`), it fixes its own
/// height by the saved "editorPanelHeight", the measured header, the lanes shown and crop mode. A drag of
/// the attached handle is held here while it lasts and written to the preferences once, on release; a
/// double-click stores 0, so the height follows the content again. GUI thread only.
class EditorBottomPanel final : public QWidget {
    Q_OBJECT
public:
    /// `strip` may be null (no strip yet); the panel takes it as a child.
    EditorBottomPanel(EditorSession& session, QWidget* strip, QWidget* parent = nullptr);

    /// The handle the editor places between its preview and this panel.
    void attach(PanelResizeHandle* handle);
    /// The height of the editor's column, preview and panel together.
    void setTotalHeight(double total);

    /// The header's measured height (90 until it is laid out).
    double headerHeight() const { return headerHeight_; }
    /// What limits the panel now: the column, the header, the lanes shown, crop mode.
    panel::Limits limits() const;
    /// The panel height for a column of `total`: the one being dragged, else the saved one, else the
    /// content's; clamped.
    double panelHeight(double total) const;
    double clampPanel(double wanted, double total) const;
    /// The height the trim strip's row, ruler and lanes fill at the panel's current height.
    double stripFillHeight() const;

    /// The strip's clip menu for the current In–Out, timelines and selection.
    TrimClipActions clipActions() const;
    /// Selects a title from the strip, shows the Text tab and asks for the inspector (`inspectorWanted`).
    void selectText(const base::Uuid& textID);
    /// "--zoom=S": zooms the strip to S seconds around In. Called each time the panel comes on screen.
    void applyZoomOption(const LaunchArguments& arguments);

    /// The transport bar above the clip bar.
    QWidget* header() const { return header_; }
    TransportBar* transportBar() const { return transport_; }
    ClipBar* clipBar() const { return clipBar_; }

Q_SIGNALS:
    /// The strip's fill height changed; the editor passes it on to the strip.
    void stripFillHeightChanged(double height);
    /// What the clip menu offers may have changed; the editor gives the strip `clipActions()` again.
    void clipActionsChanged();
    /// The editor shows its inspector column.
    void inspectorWanted();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    EditorSession& session_;
    QWidget* header_;
    TransportBar* transport_;
    ClipBar* clipBar_;
    QPointer<QWidget> strip_;
    double headerHeight_ = panel::kDefaultHeaderHeight;
    double total_ = 0;
    /// While the handle is dragged: the height when the drag began and the height held now.
    std::optional<double> dragStart_;
    std::optional<double> dragged_;
    double lastFill_ = -1;
};

}  // namespace quarrow::app
