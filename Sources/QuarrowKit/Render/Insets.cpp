#include "QuarrowKit/Render/Insets.h"

#include "Platform/Foundation/Json.h"

namespace quarrow {

Insets Insets::fromJson(const base::Json& object) {
    using base::json::required;
    return {required<double>(object, "top"), required<double>(object, "left"), required<double>(object, "bottom"),
            required<double>(object, "right")};
}

base::Json Insets::toJson() const {
    base::Json object = base::Json::object();
    base::json::put(object, "top", top);
    base::json::put(object, "left", left);
    base::json::put(object, "bottom", bottom);
    base::json::put(object, "right", right);
    return object;
}

}  // namespace quarrow
