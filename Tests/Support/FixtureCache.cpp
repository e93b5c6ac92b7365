#include "Support/FixtureCache.h"

#include "Support/Command.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace quarrow::testing {
namespace {

std::string errnoText() { return std::strerror(errno); }

class Digest {
public:
    Digest() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
            throw std::runtime_error("cannot start a SHA-256 digest");
        }
    }

    // Each part goes in with its length, so that no two different lists of parts read the same.
    void add(std::string_view bytes) {
        const std::string length = std::to_string(bytes.size()) + ":";
        update(length);
        update(bytes);
    }

    void addFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the fixture input " + path.string());
        add(std::to_string(std::filesystem::file_size(path)));
        std::array<char, 1 << 16> buffer;
        while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
            update({buffer.data(), static_cast<std::size_t>(in.gcount())});
        }
        if (in.bad()) throw std::runtime_error("cannot read the fixture input " + path.string());
    }

    // The first 128 bits in hexadecimal: enough that no two recipes of a build meet.
    std::string hex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> value;
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(context_.get(), value.data(), &size) != 1) {
            throw std::runtime_error("cannot finish a SHA-256 digest");
        }
        std::string text;
        for (unsigned int i = 0; i < 16 && i < size; ++i) {
            constexpr char kDigits[] = "0123456789abcdef";
            text += kDigits[value[i] >> 4];
            text += kDigits[value[i] & 15];
        }
        return text;
    }

private:
    void update(std::string_view bytes) {
        if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) {
            throw std::runtime_error("cannot update a SHA-256 digest");
        }
    }

    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
};

// The size and modification time of the program that starts the command, as the search path finds it;
// empty when it finds none (the command then fails by itself).
std::string programIdentity(std::string_view command) {
    const std::size_t start = command.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    const std::string program(command.substr(start, command.find_first_of(" \t", start) - start));
    std::vector<std::filesystem::path> candidates;
    if (program.find('/') != std::string::npos) {
        candidates.emplace_back(program);
    } else if (const char* path = std::getenv("PATH")) {
        std::string_view folders(path);
        while (!folders.empty()) {
            const std::size_t colon = folders.find(':');
            candidates.push_back(std::filesystem::path(folders.substr(0, colon)) / program);
            folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        }
    }
    for (const auto& candidate : candidates) {
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string() + " " + std::to_string(status.st_size) + " " +
                   std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
        }
    }
    return {};
}

std::string shellQuoted(const std::filesystem::path& path) {
    std::string text = "'";
    for (const char c : path.string()) {
        if (c == '\'') {
            text += "'\\''";
        } else {
            text += c;
        }
    }
    return text + "'";
}

// A part name no other thread or process uses, ending in the extension that tells the tools the format.
std::filesystem::path partPath(const std::filesystem::path& final) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path part = final.parent_path() / final.stem();
    part += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    part += final.extension();
    return part;
}

void syncFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open to flush: " + path.string() + ": " + errnoText());
    const int result = ::fsync(fd);
    const std::string error = errnoText();
    ::close(fd);
    if (result != 0) throw std::runtime_error("cannot flush to disk: " + path.string() + ": " + error);
}

// Held while a recipe's file is made, so that processes asking for it meanwhile wait for it instead of making
// it again: CTest starts the tests that took longest last time first, and those share fixtures. The kernel lets
// go of the lock when its process dies. Where the file system keeps no locks, each asker makes the file and
// the no-replace move below decides.
class MakingLock {
public:
    explicit MakingLock(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0) throw std::runtime_error("cannot open the fixture lock " + path.string() + ": " + errnoText());
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            if (errno == ENOLCK || errno == EOPNOTSUPP) break;
            const std::string error = errnoText();
            ::close(fd_);
            throw std::runtime_error("cannot lock the fixture lock " + path.string() + ": " + error);
        }
    }
    ~MakingLock() { ::close(fd_); }
    MakingLock(const MakingLock&) = delete;
    MakingLock& operator=(const MakingLock&) = delete;

private:
    int fd_;
};

// Moves the part file to its final name unless another racer got there first; the part file goes either way.
void moveIntoPlace(const std::filesystem::path& part, const std::filesystem::path& final) {
    int result = ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link refuses an existing name just the same.
        result = ::link(part.c_str(), final.c_str());
    }
    const int error = result == 0 ? 0 : errno;
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    if (error != 0 && error != EEXIST) {
        throw std::runtime_error("cannot move the fixture into place: " + final.string() + ": " + std::strerror(error));
    }
}

}  // namespace

FixtureCache::FixtureCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path FixtureCache::file(std::string_view name, std::string_view command,
                                         const std::vector<std::filesystem::path>& inputs) const {
    Digest digest;
    digest.add(command);
    digest.add(programIdentity(command));
    for (const auto& input : inputs) digest.addFile(input);
    // A folder per recipe keeps the name the test asked for, which readers may show in their messages.
    const std::filesystem::path final = folder_ / digest.hex() / name;
    if (std::filesystem::exists(final)) return final;

    std::filesystem::create_directories(final.parent_path());
    const MakingLock lock(final.parent_path() / ".lock");
    if (std::filesystem::exists(final)) return final;  // made while this one waited
    const std::filesystem::path part = partPath(final);
    std::string line = "out=" + shellQuoted(part) + ";";
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        line += " in" + std::to_string(i + 1) + "=" + shellQuoted(inputs[i]) + ";";
    }
    line += " ";
    line += command;
    try {
        runCommand(line);
        if (!std::filesystem::is_regular_file(part)) {
            throw std::runtime_error("the command wrote no " + std::string(name) + ": " + line);
        }
        // Read-only, so that a test that writes to it instead of to a copy fails rather than spoils the cache.
        std::filesystem::permissions(part,
                                     std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        syncFile(part);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw;
    }
    moveIntoPlace(part, final);
    return final;
}

std::filesystem::path FixtureCache::copy(const std::filesystem::path& target, std::string_view command,
                                         const std::vector<std::filesystem::path>& inputs) const {
    // Named by its extension alone (which tells the tools the format), so that the same recipe copied to
    // other names is made once.
    const std::filesystem::path cached = file("fixture" + target.extension().string(), command, inputs);
    std::filesystem::path part = target;
    part += ".part";
    std::filesystem::copy_file(cached, part, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(part, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    std::filesystem::rename(part, target);
    return target;
}

namespace {

// Outside the build tree, so that a clean clone (a CI run) takes what earlier builds made: the key names the
// recipe, never the tree. OLVARA_FIXTURE_CACHE names another folder; without a home, the build tree keeps it.
std::filesystem::path cacheFolder() {
    const auto given = [](const char* name) -> std::filesystem::path {
        const char* value = std::getenv(name);
        return value && *value ? std::filesystem::path(value) : std::filesystem::path();
    };
    if (auto folder = given("OLVARA_FIXTURE_CACHE"); !folder.empty()) return folder;
    if (auto folder = given("XDG_CACHE_HOME"); folder.is_absolute()) return folder / "olvara" / "fixtures";
    if (auto folder = given("HOME"); folder.is_absolute()) return folder / ".cache" / "olvara" / "fixtures";
    return std::filesystem::path(OLVARA_BUILD_DIR) / "fixture-cache";
}

const FixtureCache& sharedCache() {
    static const FixtureCache cache(cacheFolder());
    return cache;
}

}  // namespace

std::filesystem::path cachedFile(std::string_view name, std::string_view command,
                                 const std::vector<std::filesystem::path>& inputs) {
    return sharedCache().file(name, command, inputs);
}

std::filesystem::path copyCachedFile(const std::filesystem::path& target, std::string_view command,
                                     const std::vector<std::filesystem::path>& inputs) {
    return sharedCache().copy(target, command, inputs);
}

}  // namespace quarrow::testing
