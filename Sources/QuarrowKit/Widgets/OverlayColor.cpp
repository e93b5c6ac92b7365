#include "QuarrowKit/Widgets/OverlayColor.h"

#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/RecordFields.h"

#include <charconv>
#include <cstdint>

namespace quarrow {
namespace {

/// The six characters as an unsigned 32-bit number in base 16, read the way the platform's text-to-integer
/// conversion reads them: hexadecimal digits in either case after at most one sign, where "-" is only
/// accepted for zero.
std::optional<std::uint32_t> hexNumber(std::string_view digits) {
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // from_chars takes a sign of its own, which must not count twice.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (negative && number != 0) return std::nullopt;
    return number;
}

constexpr auto kFields = record::Fields<OverlayColor>()
                             .required("r", &OverlayColor::r)
                             .required("g", &OverlayColor::g)
                             .required("b", &OverlayColor::b)
                             .required("a", &OverlayColor::a);

}  // namespace

std::optional<OverlayColor> OverlayColor::fromHex(std::string_view text) {
    text = base::trimmingSpaces(text);
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // Six characters that are not all single bytes cannot be hexadecimal digits either.
    if (text.size() != 6) return std::nullopt;
    const auto number = hexNumber(text);
    if (!number) return std::nullopt;
    const auto component = [&](int shift) { return static_cast<double>((*number >> shift) & 255) / 255; };
    return OverlayColor{component(16), component(8), component(0), 1};
}

OverlayColor OverlayColor::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json OverlayColor::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
