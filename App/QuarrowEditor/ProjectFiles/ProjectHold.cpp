/*
 * Parks an open refused because its lock names a holder on another computer, and runs it again
 * with takeUnseen_ set once openAnyway() is called.
 */
#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/AppModel.h"
#include "ProjectFiles/ProjectLock.h"
#include "Support/MessageText.h"

#include <utility>

namespace quarrow::app {

struct ProjectSession::UnseenOpen {
    ProjectDocument document;
    Path url;
    Done done;
};

void ProjectSession::askToOpenAnyway(const std::string& held, ProjectDocument document, const Path& url, Done done) {
    unseenOpen_ = std::make_shared<UnseenOpen>(UnseenOpen{std::move(document), url, std::move(done)});
    const std::string name = isolatedName(url.stem().string());
    model_.setOpenAnywayQuestion(OpenAnywayQuestion{
        url, "Open " + name + " Anyway?",
        held + " If it's no longer open there, you can open it here. If it is, changes saved there and here "
               "would replace each other."});
}

void ProjectSession::openAnyway() {
    // Taken out first, so a second call finds nothing pending and only clears the question.
    auto pending = std::exchange(unseenOpen_, {});
    model_.setOpenAnywayQuestion(std::nullopt);
    if (!pending) return;
    takeUnseen_ = true;
    open(std::move(pending->document), pending->url, std::move(pending->done));
    // open() resets the flag only when it takes a lock; with the file already held, it would carry
    // over to the next open.
    takeUnseen_ = false;
}

}  // namespace quarrow::app
