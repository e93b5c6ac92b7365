#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Core/ClosedRange.h"

namespace quarrow {

/// A held source frame, optionally marked by a white flash.
class FreezeFrame {
public:
    static constexpr ClosedRange holdRange{0.5, 5};

    /// `at` at least 0 (NaN as 0); the hold clamped to `holdRange` (not finite: 0.5 s).
    FreezeFrame(base::Uuid id, double at, double hold, bool flash);

    const base::Uuid& id() const { return id_; }
    /// Source seconds of the held frame.
    double at() const { return at_; }
    /// Output seconds the frame is held.
    double hold() const { return hold_; }
    bool flash() const { return flash_; }

    /// The flash's strength (0 … 1) at `after` output seconds from the freeze's first instant: it rises
    /// over the 0.04 s before it, peaks there and is gone 0.35 s later.
    static double flash(double after);

    /// Needs "at"; a missing "id" gets a new one, "hold" 1.5 and "flash" true.
    static FreezeFrame fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const FreezeFrame&, const FreezeFrame&) = default;

private:
    base::Uuid id_;
    double at_;
    double hold_;
    bool flash_;
};

}  // namespace quarrow
