#pragma once

#include "Platform/Foundation/LocaleSettings.h"

#include <string>
#include <string_view>

namespace quarrow::testing {

/// The current locale and time zone of locale-dependent texts set for the life of the object and then
/// restored, so that tests of dates and grouped numbers give the same texts on every machine.
class PinnedLocale {
public:
    PinnedLocale(std::string_view locale, std::string_view timeZone)
        : locale_(base::currentLocale()), timeZone_(base::currentTimeZone()) {
        base::setCurrentLocale(locale);
        base::setCurrentTimeZone(timeZone);
    }
    ~PinnedLocale() {
        base::setCurrentLocale(locale_);
        base::setCurrentTimeZone(timeZone_);
    }
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;

private:
    std::string locale_;
    std::string timeZone_;
};

}  // namespace quarrow::testing
