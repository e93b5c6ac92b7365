/*
 * Merges JSON three ways over small documents: the difference between what a writer read and what
 * it wants is applied to the file as it stands now, which another writer may have changed since.
 * Table rows go through expectCases, which checks both the merged document and the refusals, that
 * is, the places where the writer's change was not made. The caller hands in how list entries are
 * told apart, which objects change as one value and what becomes of a value of another kind. The
 * last test goes through changeRecord, where a typed record stands between the document and the
 * change.
 */
#include "Platform/Foundation/JsonChanges.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quarrow::base {
namespace {

// Only the step from before to after counts as the writer's wish. A difference between current and
// before is another writer's change, which has to survive wherever the two don't meet.
struct ChangeCase {
    const char* name;
    const char* current;  // the file as it stands now
    const char* before;   // as the writer read it
    const char* after;    // as the writer wants it
    const char* expected;
    const char* refused = "";  // where the change was not made: "<reason> <place>", joined by "; "
};

// Puts the refusals into one text in the order they were reported, so a row can state them as a
// literal and a failure prints them readably. No refusals give an empty text, which matches the
// default of ChangeCase.
std::string refusalsText(const std::vector<Refusal>& refused) {
    std::string text;
    for (const auto& refusal : refused) {
        // The last branch takes whatever the first two don't, so a further reason would need its
        // own branch here to be told from removedElsewhere.
        const char* reason = refusal.reason == Refusal::Reason::otherForm          ? "otherForm"
                             : refusal.reason == Refusal::Reason::changedElsewhere ? "changedElsewhere"
                                                                                   : "removedElsewhere";
        text += (text.empty() ? "" : "; ") + std::string(reason) + " " + refusal.place;
    }
    return text;
}

// Without further arguments, entries are matched by their id and no object is treated as one
// value. Tests that need another rule pass it for their whole table.
void expectCases(const std::vector<ChangeCase>& cases, const EntryIdentity& identity = identityByMember(),
                 const WholeValues& whole = {}) {
    for (const auto& c : cases) {
        // All three documents have the same type, so swapping two of them still compiles but
        // merges the wrong way round. OtherForms::keep is fixed for all rows; a check of
        // OtherForms::replace has to call applyChanges itself.
        const Merged merged = applyChanges(parseJson(c.current), parseJson(c.before), parseJson(c.after), identity,
                                           OtherForms::keep, whole);
        // Comparing parsed values keeps the spacing of the row's text out of it, while the order
        // of list entries still counts.
        EXPECT_EQ(merged.value, parseJson(c.expected)) << c.name;
        EXPECT_EQ(refusalsText(merged.refused), c.refused) << c.name;
    }
}

// What before holds decides how an absence is read: a key or entry in before but not in after was
// removed by the writer, while one the file has and before lacks is unknown to the writer and
// stays.
TEST(JsonChanges, AppliesOnlyWhatTheWriterChangedAtEveryDepth) {
    // A new entry follows the neighbour it has in after: with r1, r2 in the file, r1 in before and
    // r1, r3 in after, r3 lands right behind r1, giving r1, r3, r2. With before empty there is no
    // such neighbour, so n goes behind the x already there. Entries sharing an id are paired by
    // their content too: when the file holds only "copy", the change from "copy" to "renamed"
    // still finds it, but when only "first" is left, that change is refused instead of landing on
    // the wrong entry.
    expectCases({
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
        {"an entry another writer removed stays removed though the writer changed it, which is said",
         R"({"l":[{"id":"a"}]})", R"({"l":[{"id":"a"},{"id":"b","v":1}]})", R"({"l":[{"id":"a"},{"id":"b","v":2}]})",
         R"({"l":[{"id":"a"}]})", "removedElsewhere l/*"},
        {"an entry another writer removed and the writer removed too is gone without a word", R"({"l":[{"id":"a"}]})",
         R"({"l":[{"id":"a"},{"id":"b"}]})", R"({"l":[{"id":"a"}]})", R"({"l":[{"id":"a"}]})"},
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
        {"of two entries sharing an id, the second is changed though another writer removed the first",
         R"({"l":[{"id":"a","n":"copy"}]})", R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"copy"}]})",
         R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"renamed"}]})", R"({"l":[{"id":"a","n":"renamed"}]})"},
        {"of two entries sharing an id, a change of the second that another writer removed is said",
         R"({"l":[{"id":"a","n":"first"}]})", R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"copy"}]})",
         R"({"l":[{"id":"a","n":"first"},{"id":"a","n":"renamed"}]})", R"({"l":[{"id":"a","n":"first"}]})",
         "removedElsewhere l/*"},
    });
}

// A newer version may keep a value in another form than this one writes: the value stays, at any depth, and the
// writer hears where.
TEST(JsonChanges, NeverWritesOverAValueOfAnotherKindThanTheWriterKnew) {
    // The file's kind is compared with what the writer knew, or with what it writes if it knew
    // nothing: h as an object stays when 300 is written from null. A refusal covers its own place
    // alone, so n still goes from 1 to 2 beside the refused bikes. If file and before agree in
    // kind, the writer may change the kind, and the whole value goes, including the y it never
    // saw.
    expectCases({
        {"a newer version's object where the writer adds to a list", R"({"bikes":{"a":{"name":"A"}},"n":1})",
         R"({"bikes":[],"n":1})", R"({"bikes":[{"id":"b"}],"n":2})", R"({"bikes":{"a":{"name":"A"}},"n":2})",
         "otherForm bikes"},
        {"a newer version's list where the writer writes an object, inside an entry",
         R"({"bikes":[{"id":"a","learned":[{"id":"r0"}]}]})", R"({"bikes":[{"id":"a","learned":{"rides":[]}}]})",
         R"({"bikes":[{"id":"a","learned":{"rides":[{"id":"r1"}]}}]})",
         R"({"bikes":[{"id":"a","learned":[{"id":"r0"}]}]})", "otherForm bikes/*/learned"},
        {"a newer version's object where the writer, knowing nothing, writes a number", R"({"h":{"px":3},"x":1})",
         "null", R"({"h":300})", R"({"h":{"px":3},"x":1})", "otherForm h"},
        {"a newer version's value the writer removes stays", R"({"a":{"x":1}})", R"({"a":1})", "{}", R"({"a":{"x":1}})",
         "otherForm a"},
        {"numbers of every form are one kind", R"({"h":2})", R"({"h":1.5})", R"({"h":3.5})", R"({"h":3.5})"},
        {"a value of another kind the writer knew is its to replace", R"({"a":{"x":1,"y":2}})", R"({"a":{"x":1}})",
         R"({"a":[1]})", R"({"a":[1]})"},
    });
    // What a window shows of its own changes: the writer's value takes the newer one's place there.
    const Merged shown = applyChanges(parseJson(R"({"h":{"px":3}})"), parseJson(R"({"h":0})"),
                                      parseJson(R"({"h":300})"), identityByMember(), OtherForms::replace);
    // Under OtherForms::keep the object with px would stay and h would be refused; here 300 takes
    // its place.
    EXPECT_EQ(shown.value, parseJson(R"({"h":300})"));
    // Replacing a value of another kind doesn't count as a change left out.
    EXPECT_TRUE(shown.whole());
}

// Lists without ids: gears, numbers and texts. Where both writers' changes cannot be kept, the file keeps the
// other writer's and the writer hears where.
TEST(JsonChanges, MergesListsWithoutIdsElementByElementAndTextsByWhatWasAddedAndRemoved) {
    // Elements are matched by position as long as the lengths agree: the file's 26 in the second
    // gear and the writer's 13 in the first both stay. Once either side has changed the length,
    // positions no longer match, so the writer's list is taken only if the file still equals
    // before, and refused otherwise. Texts need no positions: from #a, #b to #b, #c means #a out
    // and #c in behind #b, which turns the file's #a, #b, #x into #b, #c, #x. A mere reordering
    // adds and removes nothing, so it too needs a file nobody else changed.
    expectCases({
        {"gears corrected in two windows keep both corrections",
         R"({"gears":[{"driving":12,"driven":30},{"driving":15,"driven":26},{"driving":17,"driven":23}]})",
         R"({"gears":[{"driving":12,"driven":30},{"driving":15,"driven":25},{"driving":17,"driven":23}]})",
         R"({"gears":[{"driving":13,"driven":30},{"driving":15,"driven":25},{"driving":17,"driven":23}]})",
         R"({"gears":[{"driving":13,"driven":30},{"driving":15,"driven":26},{"driving":17,"driven":23}]})"},
        {"numbers changed at different places keep both", R"({"r":[3.1,2.0,1.5]})", R"({"r":[3.0,2.0,1.5]})",
         R"({"r":[3.0,2.0,1.4]})", R"({"r":[3.1,2.0,1.4]})"},
        {"one element changed in both takes the writer's, as a key does", R"({"r":[3.1,2.0]})", R"({"r":[3.0,2.0]})",
         R"({"r":[3.2,2.0]})", R"({"r":[3.2,2.0]})"},
        {"a gear another window added is not undone by a correction", R"({"r":[3.0,2.0,1.5]})", R"({"r":[3.0,2.0]})",
         R"({"r":[3.0,2.1]})", R"({"r":[3.0,2.0,1.5]})", "changedElsewhere r"},
        {"a gear added where another window corrected one is not written over it", R"({"r":[3.1,2.0]})",
         R"({"r":[3.0,2.0]})", R"({"r":[3.0,2.0,1.5]})", R"({"r":[3.1,2.0]})", "changedElsewhere r"},
        {"a list nobody else changed takes the writer's whatever its length", R"({"r":[3.0,2.0],"n":2})",
         R"({"r":[3.0,2.0],"n":1})", R"({"r":[3.0],"n":1})", R"({"r":[3.0],"n":2})"},
        {"hashtags added in two windows keep both", R"({"hashtags":["#mx","#enduro"]})", R"({"hashtags":["#mx"]})",
         R"({"hashtags":["#mx","#ktm"]})", R"({"hashtags":["#mx","#ktm","#enduro"]})"},
        {"a hashtag removed here and one added there", R"({"hashtags":["#a","#b","#x"]})",
         R"({"hashtags":["#a","#b"]})", R"({"hashtags":["#b","#c"]})", R"({"hashtags":["#b","#c","#x"]})"},
        {"tags put in another order where another window added one are not written over it",
         R"({"tags":["a","b","c"]})", R"({"tags":["a","b"]})", R"({"tags":["b","a"]})", R"({"tags":["a","b","c"]})",
         "changedElsewhere tags"},
        {"tags put in another order that nobody else changed", R"({"tags":["a","b"]})", R"({"tags":["a","b"]})",
         R"({"tags":["b","a"]})", R"({"tags":["b","a"]})"},
    });
}

// One identity function serves the whole document and picks its rule by the list's name. An entry
// is the same in all three documents when the texts it gives are equal.
TEST(JsonChanges, TellsEntriesApartAsTheCallerSaysPerList) {
    // Hashtag sets by name, links by what they hold; entries elsewhere by their id.
    const EntryIdentity identity = [](std::string_view list, const Json& entry) -> std::optional<std::string> {
        // These sets carry no id, so the default rule could not match the set in the file with the
        // writer's.
        if (list == "hashtagSets") return identityByMember("name")(list, entry);
        // The line break keeps the two parts apart: without it, "ab" with "c" and "a" with "bc"
        // would give one identity. A missing label or url counts as empty, and an entry that is no
        // object falls through to the id rule.
        if (list == "links" && entry.is_object()) return entry.value("label", "") + "\n" + entry.value("url", "");
        return identityByMember()(list, entry);
    };
    // The color, icon and theme members are the ones the writer never saw; they show whether
    // matched entries are changed in place or replaced.
    const Json current = parseJson(
        R"({"hashtagSets":[{"name":"mx","hashtags":["#mx"],"color":"red"}],
            "links":[{"label":"a","url":"u","icon":"i"},{"label":"b","url":"v"}],"theme":"dark"})");
    // As color, icon and theme are missing here already, their absence from the next document is
    // no removal.
    const Json before = parseJson(
        R"({"hashtagSets":[{"name":"mx","hashtags":["#mx"]}],"links":[{"label":"a","url":"u"},{"label":"b","url":"v"}]})");
    // Two wishes: #enduro is added inside the set mx, and the link b is dropped.
    const Json after =
        parseJson(R"({"hashtagSets":[{"name":"mx","hashtags":["#mx","#enduro"]}],"links":[{"label":"a","url":"u"}]})");
    // The set matches by "mx" and gains #enduro beside its color. The link identified by "b" and
    // "v" is in before but not in after, so it goes, while the other is unchanged and keeps its
    // icon.
    EXPECT_EQ(applyChanges(current, before, after, identity).value,
              parseJson(R"({"hashtagSets":[{"name":"mx","hashtags":["#mx","#enduro"],"color":"red"}],
                            "links":[{"label":"a","url":"u","icon":"i"}],"theme":"dark"})"));
}

// A record that reads fewer members than the stored object has, with the fromJson and toJson pair
// that changeRecord works through.
struct Bike {
    std::string name;
    int rpm = 0;

    static Bike fromJson(const Json& object) {
        // Braced values are evaluated from left to right, so name is read before rpm.
        return {json::required<std::string>(object, "name"), json::required<int>(object, "rpm")};
    }
    // Writes just the two members a Bike knows; anything else in a stored object has to come from
    // that object.
    Json toJson() const { return {{"name", name}, {"rpm", rpm}}; }
};

// A gear's two tooth counts make one ratio: an object the caller names changes as one value, the writer's members
// whole, so that two writers' corrections never leave half of each; members it never knew stay.
TEST(JsonChanges, AnObjectNamedWholeChangesAsOneValue) {
    // The star stands for the list entry, as in the places of refusals. A drive object outside
    // gears doesn't match and goes on changing member by member.
    const WholeValues gears = [](std::string_view place) { return place == "gears/*"; };
    // In the first row the file has 19 and 31, the writer goes from 19 and 25 to 18 and 25. Merged
    // member by member, that would leave 18 and 31, a pair neither writer chose, so the writer's
    // 25 is written although it didn't change it. Before still tells unknown members from removed
    // ones: note is not in it and stays, v is in it and goes. A pair equal in before and after
    // isn't written at all, which keeps the file's 31.
    expectCases(
        {
            {"two writers, one gear: the writer's pair whole", R"({"gears":[{"a":14,"b":32},{"a":19,"b":31}]})",
             R"({"gears":[{"a":14,"b":32},{"a":19,"b":25}]})", R"({"gears":[{"a":14,"b":32},{"a":18,"b":25}]})",
             R"({"gears":[{"a":14,"b":32},{"a":18,"b":25}]})"},
            {"a member it never knew stays", R"({"gears":[{"a":19,"b":31,"note":"new"}]})",
             R"({"gears":[{"a":19,"b":25}]})", R"({"gears":[{"a":18,"b":25}]})",
             R"({"gears":[{"a":18,"b":25,"note":"new"}]})"},
            {"a member it removed goes", R"({"gears":[{"a":19,"b":31,"v":2.1}]})",
             R"({"gears":[{"a":19,"b":25,"v":2.1}]})", R"({"gears":[{"a":18,"b":25}]})",
             R"({"gears":[{"a":18,"b":25}]})"},
            {"a pair the writer left alone keeps the other's change", R"({"gears":[{"a":19,"b":31}],"name":"A"})",
             R"({"gears":[{"a":19,"b":25}],"name":"A"})", R"({"gears":[{"a":19,"b":25}],"name":"B"})",
             R"({"gears":[{"a":19,"b":31}],"name":"B"})"},
            {"elsewhere, objects change member by member", R"({"drive":{"a":14,"b":52}})",
             R"({"drive":{"a":14,"b":50}})", R"({"drive":{"a":15,"b":50}})", R"({"drive":{"a":15,"b":52}})"},
        },
        identityByMember(), gears);
}

// Two entries of one id that hold the same cannot be told apart: of those the file still holds, the writer's
// change goes into one before its removal does, so that a rename of either of two identical copies lands in the
// one another writer left, and a removal of one where the other writer removed the other takes nothing more.
TEST(JsonChanges, OfIdenticalEntriesTheOneLeftTakesTheWritersChangeFirst) {
    // The documents are lists themselves here. In the first row the file's single H could stand
    // for either copy; paired with the unchanged one, the rename to B would be lost, so it goes to
    // the renamed one. In the third row the file has one H and the writer wants one, so its
    // removal counts as already done and the list doesn't end up empty. The last row shows that
    // the pairing bears a member the file lacks: l is in both of the writer's versions, so it is
    // no change and isn't added.
    expectCases({
        {"the second renamed, the first removed elsewhere", R"([{"id":"x","n":"H"}])",
         R"([{"id":"x","n":"H"},{"id":"x","n":"H"}])", R"([{"id":"x","n":"H"},{"id":"x","n":"B"}])",
         R"([{"id":"x","n":"B"}])"},
        {"the first renamed, the second removed elsewhere", R"([{"id":"x","n":"H"}])",
         R"([{"id":"x","n":"H"},{"id":"x","n":"H"}])", R"([{"id":"x","n":"B"},{"id":"x","n":"H"}])",
         R"([{"id":"x","n":"B"}])"},
        {"each writer removed one", R"([{"id":"x","n":"H"}])", R"([{"id":"x","n":"H"},{"id":"x","n":"H"}])",
         R"([{"id":"x","n":"H"}])", R"([{"id":"x","n":"H"}])"},
        {"the second renamed, the file without a member the writer's copies hold", R"([{"id":"x","n":"H"}])",
         R"([{"id":"x","n":"H","l":[]},{"id":"x","n":"H","l":[]}])",
         R"([{"id":"x","n":"H","l":[]},{"id":"x","n":"B","l":[]}])", R"([{"id":"x","n":"B"}])"},
    });
}

TEST(JsonChanges, ARecordChangedKeepsWhatItDoesNotRead) {
    const Json stored = parseJson(R"({"name":"KTM","rpm":9000,"cycle":"rotary","gearing":{"rear":50}})");
    // The cycle and gearing members never enter a Bike, so they can reach the result only from the
    // stored object.
    const Json changed = changeRecord<Bike>(stored, [](Bike& bike) { bike.rpm = 9500; }).value;
    EXPECT_EQ(changed, parseJson(R"({"name":"KTM","rpm":9500,"cycle":"rotary","gearing":{"rear":50}})"));
    // The change does nothing, so the error comes from reading the record: rpm is a text where an
    // int is required, and there is no name.
    EXPECT_THROW(changeRecord<Bike>(parseJson(R"({"rpm":"fast"})"), [](Bike&) {}), DataError);
}

}  // namespace
}  // namespace quarrow::base
