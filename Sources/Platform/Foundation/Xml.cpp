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

    template <class Work>
    void guarded(Work&& work) {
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
    session.guarded([&] {
        std::vector<std::pair<std::string_view, std::string_view>> pairs;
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
    session.guarded([&] { session.handler.characters(std::string_view(text, static_cast<size_t>(length))); });
}

void onEntityDeclaration(void* data, const XML_Char* name, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                         const XML_Char*, const XML_Char*) {
    auto& session = *static_cast<Session*>(data);
    if (session.refusal.empty()) session.refusal = fmt::format("entity declarations are not allowed (\"{}\")", name);
    XML_StopParser(session.parser, XML_FALSE);
}

}  // namespace

std::optional<std::string_view> XmlAttributes::value(std::string_view name) const {
    const auto found =
        std::find_if(attributes_.begin(), attributes_.end(), [&](const auto& pair) { return pair.first == name; });
    if (found == attributes_.end()) return std::nullopt;
    return found->second;
}

void parseXml(std::string_view document, XmlHandler& handler) {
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
    do {
        const size_t length = std::min(kChunk, document.size() - offset);
        const bool last = offset + length == document.size();
        const auto status = XML_Parse(parser.get(), document.data() + offset, static_cast<int>(length), last);
        if (session.failure) std::rethrow_exception(session.failure);
        if (!session.refusal.empty()) throw DataError(session.refusal);
        if (status != XML_STATUS_OK) {
            throw DataError(fmt::format("line {}, column {}: {}", XML_GetCurrentLineNumber(parser.get()),
                                        XML_GetCurrentColumnNumber(parser.get()),
                                        XML_ErrorString(XML_GetErrorCode(parser.get()))));
        }
        offset += length;
    } while (offset < document.size());
}

}  // namespace quarrow::base
