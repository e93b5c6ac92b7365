/*
 * Reads and replaces ICU's process-wide default locale, keeping no copy here.
 */
#include "Platform/Foundation/LocaleSettings.h"

#include <unicode/locid.h>

namespace quarrow::base {

std::string currentLocale() { return icu::Locale::getDefault().getName(); }

void setCurrentLocale(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    // The string copy adds the terminating null a view may lack.
    icu::Locale::setDefault(icu::Locale(std::string(name).c_str()), status);
}

}  // namespace quarrow::base
