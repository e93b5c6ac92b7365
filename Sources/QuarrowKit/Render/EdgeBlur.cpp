#include "QuarrowKit/Render/EdgeBlur.h"

#include <cmath>

namespace quarrow {
namespace {

constexpr ClosedRange kCentred{-1, 1};

}  // namespace

EdgeBlur::EdgeBlur(double amount, double x, double y, double middle, double bottom, double darken)
    : amount_(amount > 0 ? amount : 0),
      x_(kCentred.clamped(x)),
      y_(kCentred.clamped(y)),
      middle_(kCentred.clamped(middle)),
      bottom_(bottomRange.clamped(bottom)),
      darken_(ClosedRange{0, 1}.clamped(darken)) {}

}  // namespace quarrow
