#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrow::base {

/// The attributes of one element start, valid only during the call that receives them.
class XmlAttributes {
public:
    explicit XmlAttributes(std::vector<std::pair<std::string_view, std::string_view>> attributes)
        : attributes_(std::move(attributes)) {}

    /// The value of the attribute named exactly `name`, as written (no white space trimmed).
    std::optional<std::string_view> value(std::string_view name) const;
    bool empty() const { return attributes_.empty(); }

private:
    std::vector<std::pair<std::string_view, std::string_view>> attributes_;
};

/// Receives the events of one parse, one at a time on the calling thread. Names arrive as written,
/// prefix included (no namespace processing); character data may arrive in several pieces.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void startElement(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void characters(std::string_view text) = 0;
    virtual void endElement(std::string_view name) = 0;
};

/// Streams a whole document through `handler`. External entities are never loaded and a document that
/// declares entities is refused, so a file cannot make the parser read other files or expand without
/// bound. Throws `DataError` with the parser's description and position when the document is not
/// well-formed; an exception thrown by the handler stops the parse and passes through.
void parseXml(std::string_view document, XmlHandler& handler);

}  // namespace quarrow::base
