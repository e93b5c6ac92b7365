#pragma once

#include <QToolButton>

#include <string>

namespace quarrow::app {

class Desktop;

/// A small "Copy" button for one text: pressing it puts the text on the clipboard and shows "Copied" with
/// a check mark for 1.5 s. Disabled while the text is empty. GUI thread only.
class CopyButton final : public QToolButton {
    Q_OBJECT
public:
    CopyButton(Desktop& desktop, QWidget* parent = nullptr);

    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    bool copied() const { return copied_; }

private:
    void copy();
    void showCopied(bool copied);

    Desktop& desktop_;
    std::string text_;
    bool copied_ = false;
    int generation_ = 0;
};

}  // namespace quarrow::app
