#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace quarrow::app {

class CopyButton;
class Desktop;

/// One finished text of a post: the text in a rounded box (unless an editor right above shows it), its
/// character count against the platform's limit (orange past it), a warning when it holds a character the
/// platform refuses, and a Copy button. Keeps no state of its own beyond what `display` gives. GUI thread
/// only.
class CopyableText final : public QWidget {
    Q_OBJECT
public:
    /// `multiline` false shows at most two lines of the text (a title), its start with "…" and the whole in
    /// the tooltip where it runs on; the count and the copy always take the whole text.
    CopyableText(Desktop& desktop, bool multiline, bool showText, QWidget* parent = nullptr);

    void display(const std::string& text, std::optional<int> limit, const std::u32string& forbidden);

    QLabel* textLabel() const { return text_; }
    QLabel* countLabel() const { return count_; }
    QWidget* warning() const { return warning_; }
    CopyButton* copyButton() const { return copy_; }
    bool isOver() const { return over_; }

private:
    QWidget* box_;
    QLabel* text_;
    QLabel* count_;
    QWidget* warning_;
    CopyButton* copy_;
    bool multiline_;
    bool over_ = false;
};

}  // namespace quarrow::app
