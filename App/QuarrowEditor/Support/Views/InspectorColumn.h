#pragma once

class QSplitter;
class QWidget;

namespace quarrow::app {

/// A workspace's two columns in `splitter`: `content`, which takes what the window gains, and `inspector`,
/// 260 to 380 points wide and 300 at first. GUI thread only.
void placeWithInspector(QSplitter& splitter, QWidget* content, QWidget* inspector);

}  // namespace quarrow::app
