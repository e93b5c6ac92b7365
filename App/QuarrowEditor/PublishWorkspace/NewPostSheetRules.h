#pragma once

#include "ApplicationModel/NewPostRequest.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Publish/PublishPlatform.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// What the New Post sheet offers and fills in, worked out from the model as it is at the moment of asking.
/// GUI thread only, as it reads the model.
namespace newPostSheet {

/// One entry of the sheet's video picker: what the posts show, and the timeline they belong to (the
/// timeline itself for a timeline; for a clip or the comparison, the request's timeline).
struct Choice {
    PublishPost::Source source;
    base::Uuid timelineID;

    friend bool operator==(const Choice&, const Choice&) = default;
};

/// The request's timeline: its own when it names one, else the active timeline.
base::Uuid requestTimeline(const AppModel& model, const NewPostRequest& request);

/// The videos offered, in order: each timeline with clips, the selected ride's In–Out, the request's clip
/// (unless already listed), the comparison when both rides are in the project; never empty (the request's
/// own source stands alone when nothing else is offered).
std::vector<Choice> choices(const AppModel& model, const NewPostRequest& request);

/// The choice the sheet starts on: the first that matches the request exactly, else for a timeline request
/// the first timeline, else the first choice. `choices` is never empty.
Choice initialChoice(const std::vector<Choice>& choices, const NewPostRequest& request, const base::Uuid& timeline);

/// The timeline's name, "Timeline" when no timeline has the id.
std::string timelineName(const AppModel& model, const base::Uuid& timelineID);

/// The name the posts get when the user types none.
std::string defaultName(const AppModel& model, const Choice& choice);

/// The export preset of the choice's timeline, else of the active timeline; the default preset when the
/// id names none.
ExportPreset choicePreset(const AppModel& model, const Choice& choice);

/// The one platform that suits a preset's shape: Shorts for tall, Instagram for square, YouTube for wide.
PublishPlatform platformForShape(const ExportPreset& preset);

/// The second line of a platform's toggle: which shape its post will get. `timelinePreset` is the preset of
/// a timeline choice; none for a clip, the comparison or no choice yet (every preset of the platform).
std::string formatNote(PublishPlatform platform, const std::optional<ExportPreset>& timelinePreset);

/// "Goes under <timeline>, with its widgets and texts." for a clip or comparison while the project has two or
/// more timelines; none otherwise.
std::optional<std::string> goesUnderNote(const AppModel& model, const std::optional<Choice>& choice);

/// "Make Post" for fewer than two platforms, else "Make <n> Posts".
std::string makeTitle(std::size_t platforms);

/// The name handed to post creation: the typed name without spaces and tabs at its ends, or `fallback` when
/// nothing is left.
std::string postName(const std::string& typed, const std::string& fallback);

/// The sheet's own state for one presentation.
struct SheetState {
    std::optional<Choice> choice;
    std::string name;
    std::string autoName;  // the last name the sheet filled in itself
    std::set<PublishPlatform> platforms{PublishPlatform::youtube};
};

/// Run when the sheet is first shown and after each change of choice: a name the user has not changed
/// takes the choice's default name, and the ticked platforms become the one that suits its timeline's shape.
void fill(const AppModel& model, SheetState& state);

}  // namespace newPostSheet

}  // namespace quarrow::app
