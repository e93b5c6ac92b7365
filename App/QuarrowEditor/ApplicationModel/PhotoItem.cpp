/*
 * Stores a photo's thumbnail, notifying only when the picture differs, and builds the date and
 * summary texts from the shared photo on each call.
 */
#include "ApplicationModel/PhotoItem.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/NumberText.h"

namespace quarrow::app {

PhotoItem::PhotoItem(std::shared_ptr<const Photo> photo, base::Uuid id, std::optional<base::FileStamp> stamp)
    : id_(id), photo_(std::move(photo)), stamp_(std::move(stamp)) {}

void PhotoItem::setThumbnail(Image image) {
    // An equal picture still replaces the pointer, but by plain assignment, so no change is
    // announced; `setAlways` is kept for pictures that differ.
    if (sameImage(thumbnail_, image)) {
        thumbnail_ = std::move(image);
        return;
    }
    setAlways(Field::thumbnail, thumbnail_, std::move(image));
}

std::string PhotoItem::dateText() const {
    const auto date = photo_->captureDate();
    if (!date) return {};
    return base::localizedDate(*date, base::DateStyle::abbreviated, base::TimeStyle::shortened);
}

std::string PhotoItem::summary() const {
    const auto size = photo_->pixelSize();
    std::string text =
        base::formatted("%d×%d", base::clampedCast<long long>(size.width), base::clampedCast<long long>(size.height));
    if (const auto camera = photo_->camera()) text += " · " + *camera;
    return text;
}

}  // namespace quarrow::app
