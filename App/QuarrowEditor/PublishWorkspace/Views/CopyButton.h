#pragma once

#include <QToolButton>

#include <string>

namespace quarrow::app {

class Desktop;
class Scheduler;

/// A small "Copy" button for one text: pressing it puts the text on the clipboard and shows "Copied" with
/// a check mark for 1.5 s after that press, a later press within that time starting its own 1.5 s but
/// ending none. Disabled while the text is empty. GUI thread only.
class CopyButton final : public QToolButton {
    Q_OBJECT
public:
    CopyButton(Desktop& desktop, QWidget* parent = nullptr);
    /// The 1.5 s are timed by `scheduler` (the model's, so that tests drive the time).
    CopyButton(Desktop& desktop, Scheduler& scheduler, QWidget* parent = nullptr);

    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    bool copied() const { return copied_; }

private:
    void copy();
    void showCopied(bool copied);

    Desktop& desktop_;
    Scheduler& scheduler_;
    std::string text_;
    bool copied_ = false;
};

}  // namespace quarrow::app
