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
        std::map<Id, RunningWork::UnwrittenPost> named;
        for (const auto& [id, post] : unwritten_)
            named.emplace(
                id, RunningWork::UnwrittenPost{"\u201c" + isolatedName(post.name) + "\u201d", post.reason, post.lock});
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
    for (auto& [id, writing] : writing_) {
        if (writing.next) writing.next->folder = move.inMovedFolder(writing.next->folder);
        if (writing.trash) writing.trash = move.inMovedFolder(*writing.trash);
    }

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
    auto folders = model_.postFolders();
    // Another post's folder may not be written yet: its name is taken all the same.
    const auto taken = [&](const Path& at) {
        return somethingAt(at) || std::any_of(folders.begin(), folders.end(), [&](const auto& entry) {
                   return standardized(entry.second) == standardized(at);
               });
    };
    Path candidate = publish / name;
    for (int number = 2; taken(candidate); ++number) candidate = publish / (name + " " + std::to_string(number));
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

PostStore::TextBasis PostStore::textBasis(const PublishPost& post) const {
    TextBasis basis;
    if (const auto facts = model_.postFacts().find(post.id); facts != model_.postFacts().end())
        basis.facts = facts->second;
    if (post.platform == PublishPlatform::youtube && post.source.kind == PublishPost::Source::Kind::timeline)
        basis.chapters = chapterBasis(model_, post);
    return basis;
}

std::string PostStore::textOf(const PublishPost& shown, const TextBasis& basis) {
    std::optional<std::vector<VideoChapter>> chapters;
    if (basis.chapters && shown.platform == PublishPlatform::youtube &&
        shown.source.kind == PublishPost::Source::Kind::timeline)
        chapters = chaptersFrom(*basis.chapters, shown);
    const ResolvedPost texts = resolvedWith(shown, fieldValues(shown, basis.facts, chapters));
    return shown.plainText(texts.title, texts.text, texts.values);
}

void PostStore::writePost(const PublishPost& post) {
    Write write{post, folder(post), textBasis(post)};
    // One write of a post at a time, in order: the one asked meanwhile goes once it has landed, as the post is then.
    if (const auto running = writing_.find(post.id); running != writing_.end()) {
        running->second.next = std::move(write);
        return;
    }
    startWrite(post.id, std::move(write));
}

void PostStore::startWrite(const Id& id, Write write, std::optional<Path> trash) {
    // Only what this window changed since it read or wrote the folder's file goes into it: another window's edits
    // and render, and what a newer version wrote, stay, and a post unchanged writes nothing.
    std::optional<PublishPost> before;
    if (const auto known = onDisk_.find(id); known != onDisk_.end() && known->second.folder == write.folder)
        before = known->second.post;
    RunningTask task;
    task.kind = WorkKind::postWrite;
    task.key = id;
    task.writes = {write.folder};
    writing_.insert_or_assign(id, Writing{work_.add(std::move(task)), write, std::nullopt, std::move(trash)});
    // On the pool, as every other write: a slow or full disk never holds the window. A render landing in the folder
    // of a project left meanwhile takes the post's lock on the pool too, waiting a moment for this write.
    startTask(
        WorkPool::fileWrites, &model_,
        [write, before](std::stop_token) {
            Landed landed;
            const auto text = [&write](const PublishPost& shown) { return textOf(shown, write.basis); };
            try {
                // A post the files hold already (one only shown) writes nothing, so it takes no lock: a project the
                // rider may read but not write shows its posts without a word.
                landed.written = write.post.filesHold(write.folder, before, text);
                if (!landed.written) {
                    std::error_code made;
                    std::filesystem::create_directories(write.folder, made);
                    if (made) throw base::FileError(write.folder, made.message());
                    withPostLock(write.folder,
                                 [&] { landed.written = write.post.writeFiles(write.folder, before, text); });
                }
            } catch (const SharedFile::LockBusyError&) {
                landed.lock = true;
                landed.refusal = "Another Olvara is writing its folder.";
            } catch (const base::FileError& failure) {
                // The system's own words say why ("No space left on device"), whichever step met it.
                const std::string& reason = failure.reason();
                const auto cause = reason.rfind(": ");
                landed.refusal = asSentence(cause == std::string::npos ? reason : reason.substr(cause + 2));
            } catch (const std::exception& failure) {
                landed.refusal = asSentence(failure.what());
            }
            return landed;
        },
        [this, id, write](TaskResult<Landed> result) { landed(id, write, result); });
}

void PostStore::landed(const Id& id, const Write& write, TaskResult<Landed>& result) {
    auto running = writing_.find(id);
    if (running == writing_.end()) return;
    Writing done = std::move(running->second);
    writing_.erase(running);
    const auto shown = postWithID(model_, id);
    // The post as the project shows it, in the folder it was written to: another project's post, or one deleted or
    // moved meanwhile, takes nothing of the files.
    const bool ours = shown && model_.postFolders().contains(id) && model_.postFolders().at(id) == write.folder;
    if (result.ok() && result.value().written) {
        unwritten_.erase(id);
        const WrittenPost& written = *result.value().written;
        const PublishPost& held = written.held;
        // The render's record is the folder's: a render of another window may have landed there.
        PublishPost now = write.post;
        now.videoFile =
            held.videoFile && isPlainFileName(*held.videoFile) && somethingAt(write.folder / *held.videoFile)
                ? held.videoFile
                : std::nullopt;
        now.renderedAt = held.renderedAt;
        now.renderedFrom = held.renderedFrom;
        onDisk_.insert_or_assign(id, OnDisk{write.folder, now});
        // A write asked for since (a render of this window's landing among them) brings the record as it is then.
        if (ours && !done.next &&
            (now.videoFile != shown->videoFile || now.renderedAt != shown->renderedAt ||
             now.renderedFrom != shown->renderedFrom)) {
            editPost(model_, id, [&](PublishPost& edited) {
                edited.videoFile = now.videoFile;
                edited.renderedAt = now.renderedAt;
                edited.renderedFrom = now.renderedFrom;
            });
        }
        // Said once: the next write counts its changes from the post as this window has it.
        if (!written.refused.empty())
            model_.setError("Couldn't save", "Couldn't save all of the post \u201c" + isolatedName(write.post.name) +
                                                 "\u201d: " + unsavedPostText(written.refused));
    } else {
        const std::string reason = result.ok() ? result.value().refusal : asSentence(result.errorMessage());
        const bool lock = result.ok() && result.value().lock;
        if (!ours) {
            // The project moved on without it: nothing is left to write it again for, so it is said now.
            if (!done.next && !done.trash)
                model_.setError("Couldn't save", "Couldn't save the last changes to the post \u201c" +
                                                     isolatedName(write.post.name) + "\u201d: " + reason);
        } else {
            auto& unwritten = unwritten_[id];
            const bool told = unwritten.told && unwritten.reason == reason;
            // Another editor's lock is let go of in a moment, and is not said unless the quit finds it still held;
            // anything else is said once, and the post written again as soon as its folder takes it.
            const bool say = !told && !lock;
            unwritten = Unwritten{write.post.name, reason, lock, told || say};
            if (say)
                model_.setError("Couldn't save", "Couldn't save the post \u201c" + isolatedName(write.post.name) +
                                                     "\u201d: " + reason +
                                                     " It is saved as soon as its folder can take it, and at the "
                                                     "next save; quitting asks first while it isn't.");
            if (lock)
                scheduleSave(id);
            else
                retryLater();
        }
    }
    if (done.next) return startWrite(id, std::move(*done.next), std::move(done.trash));
    if (done.trash) trashFolder(*done.trash, write.post.name);
}

void PostStore::retryLater() {
    if (retryArmed_) return;
    retryArmed_ = true;
    model_.scheduler().after(kRetrySeconds, &model_, [this] {
        retryArmed_ = false;
        for (const auto& [id, unwritten] : std::map(unwritten_)) {
            if (unwritten.lock || writing_.contains(id)) continue;
            if (const auto post = postWithID(model_, id)) writePost(*post);
        }
    });
}

void PostStore::withPostLock(const Path& folder, const std::function<void()>& work, double patience) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience);
    SharedFile(folder / "post.json").locked(work, [until] {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(kLockRetry);
        return true;
    });
}

std::vector<RunningWork::UnwrittenPost> PostStore::postsUnwritten() const { return work_.postsUnwritten(); }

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
    // A write on its way lands by itself, and says so where it is refused.
    std::erase_if(unwritten_, [this](const auto& entry) { return writing_.contains(entry.first); });
    if (!unwritten_.empty()) {
        // Their folders still refuse them, and the posts go with the project: their last edits do too.
        std::vector<std::string> lines;
        for (const auto& post : postsUnwritten()) lines.push_back(post.name + ": " + post.reason);
        std::string text;
        for (const auto& line : lines) text += "\n" + line;
        model_.setError("Couldn't save", std::string("Couldn't save the last changes to ") +
                                             (lines.size() == 1 ? "a post." : "some posts.") + text);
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
        // On its way to this folder: the post shows as the rider last had it, and the write's end records it as read.
        if (const auto running = writing_.find(post->id); running != writing_.end()) {
            const Write& latest = running->second.next ? *running->second.next : running->second.current;
            if (latest.folder == entry) post = latest.post;
        }
        if (!seen.insert(post->id).second) {
            post->id = base::Uuid::random();
            seen.insert(post->id);
        }
        if (post->videoFile && (!isPlainFileName(*post->videoFile) || !somethingAt(entry / *post->videoFile)))
            post->videoFile.reset();
        onDisk_.insert_or_assign(post->id, OnDisk{entry, std::move(read)});
        found.push_back({std::move(*post), entry});
    }
    // Posts on their way to a folder of this project that is not there yet (one just made) are its posts too.
    for (const auto& [id, writing] : writing_) {
        const Write& latest = writing.next ? *writing.next : writing.current;
        if (writing.trash || seen.contains(id) || standardized(latest.folder.parent_path()) != standardized(publish))
            continue;
        seen.insert(id);
        found.push_back({latest.post, latest.folder});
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
        const auto post = postWithID(model_, postID);
        const std::string name = post ? post->name : entry->second.filename().string();
        if (const auto running = writing_.find(postID); running != writing_.end()) {
            // A write on its way would make the folder again: it goes to the Trash once that write has landed.
            running->second.next.reset();
            running->second.trash = entry->second;
        } else if (somethingAt(entry->second)) {
            trashFolder(entry->second, name);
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

void PostStore::trashFolder(const Path& folder, const std::string& name) {
    // A folder the Trash refuses stays, and its post comes back at the next load: said, and asked about by a quit
    // that waits for it.
    moveToTrashLater(model_, folder, [this, name](const std::string& reason) {
        const std::string what = "the folder of the post \u201c" + isolatedName(name) + "\u201d";
        const std::string why = asSentence(reason) +
                                " It stays in the project's Publish folder, and the post shows again when the project "
                                "next opens.";
        work_.noteRefusal({what, why});
        model_.setError("Couldn't move to the Trash", "Couldn't move " + what + " to the Trash: " + why);
    });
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

void PostStore::giveUpLibraryChanges() {
    if (!libraryChanges_.empty()) libraryGivenUp_ = true;
    libraryChanges_.clear();
    libraryWrite_.cancel();
}

void PostStore::startLibraryWrite() {
    // One write at a time, in order, so that each one's merged library holds every earlier change.
    LibraryChange change = std::move(libraryChanges_.front());
    libraryChanges_.pop_front();
    libraryWriting_ = true;
    libraryWrite_ = startTask(
        WorkPool::fileWrites, &model_,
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
                    // Given up while the lock came free: nothing is written.
                    base::throwIfStopped(stop);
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
            // Given up by the quit, which says so itself.
            if (result.cancelled()) {
                libraryGivenUp_ = true;
                libraryChanges_.clear();
                return;
            }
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
