#pragma once

#include "ApplicationModel/ProjectMove.h"
#include "Platform/Foundation/Uuid.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quarrow::app {

/// A feature's controller that the model owns: the undo tracker, running work, the timeline set, the project
/// session, the media library, and whatever a workspace adds. `AppModel::part` makes each on first use with
/// the model and destroys them, the last made first, before the model's fields; a part that connects to the
/// model's signals is a QObject and the context of its connections, so that they end with it.
///
/// A part offers `static Part& of(const AppModel&)`, defined in its own source file, so that its header needs
/// no more of the model than `class AppModel;`. Work a part starts may be guarded by the model itself: the
/// parts go before the model's QObject, and nothing is delivered in between. GUI thread only, as the model.
///
/// Every part hears the two changes of the project that its work may outlive, from one place in the project
/// session, in the order the parts were made: each says what becomes of what it runs and keeps, so that a
/// part added later cannot forget them.
class ModelPart {
public:
    using Id = base::Uuid;
    using OptionalId = std::optional<base::Uuid>;
    using Path = std::filesystem::path;
    template <class T>
    using Items = std::vector<std::shared_ptr<T>>;
    using Done = std::function<void()>;

    ModelPart() = default;
    ModelPart(const ModelPart&) = delete;
    ModelPart& operator=(const ModelPart&) = delete;
    virtual ~ModelPart();

    /// The project is being replaced (New Project, Open, and the reopen of a rename or a media copy): the
    /// work registered in `RunningWork` has been asked to stop as it says; let go of anything else started
    /// for it, so that none of it lands in the next one, and forget what is kept of it. Called before the
    /// model's project fields are cleared.
    virtual void projectReplaced() = 0;
    /// The project's file, folder or media have moved (`move` says how) and the project goes on: work that
    /// names the old places follows them or lands where it started. Called once the files are where they
    /// go, before a reopen reads them.
    virtual void projectMoved(const ProjectMove& move) = 0;
};

}  // namespace quarrow::app
