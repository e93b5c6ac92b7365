#include "PublishWorkspace/PostStore.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/Trashing.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostChapters.h"
#include "PublishWorkspace/PostRenderer.h"
#include "QuarrowKit/Publish/PublishField.h"
#include "QuarrowKit/Publish/PublishTemplate.h"
#include "QuarrowKit/Publish/RideFacts.h"
#include "Support/MessageText.h"
#include "Support/RefusalText.h"
#include "Support/Scheduler.h"
#include "Support/SharedFile.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <set>
#include <thread>
#include <utility>

namespace quarrow::app {

namespace {

constexpr double kSavePause = 0.5;  // seconds after a post's last edit
constexpr std::chrono::milliseconds kLockRetry{50};

namespace fs = std::filesystem;

using base::somethingAt;

/// A library change as written: the library the file then holds, and where the change was not made.
struct LibraryWrite {
    PublishLibrary library;
    std::vector<base::Refusal> refused;
};

std::string unsavedLibraryText(const std::vector<base::Refusal>& refused) {
    return refusalText(refused, "\u201c" + std::string(PublishLibrary::kFileName) + "\u201d",
                       [](std::string_view place) {
                           if (placeHead(place) == "links") return std::string("the links");
                           if (placeInEntry(place) == "hashtags") return std::string("a set's hashtags");
                           return std::string(place == "hashtagSets" ? "the hashtag sets" : "a hashtag set");
                       });
}

std::size_t platformRank(PublishPlatform platform) {
    const auto all = base::allCases<PublishPlatform>();
    return static_cast<std::size_t>(std::find(all.begin(), all.end(), platform) - all.begin());
}

}  // namespace

PostStore::PostStore(AppModel& model)
    : model_(model), work_(RunningWork::of(model)), timelines_(TimelineSet::of(model)) {
    // Both parts were made first, so they outlive this one; the destructor takes the hooks back.
    work_.setPostWriter([this](const Id& postID) {
        if (const auto post = postWithID(model_, postID)) writePost(*post);
    });
    timelines_.setPostDeleter([this](const Id& postID) { deletePost(postID); });
    // A change queued behind the write in flight is started by that write's end, on the GUI thread: quitting
    // keeps the event loop going until the last has reached the file, and tries the posts another editor held
    // the folders of again until they are written or its bound passes.
    work_.setWritesInFlight([this] { return changingPublishLibrary() || !unwritten_.empty(); });
    work_.setUnwrittenPosts([this] {
        std::map<Id, std::string> named;
        for (const auto& [id, name] : unwritten_) named.emplace(id, "\u201c" + isolatedName(name) + "\u201d");
        return named;
    });
}

PostStore::~PostStore() {
    work_.setUnwrittenPosts({});
    work_.setWritesInFlight({});
    work_.setPostWriter({});
    timelines_.setPostDeleter({});
}

void PostStore::projectReplaced() {
    // The session clears the posts once their pending saves are written; library writes belong to every
    // project and go on.
    onDisk_.clear();
}

void PostStore::projectMoved(const ProjectMove& move) {
    if (move.kind == ProjectMove::Kind::saveAs) {
        // Saved elsewhere, the project leaves its posts behind: it has those of its new folder.
        loadPosts();
        return;
    }
    // A renamed project's post folders moved with it: what is written from now on goes where they are.
    auto folders = model_.postFolders();
    bool foldersMoved = false;
    for (auto& [id, folder] : folders) {
        Path moved = move.inMovedFolder(folder);
        if (moved == folder) continue;
        folder = std::move(moved);
        foldersMoved = true;
    }
    if (foldersMoved) model_.setPostFolders(std::move(folders));
    for (auto& [id, written] : onDisk_) written.folder = move.inMovedFolder(written.folder);

    // A video that matches the project now still does once the media moved.
    std::map<Id, std::string> rendered;
    for (const auto& post : model_.posts())
        if (post.renderedFrom) rendered.emplace(post.id, *post.renderedFrom);
    const auto renderedNow = PostRenderer::of(model_).followMedia(move, rendered);

    // A clip post names its ride by the file's path, as the project file does: it follows the same mapping,
    // so that the reopen that follows finds the ride under the path the post names.
    auto posts = model_.posts();
    std::set<Id> changed;
    for (auto& post : posts) {
        if (const auto now = renderedNow.find(post.id); now != renderedNow.end() && post.renderedFrom != now->second) {
            post.renderedFrom = now->second;
            changed.insert(post.id);
        }
        if (post.source.kind != PublishPost::Source::Kind::clip) continue;
        auto to = move.movedMedia(post.source.path);
        if (!to || *to == post.source.path) continue;
        post.source.path = std::move(*to);
        changed.insert(post.id);
    }
    if (changed.empty()) return;
    model_.setPosts(posts);
    // Written now, whole, before the reopen reads the folders.
    for (const auto& post : posts)
        if (changed.contains(post.id)) writePost(post);
}

PostStore& PostStore::of(const AppModel& model) { return model.part<PostStore>(); }

bool PostStore::isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

ModelPart::Path PostStore::folder(const PublishPost& post) {
    if (const auto known = model_.postFolders().find(post.id); known != model_.postFolders().end())
        return known->second;
    const Path publish = model_.settings().projectFolder(model_.projectURL()) / "Publish";
    std::string name = post.folderName();
    // A hidden folder would be skipped by the next load.
    if (name.starts_with('.')) name.insert(0, "_");
    Path candidate = publish / name;
    for (int number = 2; somethingAt(candidate); ++number) candidate = publish / (name + " " + std::to_string(number));
    auto folders = model_.postFolders();
    folders[post.id] = candidate;
    model_.setPostFolders(std::move(folders));
    return candidate;
}

ResolvedPost PostStore::resolved(const PublishPost& post) const {
    ResolvedPost result;
    if (post.platform == PublishPlatform::youtube && post.source.kind == PublishPost::Source::Kind::timeline)
        result.chapters = timelineChapters(model_, post);
    const auto facts = model_.postFacts().find(post.id);
    auto values = fieldValues(post, facts != model_.postFacts().end() ? facts->second : RideFacts(), result.chapters);
    ResolvedPost texts = resolvedWith(post, std::move(values));
    texts.chapters = std::move(result.chapters);
    return texts;
}

ResolvedPost PostStore::resolvedWith(const PublishPost& post, std::map<std::string, std::string> values) {
    ResolvedPost result;
    result.values = std::move(values);
    if (hasTitle(post.platform)) result.title = PublishTemplate::renderLine(post.titleTemplate, result.values);
    result.text = post.text ? *post.text : PublishTemplate::render(post.textTemplate, result.values);
    return result;
}

void PostStore::writePost(const PublishPost& post) {
    try {
        const Path where = folder(post);
        // Only what this window changed since it read or wrote the folder's file goes into it: another
        // window's edits and render, and what a newer version wrote, stay, and a post unchanged writes nothing.
        const auto known = onDisk_.find(post.id);
        std::optional<PublishPost> before;
        if (known != onDisk_.end() && known->second.folder == where) before = known->second.post;
        const auto text = [this](const PublishPost& shown) {
            const ResolvedPost texts = resolved(shown);
            return shown.plainText(texts.title, texts.text, texts.values);
        };
        // A post the files hold already (one only shown) writes nothing, so it takes no lock: a project the rider
        // may read but not write shows its posts without a word.
        std::optional<WrittenPost> written = post.filesHold(where, before, text);
        if (!written) {
            try {
                AppSettings::prepare(where);
            } catch (const std::exception&) {
                // The write below fails and says why.
            }
            withPostLock(where, [&] { written = post.writeFiles(where, before, text); });
        }
        unwritten_.erase(post.id);
        const PublishPost& held = written->held;
        // The render's record is the folder's: a render of another window may have landed there.
        PublishPost now = post;
        now.videoFile = held.videoFile && isPlainFileName(*held.videoFile) && somethingAt(where / *held.videoFile)
                            ? held.videoFile
                            : std::nullopt;
        now.renderedAt = held.renderedAt;
        now.renderedFrom = held.renderedFrom;
        onDisk_.insert_or_assign(post.id, OnDisk{where, now});
        if (!(now == post)) {
            editPost(model_, post.id, [&](PublishPost& shown) {
                shown.videoFile = now.videoFile;
                shown.renderedAt = now.renderedAt;
                shown.renderedFrom = now.renderedFrom;
            });
        }
        // Said once: the next write counts its changes from the post as this window has it.
        if (!written->refused.empty())
            model_.setError("Couldn't save", "Couldn't save all of the post \u201c" + isolatedName(post.name) +
                                                 "\u201d: " + unsavedPostText(written->refused));
    } catch (const SharedFile::LockBusyError&) {
        // Another editor is writing the folder this moment: the edit stays pending, and is written again in a
        // moment, by the next save and by the quit, which says so if it still cannot be.
        unwritten_.insert_or_assign(post.id, post.name);
        scheduleSave(post.id);
    } catch (const std::exception& failure) {
        model_.setError("Couldn't save", std::string("Couldn't save the post: ") + failure.what());
    }
}

void PostStore::withPostLock(const Path& folder, const std::function<void()>& work) {
    // Taken at once or not at all: the GUI thread never waits for another editor.
    SharedFile(folder / "post.json").locked(work, [] { return false; });
}

std::vector<std::string> PostStore::postsUnwritten() const {
    std::vector<std::string> names;
    for (const auto& [id, name] : unwritten_) names.push_back("\u201c" + isolatedName(name) + "\u201d");
    return names;
}

std::string PostStore::unsavedPostText(const std::vector<base::Refusal>& refused) {
    return refusalText(refused, "\u201cpost.json\u201d", [](std::string_view place) {
        const auto head = placeHead(place);
        if (head == "chapterTitles") return std::string("its chapter titles");
        if (head == "settings") return std::string("its platform settings");
        if (head == "source") return std::string("what its video shows");
        if (head == "startPlace" || head == "endPlace") return std::string("its places");
        return "its " + std::string(head);
    });
}

void PostStore::loadPosts() {
    // Edits of the last half second belong to the folders they were made for, before those are forgotten.
    work_.savePendingPosts();
    if (!unwritten_.empty()) {
        // Another editor still holds their folders, and the posts go with the project: their last edits do too.
        model_.setError("Couldn't save", "Couldn't save the last changes to " + joinedNames(postsUnwritten()) +
                                             ": another Olvara is writing " +
                                             (unwritten_.size() == 1 ? "its folder." : "their folders."));
        unwritten_.clear();
    }
    model_.setPosts({});
    model_.setPostFolders({});
    model_.setPostFacts({});
    onDisk_.clear();
    if (!model_.projectURL()) {
        model_.setSelectedPostID(std::nullopt);
        return;
    }

    const Path publish = model_.settings().projectFolder(model_.projectURL()) / "Publish";
    std::vector<Path> entries;
    std::error_code error;
    for (fs::directory_iterator it(publish, error), end; !error && it != end; it.increment(error)) {
        const Path entry = it->path();
        if (!entry.filename().string().starts_with('.')) entries.push_back(entry);
    }
    // Listing order is the file system's; name order makes the copy of a folder the one renewed.
    std::sort(entries.begin(), entries.end());

    struct Found {
        PublishPost post;
        Path folder;
    };
    std::vector<Found> found;
    std::set<Id> seen;
    for (const auto& entry : entries) {
        std::optional<PublishPost> post;
        try {
            if (!fs::is_regular_file(entry / "post.json", error)) continue;
            post = PublishPost::decode(base::readFile(entry / "post.json"));
        } catch (const std::exception&) {
            continue;  // not a post folder, or one that can't be read: left alone
        }
        // As read: what the load changes below reaches the file with the post's next write.
        PublishPost read = *post;
        if (!seen.insert(post->id).second) {
            post->id = base::Uuid::random();
            seen.insert(post->id);
        }
        if (post->videoFile && (!isPlainFileName(*post->videoFile) || !somethingAt(entry / *post->videoFile)))
            post->videoFile.reset();
        onDisk_.insert_or_assign(post->id, OnDisk{entry, std::move(read)});
        found.push_back({std::move(*post), entry});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.post.created != b.post.created) return a.post.created < b.post.created;
        return platformRank(a.post.platform) < platformRank(b.post.platform);
    });

    std::vector<PublishPost> posts;
    std::map<Id, Path> folders;
    for (auto& [post, entry] : found) {
        folders.emplace(post.id, entry);
        posts.push_back(std::move(post));
    }
    // Folders first, so that whoever hears of the posts finds each in its own folder.
    model_.setPostFolders(std::move(folders));
    model_.setPosts(std::move(posts));
    const auto& selected = model_.selectedPostID();
    const bool kept = selected && std::any_of(model_.posts().begin(), model_.posts().end(),
                                              [&](const PublishPost& post) { return post.id == *selected; });
    if (!kept) model_.setSelectedPostID(model_.posts().empty() ? OptionalId() : OptionalId(model_.posts().front().id));
}

void PostStore::scheduleSave(const Id& postID) {
    auto& tasks = work_.postSaveTasks();
    if (const auto pending = tasks.find(postID); pending != tasks.end()) pending->second.cancel();
    auto state = std::make_shared<TaskHandle::State>();
    tasks[postID] = TaskHandle(state);
    model_.scheduler().after(kSavePause, &model_, [this, postID, state] {
        if (state->stop.stop_requested()) return;
        state->finished = true;
        auto& tasks = work_.postSaveTasks();
        if (const auto entry = tasks.find(postID); entry != tasks.end() && entry->second == TaskHandle(state))
            tasks.erase(entry);
        if (const auto post = postWithID(model_, postID)) writePost(*post);
    });
}

void PostStore::deletePost(const Id& postID) {
    // The entries stay: a render takes its own out when it ends, a cancelled save writes nothing.
    if (const auto render = work_.find(WorkKind::postRender, postID); render && render->stop) render->stop();
    if (const auto save = work_.postSaveTasks().find(postID); save != work_.postSaveTasks().end())
        save->second.cancel();

    unwritten_.erase(postID);
    auto folders = model_.postFolders();
    if (const auto entry = folders.find(postID); entry != folders.end()) {
        if (somethingAt(entry->second)) {
            const auto post = postWithID(model_, postID);
            // A folder the Trash refuses stays, and its post comes back at the next load.
            moveToTrashLater(
                model_, entry->second,
                [this, name = post ? post->name : entry->second.filename().string()](const std::string& reason) {
                    model_.setError("Couldn't move to the Trash",
                                    "Couldn't move the folder of the post \u201c" + isolatedName(name) +
                                        "\u201d to the Trash: " + asSentence(reason) +
                                        " It stays in the project's Publish folder, and the post shows "
                                        "again when the project next opens.");
                });
        }
        folders.erase(entry);
    }

    auto posts = model_.posts();
    const auto first =
        std::find_if(posts.begin(), posts.end(), [&](const PublishPost& post) { return post.id == postID; });
    const bool wasThere = first != posts.end();
    const auto index = static_cast<std::size_t>(first - posts.begin());
    std::erase_if(posts, [&](const PublishPost& post) { return post.id == postID; });
    const std::size_t remaining = posts.size();
    std::optional<Id> next;
    if (wasThere && remaining > 0) next = posts[std::min(index, remaining - 1)].id;

    model_.setPosts(std::move(posts));
    model_.setPostFolders(std::move(folders));
    auto facts = model_.postFacts();
    facts.erase(postID);
    model_.setPostFacts(std::move(facts));
    if (wasThere && model_.selectedPostID() == postID) model_.setSelectedPostID(next);
}

ModelPart::Path PostStore::publishLibraryFile() const {
    return model_.settings().projectsFolder() / std::string(PublishLibrary::kFileName);
}

void PostStore::loadPublishLibrary() {
    if (model_.publishLibraryLoaded()) return;
    model_.setPublishLibraryLoaded(true);
    try {
        model_.setPublishLibrary(PublishLibrary::load(publishLibraryFile()));
    } catch (const std::exception&) {
        // An unreadable file that could not be set aside: the library starts empty, and the next save
        // fails on the same file rather than overwrite it.
    }
}

void PostStore::changePublishLibrary(const std::function<void(PublishLibrary&)>& change) {
    // The model shows the change at once; the file follows on a worker, since the lock may be held by
    // another process.
    auto library = model_.publishLibrary();
    change(library);
    model_.setPublishLibrary(std::move(library));
    libraryChanges_.push_back(change);
    if (!libraryWriting_) startLibraryWrite();
}

void PostStore::savePublishLibrary() {
    changePublishLibrary([library = model_.publishLibrary()](PublishLibrary& stored) { stored = library; });
}

void PostStore::startLibraryWrite() {
    // One write at a time, in order, so that each one's merged library holds every earlier change.
    LibraryChange change = std::move(libraryChanges_.front());
    libraryChanges_.pop_front();
    libraryWriting_ = true;
    startTask(
        WorkPool::longWork, &model_,
        [file = publishLibraryFile(), folder = model_.settings().projectsFolder(),
         change = std::move(change)](std::stop_token stop) {
            try {
                AppSettings::prepare(folder);
            } catch (const std::exception&) {
                // The write below fails and says why.
            }
            LibraryWrite merged;
            SharedFile(file).change(
                [&](const std::optional<std::string>&) {
                    // Read through the library, which sets an unreadable file aside rather than lose it; the
                    // change goes into the file as it stands, keeping what this version does not read.
                    auto [object, refused] = PublishLibrary::changed(PublishLibrary::stored(file), change);
                    merged = {PublishLibrary::fromJson(object), std::move(refused)};
                    return PublishLibrary::fileText(object);
                },
                // Another process may hold the lock for long: quitting waits for it within its bound only,
                // then stops this.
                [stop] {
                    if (stop.stop_requested()) return false;
                    std::this_thread::sleep_for(kLockRetry);
                    return true;
                });
            return merged;
        },
        [this](TaskResult<LibraryWrite> result) {
            libraryWriting_ = false;
            if (!result.ok() || !result.value().refused.empty()) libraryWriteFailed_ = true;
            if (result.failed())
                model_.setError("Couldn't save", "Couldn't save the hashtag sets and links: " + result.errorMessage());
            if (result.ok() && !result.value().refused.empty())
                model_.setError("Couldn't save", "Couldn't save all of the hashtag sets and links: " +
                                                     unsavedLibraryText(result.value().refused));
            if (!libraryChanges_.empty()) return startLibraryWrite();
            // The model keeps the user's changes when a write failed or was refused somewhere; otherwise it takes
            // in what other processes added meanwhile.
            if (!libraryWriteFailed_) model_.setPublishLibrary(std::move(result.value().library));
            libraryWriteFailed_ = false;
        });
}

}  // namespace quarrow::app
