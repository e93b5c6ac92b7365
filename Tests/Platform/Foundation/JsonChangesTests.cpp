#include "Platform/Foundation/JsonChanges.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarrow::base {
namespace {

struct ChangeCase {
    const char* name;
    const char* current;  // the file as it stands now
    const char* before;   // as the writer read it
    const char* after;    // as the writer wants it
    const char* expected;
};

TEST(JsonChanges, AppliesOnlyWhatTheWriterChangedAtEveryDepth) {
    const ChangeCase cases[] = {
        {"another writer's key and my key both stay", R"({"name":"KTM 2","rpm":9000})", R"({"name":"KTM","rpm":9000})",
         R"({"name":"KTM","rpm":9500})", R"({"name":"KTM 2","rpm":9500})"},
        {"a nested object is changed key by key", R"({"gearing":{"rear":52,"tire":2.0,"newer":{"x":1}}})",
         R"({"gearing":{"rear":50,"tire":2.0}})", R"({"gearing":{"rear":50,"tire":2.1}})",
         R"({"gearing":{"rear":52,"tire":2.1,"newer":{"x":1}}})"},
        {"a key the writer removed goes, unknown ones stay", R"({"a":1,"b":2,"later":true})", R"({"a":1,"b":2})",
         R"({"a":1})", R"({"a":1,"later":true})"},
        {"a key the writer added comes", R"({"a":1,"later":true})", R"({"a":1})", R"({"a":1,"b":{"c":3}})",
         R"({"a":1,"b":{"c":3},"later":true})"},
        {"nothing changed leaves the file as it is", R"({"a":5,"z":[1,2]})", R"({"a":1})", R"({"a":1})",
         R"({"a":5,"z":[1,2]})"},
        {"a writer that knew nothing adds what it has", R"({"a":1,"later":true})", "null", R"({"a":2,"b":3})",
         R"({"a":2,"b":3,"later":true})"},
        {"a value of another kind is replaced whole", R"({"a":{"x":1}})", R"({"a":{"x":1}})", R"({"a":7})",
         R"({"a":7})"},
        {"a list without identities is one value", R"({"ratios":[3.1,2.0,1.5]})", R"({"ratios":[3.0,2.0]})",
         R"({"ratios":[3.0,2.1]})", R"({"ratios":[3.0,2.1]})"},
        {"a list without identities that the writer left alone stays", R"({"ratios":[3.1],"n":1})",
         R"({"ratios":[3.0],"n":1})", R"({"ratios":[3.0],"n":2})", R"({"ratios":[3.1],"n":2})"},
        {"entries are changed one by one and unknown keys inside them stay",
         R"({"bikes":[{"id":"a","name":"A","cycle":"rotary"},{"id":"b","name":"B"}]})",
         R"({"bikes":[{"id":"a","name":"A"},{"id":"b","name":"B"}]})",
         R"({"bikes":[{"id":"a","name":"A"},{"id":"b","name":"B2"}]})",
         R"({"bikes":[{"id":"a","name":"A","cycle":"rotary"},{"id":"b","name":"B2"}]})"},
        {"an entry another writer added stays, one the writer added comes where it stands",
         R"({"l":[{"id":"a"},{"id":"b"},{"id":"x"}]})", R"({"l":[{"id":"a"},{"id":"b"}]})",
         R"({"l":[{"id":"a"},{"id":"n"},{"id":"b"}]})", R"({"l":[{"id":"a"},{"id":"n"},{"id":"b"},{"id":"x"}]})"},
        {"an entry added first goes first", R"({"l":[{"id":"a"}]})", R"({"l":[{"id":"a"}]})",
         R"({"l":[{"id":"n"},{"id":"a"}]})", R"({"l":[{"id":"n"},{"id":"a"}]})"},
        {"an entry added to a list the writer knew empty goes after those another writer added",
         R"({"l":[{"id":"x"}]})", R"({"l":[]})", R"({"l":[{"id":"n"}]})", R"({"l":[{"id":"x"},{"id":"n"}]})"},
        {"an entry the writer removed goes, others stay", R"({"l":[{"id":"a"},{"id":"x"},{"id":"b"}]})",
         R"({"l":[{"id":"a"},{"id":"b"}]})", R"({"l":[{"id":"b"}]})", R"({"l":[{"id":"x"},{"id":"b"}]})"},
        {"an entry another writer removed stays removed though the writer changed it", R"({"l":[{"id":"a"}]})",
         R"({"l":[{"id":"a"},{"id":"b","v":1}]})", R"({"l":[{"id":"a"},{"id":"b","v":2}]})", R"({"l":[{"id":"a"}]})"},
        {"entries without identity in the file keep their places", R"({"l":[{"odd":1},{"id":"a","v":1}]})",
         R"({"l":[{"id":"a","v":1}]})", R"({"l":[{"id":"a","v":2}]})", R"({"l":[{"odd":1},{"id":"a","v":2}]})"},
        {"of two entries sharing an id, the second is changed alone",
         R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"copy"}]})",
         R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"copy"}]})",
         R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"renamed"}]})",
         R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"renamed"}]})"},
        {"of two entries sharing an id, the second is removed alone",
         R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"copy"}]})",
         R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"copy"}]})", R"({"l":[{"id":"a","n":"first"}]})",
         R"({"l":[{"id":"a","n":"first"}]})"},
        {"of two entries sharing an id, the first is removed alone, however the second was changed meanwhile",
         R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"copy","later":1}]})",
         R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"copy"}]})", R"({"l":[{"id":"a","n":"copy"}]})",
         R"({"l":[{"id":"a","n":"copy","later":1}]})"},
        {"lists inside entries are changed entry by entry",
         R"({"bikes":[{"id":"a","learned":{"rides":[{"id":"r1"},{"id":"r2"}]}}]})",
         R"({"bikes":[{"id":"a","learned":{"rides":[{"id":"r1"}]}}]})",
         R"({"bikes":[{"id":"a","learned":{"rides":[{"id":"r1"},{"id":"r3"}]}}]})",
         R"({"bikes":[{"id":"a","learned":{"rides":[{"id":"r1"},{"id":"r3"},{"id":"r2"}]}}]})"},
        {"an entry both writers added is one entry with the writer's keys", R"({"l":[{"id":"n","x":1,"y":1}]})",
         R"({"l":[]})", R"({"l":[{"id":"n","x":2}]})", R"({"l":[{"id":"n","x":2,"y":1}]})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyChanges(parseJson(c.current), parseJson(c.before), parseJson(c.after)), parseJson(c.expected))
            << c.name;
    }
}

TEST(JsonChanges, TellsEntriesApartAsTheCallerSaysPerList) {
    // Hashtag sets by name, links by what they hold; entries elsewhere by their id.
    const EntryIdentity identity = [](std::string_view list, const Json& entry) -> std::optional<std::string> {
        if (list == "hashtagSets") return identityByMember("name")(list, entry);
        if (list == "links" && entry.is_object()) return entry.value("label", "") + "\n" + entry.value("url", "");
        return identityByMember()(list, entry);
    };
    const Json current = parseJson(
        R"({"hashtagSets":[{"name":"mx","hashtags":["#mx"],"color":"red"}],
            "links":[{"label":"a","url":"u","icon":"i"},{"label":"b","url":"v"}],"theme":"dark"})");
    const Json before = parseJson(
        R"({"hashtagSets":[{"name":"mx","hashtags":["#mx"]}],"links":[{"label":"a","url":"u"},{"label":"b","url":"v"}]})");
    const Json after =
        parseJson(R"({"hashtagSets":[{"name":"mx","hashtags":["#mx","#enduro"]}],"links":[{"label":"a","url":"u"}]})");
    EXPECT_EQ(applyChanges(current, before, after, identity),
              parseJson(R"({"hashtagSets":[{"name":"mx","hashtags":["#mx","#enduro"],"color":"red"}],
                            "links":[{"label":"a","url":"u","icon":"i"}],"theme":"dark"})"));
}

struct Bike {
    std::string name;
    int rpm = 0;

    static Bike fromJson(const Json& object) {
        return {json::required<std::string>(object, "name"), json::required<int>(object, "rpm")};
    }
    Json toJson() const { return {{"name", name}, {"rpm", rpm}}; }
};

TEST(JsonChanges, ARecordChangedKeepsWhatItDoesNotRead) {
    const Json stored = parseJson(R"({"name":"KTM","rpm":9000,"cycle":"rotary","gearing":{"rear":50}})");
    const Json changed = changeRecord<Bike>(stored, [](Bike& bike) { bike.rpm = 9500; });
    EXPECT_EQ(changed, parseJson(R"({"name":"KTM","rpm":9500,"cycle":"rotary","gearing":{"rear":50}})"));
    EXPECT_THROW(changeRecord<Bike>(parseJson(R"({"rpm":"fast"})"), [](Bike&) {}), DataError);
}

}  // namespace
}  // namespace quarrow::base
