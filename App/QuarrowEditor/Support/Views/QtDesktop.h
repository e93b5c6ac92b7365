#pragma once

#include "Support/Desktop.h"

#include <QObject>

namespace quarrow::app {

/// The desktop of a Linux session: the system clipboard, QDesktopServices for pages and files, the file
/// manager's org.freedesktop.FileManager1 interface on the session bus for showing a file in its folder.
/// Nothing blocks: the file manager is asked asynchronously, and when there is no session bus or it does
/// not answer, the folder is opened instead. GUI thread only.
class QtDesktop final : public QObject, public Desktop {
    Q_OBJECT
public:
    using QObject::QObject;

    void copyText(const std::string& text) override;
    void openUrl(const std::string& url) override;
    void openFile(const std::filesystem::path& file) override;
    void reveal(const std::filesystem::path& file) override;
    /// The file as a `text/uri-list` on the clipboard (with its path as plain text), ready to paste into a
    /// file manager, a mail or a chat.
    void share(const std::filesystem::path& file) override;
};

}  // namespace quarrow::app
