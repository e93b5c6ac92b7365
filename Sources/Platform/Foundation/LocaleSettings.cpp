#include "Platform/Foundation/LocaleSettings.h"

#include "Platform/Foundation/IcuText.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace quarrow::base {

using detail::unicodeOf;
using detail::utf8Of;

std::string currentLocale() { return icu::Locale::getDefault().getName(); }

void setCurrentLocale(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(std::string(name).c_str()), status);
}

std::string currentTimeZone() {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    return utf8Of(zone->getID(id));
}

void setCurrentTimeZone(std::string_view identifier) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(unicodeOf(identifier)));
    if (*zone == icu::TimeZone::getUnknown()) {
        icu::TimeZone::setDefault(*icu::TimeZone::getGMT());
    } else {
        icu::TimeZone::setDefault(*zone);
    }
}

bool isKnownTimeZone(std::string_view identifier) {
    if (identifier.empty()) return false;
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(unicodeOf(identifier)));
    return *zone != icu::TimeZone::getUnknown();
}

}  // namespace quarrow::base
