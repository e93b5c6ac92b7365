#pragma once

#include <QPlainTextEdit>

#include <functional>
#include <string>

namespace quarrow::app {

/// A text field for a list typed as one line (hashtags, tags): the owner gives the list as text on every
/// refresh and gets the typed text back through `commit` on Return, when the field loses the focus, and
/// when it goes away with text that differs. While the user types, the owner's text does not replace the
/// draft; after a commit the field shows the owner's tidied text at once. It grows downwards for long
/// text. GUI thread only.
class CommitField final : public QPlainTextEdit {
    Q_OBJECT
public:
    using Commit = std::function<void(const std::string& typed)>;

    CommitField(const QString& prompt, Commit commit, QWidget* parent = nullptr);
    ~CommitField() override;

    /// The list as the owner holds it now; the draft follows it unless the user is typing.
    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    std::string draft() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commitDraft();
    void showDraft(const std::string& text);
    void fitHeight();

    Commit commit_;
    std::string text_;
    bool edited_ = false;   // the user typed since the draft was last shown
    bool showing_ = false;  // the draft is being replaced, not typed
};

}  // namespace quarrow::app
