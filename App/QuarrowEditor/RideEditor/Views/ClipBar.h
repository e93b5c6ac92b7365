#pragma once

#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;

namespace quarrow::app {

class EditorSession;
class FittingRow;

/// The ride editor's In–Out row: Set In (I) and Set Out (O) at the playhead, the In, length, distance and
/// Out texts, play the clip (Shift+Space), Clear back to the whole ride, Add to the active timeline (A),
/// add after the selected timeline clip (Shift+A, no control of its own), add to another timeline, and a
/// badge leading to the timeline clip that already uses exactly this In–Out. Three layouts, the first
/// that fits: one row with titles, the same with symbols only, two rows; each carries every command and
/// key. It keeps no state: everything is read from the session's model and item. GUI thread only.
class ClipBar final : public QWidget {
    Q_OBJECT
public:
    explicit ClipBar(EditorSession& session, QWidget* parent = nullptr);

    /// The layout variant shown: 0 titled, 1 symbols only, 2 two rows.
    int variant() const;

private:
    struct Variant {
        bool twoRows = false;
        QLabel* in = nullptr;
        QLabel* out = nullptr;
        QLabel* length = nullptr;
        QLabel* distance = nullptr;
        QToolButton* badge = nullptr;
        QToolButton* clear = nullptr;
        QToolButton* add = nullptr;
        QToolButton* others = nullptr;
    };

    QWidget* makeVariant(int kind);
    QWidget* timeColumn(const QString& caption, QLabel*& time, Qt::Alignment alignment, QWidget* parent);
    QWidget* centreColumn(Variant& parts, QWidget* parent);
    QToolButton* othersMenu(QWidget* parent);
    void refresh();

    EditorSession& session_;
    FittingRow* row_;
    std::vector<Variant> variants_;
};

}  // namespace quarrow::app
