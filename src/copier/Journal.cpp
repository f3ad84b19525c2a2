/*
 * Records an install's planned folder creations and file renames in a journal file in the program
 * directory, and undoes them after an interruption. WriteJournal writes a header line, one "folder
 * ", "replace " or "add " line per entry and an "end" line, replacing the file in one step and
 * syncing it. RecoverCutOffInstall reads that file back, and ParseJournal rebuilds the Journal,
 * refusing any text not in exactly that shape. RollBack then reverses the moves last first,
 * removes the created folders that are empty, deletes the saved-files folder and, only then, the
 * journal. Every rollback step tolerates having been done already, so a rollback that is itself
 * cut off is repeated from the same journal.
 */
#include "copier/Journal.h"

#include "base/AtomicFile.h"
#include "copier/CopierFiles.h"
#include "updater/ListedName.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>

namespace copier {
namespace {

namespace fs = std::filesystem;

// One line a step; names hold no line breaks, since a list naming one is refused. The last line
// tells a whole journal from a damaged one.
constexpr std::string_view kHeader = "Qorvane install journal 1";
constexpr std::string_view kFolder = "folder ";
constexpr std::string_view kReplace = "replace ";
constexpr std::string_view kAdd = "add ";
constexpr std::string_view kEnd = "end";

// No file means no install was cut off. A file that exists but cannot be opened throws instead of
// counting as absent, so a journal is never silently skipped.
std::optional<std::string> ReadJournalText(const fs::path& file) {
    if (!Exists(file)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        throw JournalError("cannot open the install journal " + file.string());
    }
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Example: the header line, "folder a", "add a/b", "end" and a final line break give folders {"a"}
// and moves {{"a/b", false}}. Empty text fails at the header check.
Journal ParseJournal(std::string_view text, const fs::path& file) {
    const auto damaged = [&file] {
        return JournalError("the install journal " + file.string() +
                            " is damaged; nothing was rolled back");
    };
    // Only names as the install writes them: nothing that would reach outside the directory.
    const auto name = [&damaged](std::string_view line, std::string_view key) {
        // The name is the rest of the line after its key; any name that updater::StoredName would
        // change is refused.
        std::string text(line.substr(key.size()));
        if (updater::StoredName(text) != text) {
            throw damaged();
        }
        return text;
    };
    Journal journal;
    bool header = false;
    bool ended = false;
    // No ranges views here: clang 14, which builds the sanitizer and fuzzing builds, cannot
    // compile libstdc++ 12's.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // After "end" only empty lines may follow, so the trailing line break passes and any other
        // text is damage.
        if (ended) {
            if (!line.empty()) {
                throw damaged();
            }
        } else if (!header) {
            if (line != kHeader) {
                throw damaged();
            }
            header = true;
        } else if (line == kEnd) {
            ended = true;
        } else if (line.starts_with(kFolder)) {
            journal.folders.push_back(name(line, kFolder));
        } else if (line.starts_with(kReplace)) {
            journal.moves.push_back({name(line, kReplace), true});
        } else if (line.starts_with(kAdd)) {
            journal.moves.push_back({name(line, kAdd), false});
        } else {
            throw damaged();
        }
    }
    // A journal without "end" was written only in part.
    if (!ended) {
        throw damaged();
    }
    return journal;
}

void RemoveEmptyFolder(const fs::path& folder) {
    // A folder that is not empty holds something the install did not bring; it stays.
    std::error_code ignored;
    fs::remove(folder, ignored);
}

}  // namespace

// Folders come first, then the moves in their order. Syncing the directory makes the new journal's
// entry durable before the install's first move.
void WriteJournal(const std::string& appDir, const Journal& journal) {
    std::string text = std::string(kHeader) + "\n";
    for (const std::string& folder : journal.folders) {
        text += std::string(kFolder) + folder + "\n";
    }
    for (const JournalMove& move : journal.moves) {
        text += std::string(move.replaces ? kReplace : kAdd) + move.name + "\n";
    }
    text += std::string(kEnd) + "\n";
    base::ReplaceFile(fs::path(appDir) / kJournalFile, text);
    base::SyncToDisk(appDir);
}

void RollBack(const std::string& appDir, const Journal& journal) {
    const fs::path dir(appDir);
    // Last move first, so a later rename is undone before an earlier one it may depend on.
    for (auto it = journal.moves.rbegin(); it != journal.moves.rend(); ++it) {
        const JournalMove& move = *it;
        const fs::path target = dir / move.name;
        if (move.replaces) {
            // Without a saved file the replaced one never left its place.
            const fs::path saved = dir / kReplacedDir / move.name;
            // Once a saved file has been renamed back it is no longer there, so a repeated
            // rollback skips it.
            if (Exists(saved)) {
                fs::rename(saved, target);
                base::SyncToDisk(target.parent_path());
            }
        } else if (Exists(target)) {
            fs::remove(target);
            base::SyncToDisk(target.parent_path());
        }
    }
    // Folders are listed parents first, so the reverse walk empties children first: {"a", "a/b"}
    // removes "a/b" and then "a".
    for (auto folder = journal.folders.rbegin(); folder != journal.folders.rend(); ++folder) {
        RemoveEmptyFolder(dir / *folder);
    }
    // Only after every saved file has been put back, so none is deleted before it is restored.
    fs::remove_all(dir / kReplacedDir);
    base::SyncToDisk(dir);
    // The journal goes last. A rollback cut off before this point is run again at the next start.
    fs::remove(dir / kJournalFile);
    base::SyncToDisk(dir);
}

// A journal that cannot be parsed throws before any file is touched. True only when a journal was
// found and rolled back.
bool RecoverCutOffInstall(const std::string& appDir) {
    const fs::path dir(appDir);
    const fs::path file = dir / kJournalFile;
    if (const std::optional<std::string> text = ReadJournalText(file)) {
        RollBack(appDir, ParseJournal(*text, file));
        return true;
    }
    return false;
}

}  // namespace copier
