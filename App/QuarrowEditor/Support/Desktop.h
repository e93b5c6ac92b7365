#pragma once

#include <filesystem>
#include <string>

namespace quarrow::app {

/// What the views ask of the desktop around the program: the clipboard, opening web pages and files in
/// their default applications, showing a file in the file manager and handing a file on. Every call acts
/// only on the user's action, starts no program of its own and returns at once; what the desktop does
/// with the request is not reported. GUI thread only.
class Desktop {
public:
    virtual ~Desktop() = default;

    /// Puts plain text on the clipboard.
    virtual void copyText(const std::string& text) = 0;
    /// Opens a web page in the browser; only http and https addresses open, anything else does nothing.
    virtual void openUrl(const std::string& url) = 0;
    /// Opens a file in its default application.
    virtual void openFile(const std::filesystem::path& file) = 0;
    /// Shows the file selected in its folder in the file manager, or the folder alone where that cannot be.
    virtual void reveal(const std::filesystem::path& file) = 0;
    /// Hands the file on: Linux has no share sheet, so the file goes on the clipboard for pasting elsewhere.
    virtual void share(const std::filesystem::path& file) = 0;
};

/// Whether `url` may open in the browser: an http or https address.
bool isWebAddress(const std::string& url);

}  // namespace quarrow::app
