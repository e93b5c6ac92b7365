/*
 * Streams an XML document through expat and hands its events to an `XmlHandler`. `parseXml` keeps
 * a `Session` on its stack, which the C callbacks reach through expat's user data and in which
 * they leave a handler's exception or a refusal. After each piece `parseXml` looks at the
 * exception first, then the refusal, then expat's own status, and turns whichever it finds into a
 * throw.
 */
#include "Platform/Foundation/Xml.h"

#include "Platform/Foundation/Errors.h"

#include <expat.h>
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

namespace quarrow::base {
namespace {

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// What the callbacks share. Exceptions must not unwind through expat's C frames, so a callback catches
// them here and the parse stops.
struct Session {
    XML_Parser parser;
    XmlHandler& handler;
    std::exception_ptr failure;
    std::string refusal;
    bool began = false;  // an element has started

    template <class Work>
    void guarded(Work&& work) {
        // Expat may still deliver some events after a stop, such as the end of an empty element;
        // the handler must not see them.
        if (failure || !refusal.empty()) return;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
            XML_StopParser(parser, XML_FALSE);
        }
    }
};

void onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& session = *static_cast<Session*>(data);
    // Set outside `guarded`, because `parseXml` tells damaged XML from no XML by it.
    session.began = true;
    session.guarded([&] {
        std::vector<std::pair<std::string_view, std::string_view>> pairs;
        // Expat passes names and values in turn, ended by a null. The views point into its memory,
        // which holds only during this callback.
        for (size_t i = 0; attributes[i]; i += 2) pairs.emplace_back(attributes[i], attributes[i + 1]);
        session.handler.startElement(name, XmlAttributes(std::move(pairs)));
    });
}

void onEnd(void* data, const XML_Char* name) {
    auto& session = *static_cast<Session*>(data);
    session.guarded([&] { session.handler.endElement(name); });
}

void onCharacters(void* data, const XML_Char* text, int length) {
    auto& session = *static_cast<Session*>(data);
    // Expat's text has no terminating zero, so the length must go along.
    session.guarded([&] { session.handler.characters(std::string_view(text, static_cast<size_t>(length))); });
}

void onEntityDeclaration(void* data, const XML_Char* name, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                         const XML_Char*, const XML_Char*) {
    auto& session = *static_cast<Session*>(data);
    if (session.refusal.empty()) session.refusal = fmt::format("entity declarations are not allowed (\"{}\")", name);
    // A stop that cannot be resumed makes `XML_Parse` return an error, which `parseXml` overrides
    // with the refusal.
    XML_StopParser(session.parser, XML_FALSE);
}

std::string xmlFailure(XmlError::Kind kind, long line, long column) {
    switch (kind) {
    case XmlError::Kind::notXml:
        return "it holds no XML text";
    case XmlError::Kind::cutShort:
        return fmt::format("it is cut short at line {}", line);
    case XmlError::Kind::damaged:
        break;
    }
    return fmt::format("it is damaged at line {}, column {}", line, column);
}

// Errors that mean the text stopped where more had to follow.
bool endsTooSoon(XML_Error code) {
    // Expat also reports `XML_ERROR_NO_ELEMENTS` when the text ends with an element still open,
    // not only when there was none.
    return code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN || code == XML_ERROR_PARTIAL_CHAR ||
           code == XML_ERROR_UNCLOSED_CDATA_SECTION;
}

}  // namespace

XmlError::XmlError(Kind kind, long line, long column) : DataError(xmlFailure(kind, line, column)), kind_(kind) {}

std::string XmlError::reasonFor(std::string_view document) const {
    return kind_ == Kind::notXml ? "not " + std::string(document) : what();
}

std::optional<std::string_view> XmlAttributes::value(std::string_view name) const {
    // Expat rejects an element that repeats an attribute name, so the first match is the only one.
    const auto found =
        std::find_if(attributes_.begin(), attributes_.end(), [&](const auto& pair) { return pair.first == name; });
    if (found == attributes_.end()) return std::nullopt;
    return found->second;
}

void parseXml(std::string_view document, XmlHandler& handler) {
    // Without a given encoding expat follows the document's byte order mark or declaration, else
    // takes it as UTF-8.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) throw std::bad_alloc();
    Session session{parser.get(), handler, nullptr, {}};
    XML_SetUserData(parser.get(), &session);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    XML_SetEntityDeclHandler(parser.get(), onEntityDeclaration);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_Parse takes an int length, so long documents go in pieces.
    constexpr size_t kChunk = 1 << 20;
    size_t offset = 0;
    // The body runs once even for an empty document, so that expat gets its final call and reports
    // the missing element, which becomes `notXml`.
    do {
        const size_t length = std::min(kChunk, document.size() - offset);
        // A document of 2.5 MiB goes in three pieces, and only the third is marked last; expat
        // reports an early end only then.
        const bool last = offset + length == document.size();
        const auto status = XML_Parse(parser.get(), document.data() + offset, static_cast<int>(length), last);
        // A stopped parse also returns an error status, so the stored causes must be checked
        // before it.
        if (session.failure) std::rethrow_exception(session.failure);
        if (!session.refusal.empty()) throw DataError(session.refusal);
        if (status != XML_STATUS_OK) {
            const XML_Error code = XML_GetErrorCode(parser.get());
            // Columns count from 0 in expat, from 1 in every editor.
            const long line = static_cast<long>(XML_GetCurrentLineNumber(parser.get()));
            const long column = static_cast<long>(XML_GetCurrentColumnNumber(parser.get())) + 1;
            // Before the first element a text that ends too soon is cut short only inside a tag: without one
            // it holds no XML.
            const bool cutShort = last && endsTooSoon(code) && (session.began || code != XML_ERROR_NO_ELEMENTS);
            // `<a>` alone is cut short since an element began; `<a` is too, as an unclosed token;
            // an empty document is neither and ends as `notXml` below.
            if (cutShort) throw XmlError(XmlError::Kind::cutShort, line, column);
            throw XmlError(session.began ? XmlError::Kind::damaged : XmlError::Kind::notXml, line, column);
        }
        offset += length;
    } while (offset < document.size());
}

}  // namespace quarrow::base
