#pragma once

#include "Platform/Foundation/Errors.h"

#include <optional>
#include <string>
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

/// A document that is not well-formed XML, told as what is wrong with the file: it holds no XML at all (binary
/// data, another kind of text), it breaks off before its end ("it is cut short at line 40"), or it is damaged
/// further in ("it is damaged at line 3, column 5"). The parser's own wording is left out.
class XmlError : public DataError {
public:
    enum class Kind { notXml, cutShort, damaged };

    XmlError(Kind kind, long line, long column);
    Kind kind() const { return kind_; }
    /// What is wrong with a file meant to be `document` ("a GPX file"): "not a GPX file" when it holds no XML,
    /// else the message.
    std::string reasonFor(std::string_view document) const;

private:
    Kind kind_;
};

/// Streams a whole document through `handler`. External entities are never loaded and a document that
/// declares entities is refused (`DataError`), so a file cannot make the parser read other files or expand
/// without bound. Throws `XmlError` when the document is not well-formed; an exception thrown by the handler
/// stops the parse and passes through.
void parseXml(std::string_view document, XmlHandler& handler);

}  // namespace quarrow::base
