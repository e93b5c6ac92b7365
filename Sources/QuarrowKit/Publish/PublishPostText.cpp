// The plain text of a post, "post.txt": everything the user copies to the platform by hand, in one file.

#include "QuarrowKit/Publish/PublishPost.h"

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UnicodeText.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace quarrow {
namespace {

// Only the heading is uppercased. The body goes in as given and gets no line feed of its own,
// because joining the blocks supplies the gaps.
std::string block(std::string_view heading, std::string_view body) {
    return base::uppercased(heading) + "\n" + std::string(body);
}

}  // namespace

std::string PublishPost::plainText(std::string_view title, std::string_view text,
                                   const std::map<std::string, std::string>& fields) const {
    std::vector<std::string> blocks;

    std::string header = std::string(quarrow::title(platform)) + " \u2013 " + name;
    // The video line needs a preset that `presetID` resolves to; without one, even a set
    // `videoFile` goes unmentioned.
    if (const auto videoPreset = preset()) {
        header += "\nVideo: " + videoFile.value_or("not rendered yet") + " (" + videoPreset->platform + " \u2013 " +
                  videoPreset->name + ")";
    }
    blocks.push_back(std::move(header));

    if (hasTitle(platform)) blocks.push_back(block(titleName(platform), title));
    blocks.push_back(block(textName(platform), text));
    if (hasTags(platform) && !tags.empty()) blocks.push_back(block("Tags", fmt::format("{}", fmt::join(tags, ", "))));

    std::vector<std::string> settingLines;
    for (const auto& platformSetting : quarrow::settings(platform)) {
        // `setting` falls back to the template field and then to the first option, but a stored
        // empty value wins over both. Storing "" therefore keeps the line out of the text.
        const std::string value = setting(platformSetting, fields);
        if (!value.empty()) settingLines.push_back(platformSetting.title + ": " + value);
    }
    if (!settingLines.empty())
        blocks.push_back(block(settingsPlace(platform), fmt::format("{}", fmt::join(settingLines, "\n"))));

    if (postedAt) {
        std::string posted = base::localizedDate(*postedAt, base::DateStyle::abbreviated, base::TimeStyle::shortened);
        if (postURL) posted += "\n" + *postURL;
        blocks.push_back(block("Posted", posted));
    }
    // Trimming decides only whether there is a block; the notes themselves are written with their
    // blanks.
    if (!base::trimmed(notes, base::Blanks::unicodeWhiteSpace).empty()) blocks.push_back(block("Notes", notes));

    // Two line feeds leave one empty line between blocks, and the last block gets a single one.
    return fmt::format("{}\n", fmt::join(blocks, "\n\n"));
}

}  // namespace quarrow
