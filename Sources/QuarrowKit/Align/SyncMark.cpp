#include "QuarrowKit/Align/SyncMark.h"

#include "Platform/Foundation/Json.h"

namespace quarrow {

SyncMark::SyncMark(double a, double b) : id(base::Uuid::random()), a(a), b(b) {}

SyncMark SyncMark::fromJson(const base::Json& object) {
    return {base::json::required<double>(object, "a"), base::json::required<double>(object, "b")};
}

base::Json SyncMark::toJson() const {
    base::Json object = base::Json::object();
    base::json::put(object, "a", a);
    base::json::put(object, "b", b);
    return object;
}

}  // namespace quarrow
