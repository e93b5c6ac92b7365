#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/Uuid.h"

namespace quarrow {

/// One spot marked in both rides of a comparison: its time in ride A and in ride B, in seconds.
struct SyncMark {
    base::Uuid id;  // a new one on every construction and every read
    double a = 0;
    double b = 0;

    SyncMark(double a, double b);

    /// "a" and "b" are written and both required; the id is neither written nor read.
    static SyncMark fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const SyncMark&, const SyncMark&) = default;
};

}  // namespace quarrow
