#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Where this user's runtime directory may be made, as the environment names the places.
struct RuntimePlaces {
    // The session's runtime directory ($XDG_RUNTIME_DIR when absolute); empty: none.
    std::filesystem::path session;
    // Shared by every user, so a name in it may have been taken by someone else first.
    std::filesystem::path shared = "/tmp";
    // The user's cache directory ($XDG_CACHE_HOME when absolute, else $HOME/.cache); empty:
    // none.
    std::filesystem::path cache;

    static RuntimePlaces FromEnvironment();
};

// The directory that holds this user's instance locks and window sockets, created on first use:
// "qorvane-<uid>" in the session's runtime directory; without one, in the shared place, or, when
// that name cannot be used there (another owner, a wider mode, not a directory, no way to make
// it), in the user's cache directory, which is created as needed. Only its owner may enter it,
// so other users can neither take nor reach what lies in it. Every program of the user picks the
// same one, since each goes by the same places. Throws std::runtime_error when no place gives a
// directory private to this user.
std::filesystem::path UserRuntimeDir();
std::filesystem::path UserRuntimeDir(const RuntimePlaces& places);

// A file name for free text: ASCII letters, digits and "_" stay, every other byte becomes "%XX".
// Different texts never share a name, and no text can climb out of the directory.
std::string RuntimeFileName(std::string_view text);

}  // namespace platform
