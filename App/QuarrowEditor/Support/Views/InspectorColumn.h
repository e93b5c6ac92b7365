#pragma once

class QSplitter;
class QWidget;

namespace quarrow::app {

/// The splitter that fills `view` edge to edge and holds a workspace's columns: a hairline between them, and
/// neither column can be dragged shut.
QSplitter* workspaceSplitter(QWidget* view);

/// A workspace's two columns in `splitter`: `content`, which takes what the window gains, and `inspector`,
/// 260 to 380 points wide and 300 at first. GUI thread only.
void placeWithInspector(QSplitter& splitter, QWidget* content, QWidget* inspector);

}  // namespace quarrow::app
