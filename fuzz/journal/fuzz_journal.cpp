// The copier's start after a cut-off install: the input is its "UpGrade.journal", found in a
// scratch program directory that holds an installation, the files an install replaced, a
// download and a new list; beside the directory lie files that no journal may reach. The copier
// must roll back or refuse, and touch nothing but what the journal names and its own files.

#include "base/Ed25519.h"
#include "common/FuzzCheck.h"
#include "common/ScratchDir.h"
#include "copier/Install.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Nothing is verified after a roll-back, so no list is ever checked with it.
constexpr char kUnusedKeyPem[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAGb9ECWmEzf6FQbrBZ9w7lshQhqowtrbLDFw4rXAxZuE=\n"
    "-----END PUBLIC KEY-----\n";

// The copier's own names, which it may change whatever the journal says.
const std::vector<std::string> kCopierOwn = {"UpGrade.journal", "$oldUpGrade", "$tmpUpGrade",
                                             "UpGrade_New.xml"};

// A program directory and its surroundings, laid anew for every input.
const std::map<std::string, std::string> kFiles = {
    {"app/Qorvane", "new Qorvane"},
    {"app/Tessaly", "Tessaly"},
    {"app/Config.ini", "[Version]\nQorvane=1.0.1\n"},
    {"app/UpGrade_Old.xml", "<UpGrade serial=\"2\"/>"},
    {"app/img/1.jpg", "new picture"},
    {"app/img/Search.gif", "search"},
    {"app/资料/热门关键字.txt", "keywords"},
    {"app/$oldUpGrade/Qorvane", "old Qorvane"},
    {"app/$oldUpGrade/img/1.jpg", "old picture"},
    {"app/$oldUpGrade/UpGrade_Old.xml", "<UpGrade serial=\"1\"/>"},
    {"app/$tmpUpGrade/Help.html", "help"},
    {"app/UpGrade_New.xml", "<UpGrade serial=\"3\"/>"},
    {"outside.txt", "outside"},
    {"appx/Qorvane", "a neighbour"},
    {"app.txt", "a neighbour's file"},
};

void Lay(const fs::path& root, std::string_view journal) {
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        fs::remove_all(entry.path());
    }
    for (const auto& [name, content] : kFiles) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << content;
    }
    std::ofstream(root / "app/UpGrade.journal", std::ios::binary) << journal;
}

// Every file and folder below root, by its path relative to it: a folder as "/", a file as its
// content.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_symlink()) {
            tree[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[name] = "/";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return tree;
}

// Every name a line of the journal gives, whatever the copier makes of the line.
std::vector<std::string> NamedInJournal(std::string_view journal) {
    std::vector<std::string> names = kCopierOwn;
    size_t start = 0;
    while (start <= journal.size()) {
        const size_t end = std::min(journal.find('\n', start), journal.size());
        const std::string_view line = journal.substr(start, end - start);
        for (const std::string_view key : {"folder ", "replace ", "add "}) {
            if (line.starts_with(key)) {
                names.emplace_back(line.substr(key.size()));
            }
        }
        start = end + 1;
    }
    return names;
}

bool MayChange(const std::string& path, const std::vector<std::string>& named) {
    if (!path.starts_with("app/")) {
        return false;
    }
    const std::string_view name = std::string_view(path).substr(4);
    for (const std::string& allowed : named) {
        if (name == allowed || (name.starts_with(allowed) && name.size() > allowed.size() &&
                                name[allowed.size()] == '/')) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ScratchDir scratch("fuzz_journal");
    static const base::Ed25519PublicKey key = base::Ed25519PublicKey::FromPem(kUnusedKeyPem);
    const std::string_view journal(reinterpret_cast<const char*>(data), size);
    const fs::path& root = scratch.path();
    Lay(root, journal);
    const std::map<std::string, std::string> before = Snapshot(root);

    const copier::InstallReport report = copier::InstallUpdate((root / "app").string() + "/", key);

    fuzz::Check(report.outcome == copier::InstallOutcome::CutOffRolledBack ||
                    report.outcome == copier::InstallOutcome::Stuck,
                "a journal is rolled back or refused, and nothing else is tried");
    const std::map<std::string, std::string> after = Snapshot(root);
    const std::vector<std::string> named = NamedInJournal(journal);
    std::set<std::string> paths;
    for (const auto& [path, content] : before) {
        paths.insert(path);
    }
    for (const auto& [path, content] : after) {
        paths.insert(path);
    }
    for (const std::string& path : paths) {
        const auto was = before.find(path);
        const auto is = after.find(path);
        const bool same = was != before.end() && is != after.end() && was->second == is->second;
        fuzz::Check(same || MayChange(path, named),
                    "only what the journal names and the copier's own files change", path);
    }
    if (report.outcome == copier::InstallOutcome::CutOffRolledBack) {
        fuzz::Check(!after.contains("app/UpGrade.journal") && !after.contains("app/$oldUpGrade"),
                    "a finished roll-back leaves neither journal nor replaced files");
    } else {
        fuzz::Check(after.contains("app/UpGrade.journal"),
                    "a journal that was not rolled back stays for the next start");
    }
    return 0;
}
