#include "QuarrowKit/Publish/PublishLink.h"

#include "Platform/Foundation/Json.h"

#include <utility>

namespace quarrow {

PublishLink::PublishLink(std::string label, std::string url)
    : id(base::Uuid::random()), label(std::move(label)), url(std::move(url)) {}

PublishLink PublishLink::fromJson(const base::Json& object) {
    return {base::json::value<std::string>(object, "label", ""), base::json::value<std::string>(object, "url", "")};
}

base::Json PublishLink::toJson() const {
    auto object = base::Json::object();
    base::json::put(object, "label", label);
    base::json::put(object, "url", url);
    return object;
}

}  // namespace quarrow
