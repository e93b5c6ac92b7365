#pragma once

#include "Platform/Foundation/JsonChanges.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// What it means that a change of a shared file was not made at `refused` (`base::applyChanges`), as the end
/// of a message naming what was not saved ("Couldn't save “KTM 450” in your settings: " …): one sentence for
/// each reason, the first beginning in small letters, each naming the values at its places as `name` gives them
/// ("its learned gears" for "bikes/*/learned"), each value once. `file` names the file that holds them ("the
/// settings file", "“post.json”"). Empty for none.
std::string refusalText(const std::vector<base::Refusal>& refused, std::string_view file,
                        const std::function<std::string(std::string_view place)>& name);

/// The first step of a place ("bikes" of "bikes/*/learned"), and the step after a list's entry ("learned").
std::string_view placeHead(std::string_view place);
std::string_view placeInEntry(std::string_view place);

}  // namespace quarrow::app
