/*
 * Installs what the updater fetched as one journaled transaction. InstallUpdate first rolls back
 * an install whose journal shows it was cut off. Otherwise an Installer verifies the signed new
 * list and plans each new or changed entry whose download matches its sha256, skipping the rest
 * with a reason. It then stages the merged installed list, writes the journal and renames each
 * file in, saving any file it replaces under the replaced folder, with the list moved last.
 * Removing the journal is the commit. A failure before that rolls the journal back; a roll-back
 * that fails leaves the journal and reports Stuck. Afterwards the downloads and the new list are
 * discarded unless the outcome is Stuck.
 */
#include "copier/Install.h"

#include "base/AtomicFile.h"
#include "base/Sha256.h"
#include "copier/CopierFiles.h"
#include "copier/InstalledList.h"
#include "copier/Journal.h"
#include "platform/ProgramFiles.h"
#include "updater/ListedName.h"
#include "updater/SignedList.h"
#include "updater/UpGradeFiles.h"
#include "updater/UpdateList.h"
#include "updater/unit_QueryUpGrade.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace copier {
namespace {

namespace fs = std::filesystem;

// New-list entries are read with five values, of which MakePlan uses the first two as name and
// version; the installed list needs only those two.
constexpr size_t kNewListPositions = 5;
constexpr size_t kOldListPositions = 2;
constexpr fs::perms kPlainFileMode = fs::perms(0644);
constexpr fs::perms kProgramFileMode = fs::perms(0755);
// ReadFacts hashes in 64 KiB pieces, so a large file is never held in memory whole.
constexpr size_t kReadChunk = 64 * 1024;
// How a program file and a script begin; "\177" is the byte 0x7f.
constexpr std::string_view kElfMagic = "\177ELF";
constexpr std::string_view kScriptMagic = "#!";

// What the upgrade itself keeps in the program directory: a listed file in one of these places
// would overwrite the upgrade's own state, so it is never installed.
constexpr std::string_view kReservedNames[] = {updater::kNewListFile,
                                               updater::kOldListFile,
                                               updater::kDownloadDir,
                                               updater::kRestartMarkerFile,
                                               kJournalFile,
                                               kReplacedDir,
                                               kLogFile};

// A roll-back that could not finish; the journal stays.
class RollBackIncomplete : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened yields no bytes, but it still throws, because is_open is checked
// after the read.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || in.bad()) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return bytes;
}

struct FileFacts {
    std::string sha256;
    bool program = false;  // starts as a program file or a script does
};

FileFacts ReadFacts(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        throw std::runtime_error("cannot open " + file.string());
    }
    base::Sha256 digest;
    std::string head;
    std::string buffer(kReadChunk, '\0');
    // The loop also runs for a final short read: read fails on it, but gcount is still positive,
    // so the tail is hashed.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        const std::string_view chunk(buffer.data(), static_cast<size_t>(in.gcount()));
        // head gathers at most the first four bytes across chunks; once it holds four, the substr
        // length is zero. For example, a 2-byte first chunk gives 2 bytes, and the next chunk adds
        // at most 2 more.
        head += chunk.substr(0, kElfMagic.size() - std::min(head.size(), kElfMagic.size()));
        digest.Update(chunk);
    }
    if (in.bad()) {
        throw std::runtime_error("cannot read " + file.string());
    }
    // An empty file is never a program, while a file holding only "#!" is one.
    return {digest.HexDigest(), head.starts_with(kElfMagic) || head.starts_with(kScriptMagic)};
}

// The permission bits a replacement keeps; a file whose bits cannot be had is treated as new.
std::optional<fs::perms> ModeOf(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec) {
        return std::nullopt;
    }
    // Masking with perms::all keeps only the 0777 bits and drops set-user-ID, set-group-ID and
    // sticky.
    return status.permissions() & fs::perms::all;
}

// Makes the folder and any missing parents, each one flushed into its parent. Throws
// std::filesystem_error when something other than a folder has one of their names.
void MakeFolders(const fs::path& folder) {
    // fs::status follows links, so a link to a folder counts as a folder. The recursion makes the
    // outermost missing folder first: for "a/b" with neither present, it makes "a", syncs its
    // parent, then makes "a/b".
    const fs::file_status status = fs::status(folder);
    if (fs::is_directory(status)) {
        return;
    }
    if (fs::exists(status)) {
        throw fs::filesystem_error("cannot make a folder where a file has its name", folder,
                                   std::make_error_code(std::errc::not_a_directory));
    }
    MakeFolders(folder.parent_path());
    fs::create_directory(folder);
    base::SyncToDisk(folder.parent_path());
}

// A leftover that cannot go is told of, and stops nothing.
void RemoveOrNote(const fs::path& path, InstallReport& report) {
    std::error_code ec;
    // remove_all reports no error for a path that does not exist, so nothing is noted when there
    // was nothing to remove.
    fs::remove_all(path, ec);
    if (ec) {
        report.notes.push_back("cannot remove " + path.string() + ": " + ec.message());
    }
}

// The installed list as it was before the install: its bytes are merged into the new list, its
// mode goes to the staged replacement, its names and versions are compared with the new list's,
// and exists tells the journal whether the list move replaces a file.
struct InstalledList {
    bool exists = false;
    std::string bytes;
    fs::perms mode = kPlainFileMode;
    std::vector<std::string> names;
    std::vector<std::string> versions;
};

InstalledList ReadInstalledList(const fs::path& file) {
    InstalledList list;
    if (!Exists(file)) {
        return list;
    }
    list.exists = true;
    list.bytes = ReadBytes(file);
    // The staged list keeps the old list's permission bits; it gets 0644 when there was no list or
    // its bits cannot be read.
    list.mode = ModeOf(file).value_or(kPlainFileMode);
    const base::XmlDocument doc = updater::ParseUpdateList(list.bytes, {.refuseDoctype = true});
    for (updater::UpdateListEntry& entry : updater::ReadUpdateListEntries(doc, kOldListPositions)) {
        list.names.push_back(std::move(entry[0]));
        list.versions.push_back(std::move(entry[1]));
    }
    return list;
}

// The new list is checked against the serial recorded in the installed list and against the key;
// any failure throws, which Run turns into Refused.
base::XmlDocument VerifiedList(const fs::path& file, const fs::path& installedListFile,
                               const base::Ed25519PublicKey& key) {
    base::XmlDocument list = updater::ParseUpdateList(ReadBytes(file), {.refuseDoctype = true});
    updater::CheckUpdateList(list, updater::InstalledListSerial(installedListFile.string()), key);
    return list;
}

// One file to move into the installation, by its stored name.
struct PlannedFile {
    std::string name;
    // Tells MoveIn to save the current file under the replaced folder first, and is recorded in
    // the journal with the move.
    bool replaces = false;
};

// files holds what MoveIn moves, in list order. folders holds the folders that do not exist yet,
// outermost first, for the journal. entries and names also include the copier's own entry, which
// has no file to move.
struct Plan {
    std::vector<PlannedFile> files;
    // The new list's entries the installed list takes over, and their names as listed.
    std::vector<const xmlNode*> entries;
    std::vector<std::string> names;
    std::vector<std::string> folders;
};

// planned_ refuses a second entry that normalizes to the same name; moves_ counts renames for the
// hook. The hook and the report are references, which InstallUpdate keeps alive for the whole run.
class Installer {
  public:
    Installer(const std::string& appDir, const MoveHook& afterMove, InstallReport& report)
        : dir_(appDir), afterMove_(afterMove), report_(report) {}

    void Run(const base::Ed25519PublicKey& key);

  private:
    fs::path Downloaded(const std::string& name) const {
        return dir_ / updater::kDownloadDir / name;
    }
    void Skip(const std::string& listed, std::string reason) {
        report_.skipped.push_back({listed, std::move(reason)});
    }

    Plan MakePlan(const base::XmlDocument& list, const InstalledList& installed);
    void PlanFile(const xmlNode* entry, const std::string& listed, Plan& plan);
    void PlanFolders(const std::string& name, Plan& plan) const;
    void Transact(const Plan& plan, const std::string& listBytes, const InstalledList& installed);
    void MoveIn(const JournalMove& move, const fs::path& source);
    void Moved();

    const fs::path dir_;
    const MoveHook& afterMove_;
    InstallReport& report_;
    std::set<std::string> planned_;
    size_t moves_ = 0;
};

void Installer::Run(const base::Ed25519PublicKey& key) {
    const fs::path newListFile = dir_ / updater::kNewListFile;
    const fs::path installedListFile = dir_ / updater::kOldListFile;
    // Without a new list nothing is verified or touched.
    if (!Exists(newListFile)) {
        report_.outcome = InstallOutcome::NoList;
        return;
    }
    std::optional<base::XmlDocument> list;
    try {
        list = VerifiedList(newListFile, installedListFile, key);
    } catch (const std::exception& e) {
        report_.outcome = InstallOutcome::Refused;
        report_.problem = e.what();
        return;
    }
    // The serial is recorded as soon as the list verifies, even when the install then fails.
    report_.serial = updater::Attribute(list->Root(), "serial").value_or("");
    try {
        const InstalledList installed = ReadInstalledList(installedListFile);
        const Plan plan = MakePlan(*list, installed);
        // An empty plan returns before anything is staged or journaled.
        if (plan.entries.empty()) {
            report_.outcome = InstallOutcome::NothingToInstall;
            return;
        }
        Transact(plan, InstalledListAfter(installed.bytes, *list, plan.entries), installed);
        report_.outcome = InstallOutcome::Installed;
        report_.installed = plan.names;
    } catch (const RollBackIncomplete& e) {
        // RollBackIncomplete must be caught before std::exception, from which it derives;
        // otherwise a failed roll-back would read as Failed.
        report_.outcome = InstallOutcome::Stuck;
        report_.problem = e.what();
    } catch (const std::exception& e) {
        report_.outcome = InstallOutcome::Failed;
        report_.problem = e.what();
    }
}

Plan Installer::MakePlan(const base::XmlDocument& list, const InstalledList& installed) {
    const std::vector<updater::UpdateListEntry> values =
        updater::ReadUpdateListEntries(list, kNewListPositions);
    Plan plan;
    // entry advances once per value, so the i-th value is paired with the i-th child node of the
    // root.
    const xmlNode* entry = list.Root()->children;
    for (const updater::UpdateListEntry& value : values) {
        // Entries that are neither new nor changed are left out silently and are not reported as
        // skipped.
        if (updater::IsNewOrChanged(installed.names, installed.versions, value[0], value[1])) {
            PlanFile(entry, value[0], plan);
        }
        entry = entry->next;
    }
    return plan;
}

void Installer::PlanFile(const xmlNode* entry, const std::string& listed, Plan& plan) {
    // A missing sha256 becomes an empty string, which never equals the 64 hex digits ReadFacts
    // gives, so such an entry is skipped.
    const std::string sha256 = updater::Attribute(entry, "sha256").value_or("");
    const auto takeOver = [&] {
        plan.entries.push_back(entry);
        plan.names.push_back(listed);
    };
    // The updater puts the copier in place itself, before it starts it.
    if (listed == platform::kBrannickFile) {
        // The copier's own entry is checked against the file already in place, not a download;
        // when it matches, it is only taken into the list and no file is moved.
        const fs::path copier = dir_ / platform::kBrannickFile;
        if (!Exists(copier)) {
            Skip(listed, "it is not in the program directory");
        } else if (ReadFacts(copier).sha256 != sha256) {
            Skip(listed, "the copier in the program directory is not the listed one");
        } else {
            takeOver();
        }
        return;
    }
    const std::optional<std::string> stored = updater::StoredName(listed);
    if (!stored) {
        Skip(listed, "its name leaves the program directory");
        return;
    }
    // Normalizing turns "a/./b" or "a//b" into "a/b", so duplicates and reserved names are
    // compared in one spelling. Testing the first element refuses "$oldUpGrade/x" as well as
    // "$oldUpGrade" itself.
    const fs::path relative = fs::path(*stored).lexically_normal();
    const std::string name = relative.string();
    if (std::ranges::find(kReservedNames, relative.begin()->string()) != std::end(kReservedNames)) {
        Skip(listed, "its name is one the upgrade itself uses");
        return;
    }
    if (planned_.contains(name)) {
        Skip(listed, "another entry names the same file");
        return;
    }
    const fs::path source = Downloaded(name);
    // symlink_status sees a link in the downloads as a link, which is then refused as not a plain
    // file instead of followed.
    const fs::file_status sourceStatus = fs::symlink_status(source);
    if (!fs::exists(sourceStatus)) {
        Skip(listed, "it was not downloaded");
        return;
    }
    if (!fs::is_regular_file(sourceStatus)) {
        Skip(listed, "what was downloaded is not a plain file");
        return;
    }
    const FileFacts facts = ReadFacts(source);
    if (facts.sha256 != sha256) {
        Skip(listed, "its bytes differ from the listed sha256");
        return;
    }
    const fs::path target = dir_ / relative;
    const fs::file_status targetStatus = fs::symlink_status(target);
    // symlink_status reports a link at the target as not a directory, so it is replaced as a file.
    if (fs::is_directory(targetStatus)) {
        Skip(listed, "a folder has its name in the program directory");
        return;
    }
    const bool replaces = fs::exists(targetStatus);
    const fs::perms newMode = facts.program ? kProgramFileMode : kPlainFileMode;
    // The mode is set on the download so the rename carries it. Replacing a 0700 script keeps
    // 0700; a new file starting "#!" gets 0755, and any other new file gets 0644.
    fs::permissions(source, replaces ? ModeOf(target).value_or(newMode) : newMode);
    // What the updater wrote must be on the disk before it replaces anything.
    base::SyncToDisk(source);

    // Names go into planned_ only after every check passes, so a skipped entry does not block a
    // later entry with the same name.
    PlanFolders(name, plan);
    plan.files.push_back({name, replaces});
    planned_.insert(name);
    takeOver();
}

// Builds the parent path one element at a time: for "lib/x/y.so" it checks "lib", then "lib/x",
// listing each folder that neither exists nor is listed already, so folders appear once and
// outermost first.
void Installer::PlanFolders(const std::string& name, Plan& plan) const {
    fs::path folder;
    for (const fs::path& element : fs::path(name).parent_path()) {
        folder /= element;
        if (!Exists(dir_ / folder) &&
            std::ranges::find(plan.folders, folder.string()) == plan.folders.end()) {
            plan.folders.push_back(folder.string());
        }
    }
}

void Installer::Transact(const Plan& plan, const std::string& listBytes,
                         const InstalledList& installed) {
    // The new list waits beside the downloads, under a name no listed file is installed from.
    const fs::path stagedList = Downloaded(updater::kOldListFile);
    // The downloads folder may be absent, for example when only the copier's own entry is planned.
    // remove_all clears a staged list left behind by an earlier pass before the new one is written
    // with the installed list's mode.
    fs::create_directories(stagedList.parent_path());
    fs::remove_all(stagedList);
    base::AtomicFile staged(stagedList, installed.mode);
    staged.Write(listBytes);
    staged.Commit();

    // The journal lists each planned file, then the list, in the order the moves happen. The list
    // move counts as a replacement only when an installed list existed.
    Journal journal{.folders = plan.folders, .moves = {}};
    for (const PlannedFile& file : plan.files) {
        journal.moves.push_back({file.name, file.replaces});
    }
    journal.moves.push_back({updater::kOldListFile, installed.exists});
    try {
        // Everything from writing the journal onwards is inside the try, so a failure at any step
        // rolls back whatever moves had already happened.
        WriteJournal(dir_.string(), journal);
        for (const PlannedFile& file : plan.files) {
            MoveIn({file.name, file.replaces}, Downloaded(file.name));
        }
        MoveIn(journal.moves.back(), stagedList);
        // The commit.
        fs::remove(dir_ / kJournalFile);
        // Syncing the directory makes the journal's removal last; after that, a restart finds no
        // journal and the install stands.
        base::SyncToDisk(dir_);
    } catch (const std::exception& e) {
        try {
            // When the roll-back itself throws, both messages are joined so the report shows the
            // first failure and why the files could not be put back. Otherwise the first exception
            // is rethrown, and Run reports it as Failed.
            RollBack(dir_.string(), journal);
        } catch (const std::exception& rollBackError) {
            throw RollBackIncomplete(std::string(e.what()) +
                                     "; putting the files back failed: " + rollBackError.what());
        }
        throw;
    }
    // The replaced files are discarded only after the commit; a failure here is only a note.
    RemoveOrNote(dir_ / kReplacedDir, report_);
}

// Each file takes one or two renames, each synced into its folder and counted. Replacing
// "lib/a.so" first moves it to "$oldUpGrade/lib/a.so" (hook 1), then moves the download into place
// (hook 2).
void Installer::MoveIn(const JournalMove& move, const fs::path& source) {
    const fs::path target = dir_ / move.name;
    MakeFolders(target.parent_path());
    if (move.replaces) {
        const fs::path saved = dir_ / kReplacedDir / move.name;
        MakeFolders(saved.parent_path());
        fs::rename(target, saved);
        base::SyncToDisk(saved.parent_path());
        Moved();
    }
    fs::rename(source, target);
    base::SyncToDisk(target.parent_path());
    Moved();
}

// moves_ runs across the whole transaction, so the hook's numbers continue from file to file and
// end with the list move.
void Installer::Moved() {
    ++moves_;
    if (afterMove_) {
        afterMove_(moves_);
    }
}

// What the updater fetched has served its turn, installed or not; the next pass starts clean.
void DiscardDownloads(const fs::path& dir, InstallReport& report) {
    for (const fs::path& path : {dir / updater::kDownloadDir, dir / updater::kNewListFile}) {
        RemoveOrNote(path, report);
    }
}

}  // namespace

InstallReport InstallUpdate(const std::string& appDir, const base::Ed25519PublicKey& key,
                            const MoveHook& afterMove) {
    InstallReport report;
    try {
        // True means a journal was found and rolled back; the downloads are then discarded without
        // installing.
        if (RecoverCutOffInstall(appDir)) {
            report.outcome = InstallOutcome::CutOffRolledBack;
            DiscardDownloads(appDir, report);
            return report;
        }
    } catch (const std::exception& e) {
        report.outcome = InstallOutcome::Stuck;
        report.problem =
            std::string("an install cut off earlier cannot be rolled back: ") + e.what();
        return report;
    }
    // Without a journal, what a committed install left.
    RemoveOrNote(fs::path(appDir) / kReplacedDir, report);
    // A fresh Installer for each call starts with no planned names and a move count of zero.
    Installer(appDir, afterMove, report).Run(key);
    // After Stuck, the downloads and the new list stay beside the journal for the next start.
    if (report.outcome != InstallOutcome::Stuck) {
        DiscardDownloads(appDir, report);
    }
    return report;
}

}  // namespace copier
