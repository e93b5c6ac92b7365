/*
 * Builds the copy question's text from a media summary, adding the missing files and the lack of
 * space only when they apply.
 */
#include "Shell/CopyMediaQuestion.h"

#include "ApplicationModel/AppSettings.h"
#include "QuarrowKit/Core/CountText.h"

namespace quarrow::app::CopyMediaQuestion {

// Unknown free space allows the copy. With 100 bytes needed, 100 free refuses and 101 free allows.
bool canCopy(const MediaSummary& summary) { return !(summary.available && summary.bytesNeeded >= *summary.available); }

std::string fileSize(std::int64_t bytes, const QLocale& locale) {
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat).toStdString();
}

std::string message(const MediaSummary& summary, const std::filesystem::path& mediaFolder, const QLocale& locale) {
    const auto count = summary.files.size();
    std::string text = "Copies " + countText(count, "file") + " (" + fileSize(summary.bytes, locale) + ") into " +
                       homeAbbreviated(mediaFolder) +
                       ". The originals stay where they are, and the project is saved pointing at the copies.";
    if (!summary.missing.empty()) {
        text += "\n\nNot found, so left as they are: ";
        for (std::size_t i = 0; i < summary.missing.size(); ++i) {
            // The separator goes before each name but the first, so none trails.
            if (i > 0) text += ", ";
            text += summary.missing[i].filename().string();
        }
        text += ". Is the card or drive connected?";
    }
    // A false `canCopy` implies that `available` holds a value, so it can be dereferenced below.
    if (!canCopy(summary)) {
        text += "\n\nNot enough space: this needs " + fileSize(summary.bytesNeeded, locale) + " and " +
                fileSize(*summary.available, locale) + " is free.";
    }
    return text;
}

}  // namespace quarrow::app::CopyMediaQuestion
