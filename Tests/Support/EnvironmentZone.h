#pragma once

#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quarrow::testing {

/// TZ set for the life of the object (and the C library told), then put back as it was: the computer's time zone
/// as a test needs it; none (`nullptr`) leaves TZ unset.
class EnvironmentZone {
public:
    explicit EnvironmentZone(const char* value) {
        if (const char* was = std::getenv("TZ")) previous_ = was;
        set(value);
    }
    ~EnvironmentZone() { set(previous_ ? previous_->c_str() : nullptr); }
    EnvironmentZone(const EnvironmentZone&) = delete;
    EnvironmentZone& operator=(const EnvironmentZone&) = delete;

private:
    static void set(const char* value) {
        if (value) {
            ::setenv("TZ", value, 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    std::optional<std::string> previous_;
};

}  // namespace quarrow::testing
