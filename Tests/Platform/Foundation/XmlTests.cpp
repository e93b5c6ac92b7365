/*
 * Runs parseXml over short documents and one long one, and compares what the handler was told, or
 * the error thrown, with what is expected. Recorder turns the callbacks into lines of text that
 * can be compared as a list, and the other handlers throw from a callback or just count elements.
 */
#include "Platform/Foundation/Xml.h"

#include "Platform/Foundation/Errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::base {
namespace {

using ::testing::HasSubstr;

// Records every event as one line of text.
class Recorder : public XmlHandler {
public:
    std::vector<std::string> events;
    // Character data since the last tag. It is gathered here because one run of text may arrive in
    // several pieces, and becomes a single event at the next tag.
    std::string text;

    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        flush();
        std::string event = "start " + std::string(name);
        // Only these two attributes are recorded, in this order whatever the document's; the
        // brackets make blanks inside a value visible.
        for (const char* key : {"lat", "lon"}) {
            if (const auto value = attributes.value(key))
                event += " " + std::string(key) + "=[" + std::string(*value) + "]";
        }
        events.push_back(event);
    }
    void characters(std::string_view piece) override { text += piece; }
    void endElement(std::string_view name) override {
        flush();
        events.push_back("end " + std::string(name));
    }

private:
    // Must run before a tag's own event is added, so that text is listed ahead of the tag that
    // ends it. Text of only spaces and line feeds gives no event, but is cleared all the same.
    void flush() {
        if (text.find_first_not_of(" \n") != std::string::npos) events.push_back("text " + text);
        text.clear();
    }
};

TEST(Xml, ReportsElementsAsWrittenWithAttributesAndText) {
    Recorder recorder;
    // The document opens with a byte order mark, which must not disturb the parse. The prefix in
    // ns3:speed stays, the blank in " 46.1" stays, and 4, &amp; and 5 come out as one text.
    parseXml(
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<gpx xmlns:ns3=\"urn:x\"><trkpt lat=\" 46.1\" lon=\"14.5\">"
        "<ns3:speed>4&amp;5</ns3:speed></trkpt></gpx>",
        recorder);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"start gpx", "start trkpt lat=[ 46.1] lon=[14.5]", "start ns3:speed",
                                        "text 4&5", "end ns3:speed", "end trkpt", "end gpx"}));
}

// A document that is not well-formed said so in the parser's words ("line 1, column 0: no element found"): it says
// what is wrong with the file, where, in the place an editor shows.
TEST(Xml, MalformedDocumentsSayWhatIsWrongWithTheFileAndWhere) {
    using Kind = XmlError::Kind;
    // Lines and columns count from 1. In "<gpx><trk></gpx>" the closing tag starts at column 11,
    // and its name, which does not match, at 13.
    const struct {
        const char* document;
        Kind kind;
        const char* message;
    } cases[] = {
        {"", Kind::notXml, "it holds no XML text"},
        {"  \n ", Kind::notXml, "it holds no XML text"},
        {"\x0e\x10.FIT", Kind::notXml, "it holds no XML text"},
        {"<?xml version=\"1.0\"?>", Kind::notXml, "it holds no XML text"},
        {"<gp", Kind::cutShort, "it is cut short at line 1"},
        {"<gpx>\n<trk>\n<name>Lo", Kind::cutShort, "it is cut short at line 3"},
        {"<gpx><trk></gpx>", Kind::damaged, "it is damaged at line 1, column 13"},
        {"<gpx>\n<a b=1/></gpx>", Kind::damaged, "it is damaged at line 2, column 6"},
    };
    for (const auto& [document, kind, message] : cases) {
        SCOPED_TRACE(document);
        Recorder recorder;
        try {
            parseXml(document, recorder);
            // Unlike FAIL, this does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << "parsed";
        } catch (const XmlError& error) {
            EXPECT_EQ(error.kind(), kind);
            EXPECT_STREQ(error.what(), message);
        }
    }
    // The caller's words for the format appear in the notXml reason; the cut file's reason gives
    // its line instead.
    EXPECT_EQ(XmlError(Kind::notXml, 1, 1).reasonFor("a GPX file"), "not a GPX file");
    EXPECT_EQ(XmlError(Kind::cutShort, 4, 1).reasonFor("a GPX file"), "it is cut short at line 4");
}

TEST(Xml, RefusesEntityDeclarationsSoNothingIsLoadedOrExpanded) {
    // The first document's entity points to a file, the second's nests: b stands for ten times a,
    // which is 100 letters.
    const char* documents[] = {
        "<!DOCTYPE gpx [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]><gpx>&xxe;</gpx>",
        "<!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><gpx>&b;</gpx>",
    };
    for (const char* document : documents) {
        Recorder recorder;
        try {
            parseXml(document, recorder);
            FAIL() << document;
        } catch (const DataError& error) {
            EXPECT_THAT(error.what(), HasSubstr("entity declarations are not allowed"));
        }
        // "root:" is how a password file usually begins, so finding it would mean the file had
        // been read into the text.
        EXPECT_EQ(recorder.text.find("root:"), std::string::npos);
    }
}

TEST(Xml, AHandlersExceptionStopsTheParseAndPassesThrough) {
    // The override records nothing, so the events end with the start of b: its end throws, and c
    // is not reported.
    class Throwing : public Recorder {
        void endElement(std::string_view) override { throw std::runtime_error("stop here"); }
    } handler;
    EXPECT_THROW(parseXml("<a><b/><c/></a>", handler), std::runtime_error);
    EXPECT_EQ(handler.events, (std::vector<std::string>{"start a", "start b"}));
}

TEST(Xml, ReadsDocumentsLongerThanOnePiece) {
    // Each point takes 43 bytes, so the document comes to about 2.6 million. A tag that falls
    // across two pieces must still be counted exactly once.
    std::string document = "<gpx>";
    for (int i = 0; i < 60000; ++i) document += "<trkpt lat=\"1\" lon=\"2\"><ele>3</ele></trkpt>";
    document += "</gpx>";
    struct Counter : XmlHandler {
        int points = 0;
        void startElement(std::string_view name, const XmlAttributes&) override { points += name == "trkpt"; }
        void characters(std::string_view) override {}
        void endElement(std::string_view) override {}
    } counter;
    parseXml(document, counter);
    EXPECT_EQ(counter.points, 60000);
}

}  // namespace
}  // namespace quarrow::base
