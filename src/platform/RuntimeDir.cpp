#include "platform/RuntimeDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace platform {

namespace {

std::filesystem::path AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::filesystem::path(value)
                                               : std::filesystem::path();
}

// Makes dir, or takes it as it is, when it is a directory of this user's that nobody else may
// enter. Throws std::runtime_error saying why it is not.
std::filesystem::path PrivateDir(const std::filesystem::path& dir, uid_t uid) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot create the runtime directory " + dir.string());
    }
    // Where others may write, another user may have made the name first; lstat so that a planted
    // symbolic link is seen as what it is.
    struct stat info {};
    if (lstat(dir.c_str(), &info) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot inspect the runtime directory " + dir.string());
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0) {
        throw std::runtime_error("the runtime directory " + dir.string() +
                                 " is not a directory private to user " + std::to_string(uid) +
                                 " (owner only, mode 700); remove it so it can be made afresh");
    }
    return dir;
}

}  // namespace

RuntimePlaces RuntimePlaces::FromEnvironment() {
    RuntimePlaces places;
    places.session = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
    places.cache = AbsoluteFromEnvironment("XDG_CACHE_HOME");
    if (places.cache.empty()) {
        if (const std::filesystem::path home = AbsoluteFromEnvironment("HOME"); !home.empty()) {
            places.cache = home / ".cache";
        }
    }
    return places;
}

std::filesystem::path UserRuntimeDir() {
    return UserRuntimeDir(RuntimePlaces::FromEnvironment());
}

std::filesystem::path UserRuntimeDir(const RuntimePlaces& places) {
    const uid_t uid = geteuid();
    const std::string name = "qorvane-" + std::to_string(uid);
    if (!places.session.empty()) {
        return PrivateDir(places.session / name, uid);
    }
    try {
        return PrivateDir(places.shared / name, uid);
    } catch (const std::runtime_error& shared) {
        // Anyone can block a name in the shared place; the cache directory is the user's own.
        if (places.cache.empty()) {
            throw;
        }
        try {
            std::error_code ec;
            std::filesystem::create_directories(places.cache, ec);
            return PrivateDir(places.cache / name, uid);
        } catch (const std::runtime_error& cache) {
            throw std::runtime_error(std::string(shared.what()) + "; " + cache.what());
        }
    }
}

std::string RuntimeFileName(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '_';
        if (plain) {
            name += c;
        } else {
            name += '%';
            name += kHex[byte >> 4];
            name += kHex[byte & 0xF];
        }
    }
    return name;
}

}  // namespace platform
