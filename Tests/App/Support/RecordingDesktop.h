#pragma once

#include "Support/Desktop.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quarrow::app::testing {

/// A desktop that opens nothing and notes every request as one line: "copy <text>", "url <address>",
/// "open <path>", "reveal <path>", "share <path>". GUI thread only, as the views call it.
class RecordingDesktop final : public Desktop {
public:
    void copyText(const std::string& text) override { calls.push_back("copy " + text); }
    void openUrl(const std::string& url) override {
        if (isWebAddress(url)) calls.push_back("url " + url);
    }
    void openFile(const std::filesystem::path& file) override { calls.push_back("open " + file.string()); }
    void reveal(const std::filesystem::path& file) override { calls.push_back("reveal " + file.string()); }
    void share(const std::filesystem::path& file) override { calls.push_back("share " + file.string()); }

    std::vector<std::string> calls;
};

}  // namespace quarrow::app::testing
