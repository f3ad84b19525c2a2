/*
 * Fills a temporary directory with installed files, the installed and fetched update lists and the
 * downloaded files. Installation reads the directory back as one map that a test compares whole;
 * Mode and Has look at links themselves rather than their targets.
 */
#include "support/ProgramDir.h"

#include "base/Xml.h"
#include "updater/ListedName.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace support {
namespace {

namespace fs = std::filesystem;

std::string Octal(unsigned mode) {
    char text[8];
    // Four octal digits with leading zeros: 0644 gives "0644" and 04755 gives "4755". Mode masks
    // to 07777, so the text fits.
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

}  // namespace

void ProgramDir::Installed(const std::string& name, const std::string& bytes, unsigned mode) const {
    Write(name, bytes);
    // fs::perms replaces all the bits, so the mode is exact whatever the umask left.
    fs::permissions(path() / name, fs::perms(mode));
}

void ProgramDir::InstalledList(const std::vector<std::pair<std::string, std::string>>& entries,
                               const std::string& serial) const {
    // Names and versions are escaped; the serial goes in as given.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpGrade serial=\"" + serial + "\">\n";
    for (const auto& [name, version] : entries) {
        xml += "  <File><Name>" + base::XmlEscape(name) + "</Name><Version>" +
               base::XmlEscape(version) + "</Version><URL/><Size/><Note/></File>\n";
    }
    Write("UpGrade_Old.xml", xml + "</UpGrade>\n");
}

void ProgramDir::Fetched(const std::vector<SignedFile>& files, const std::string& serial) const {
    Write("UpGrade_New.xml", support::SignedUpdateListXml(files, serial));
    for (const SignedFile& file : files) {
        // A file without a stored name gets no bytes on disk, only its entry in the list.
        if (const std::optional<std::string> name = updater::StoredName(file.name)) {
            Write("$tmpUpGrade/" + *name, file.bytes);
        }
    }
}

std::map<std::string, std::string> ProgramDir::Installation() const {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(path()); it != fs::end(it); ++it) {
        const std::string name = fs::relative(it->path(), path()).string();
        if (name == "UpGrade_New.xml" || name == "$tmpUpGrade") {
            // Neither the fetched list nor anything inside the download folder is listed.
            it.disable_recursion_pending();
            continue;
        }
        const fs::file_status status = it->symlink_status();
        std::string& entry = entries[name];
        // Each entry is the mode, then the kind, such as "0755 folder" or "0644 file " followed by
        // the content. Links are not followed, so a linked folder's contents are not listed.
        entry = Octal(Mode(name)) + " ";
        if (fs::is_symlink(status)) {
            entry += "link to " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            entry += "folder";
        } else {
            entry += "file " + Read(name);
        }
    }
    return entries;
}

bool ProgramDir::Has(const std::string& name) const {
    std::error_code ec;
    // symlink_status counts a link whose target is missing. On an error, ec is set and the status
    // reads not-found, so the result is false.
    return fs::exists(fs::symlink_status(path() / name, ec));
}

unsigned ProgramDir::Mode(const std::string& name) const {
    struct stat info {};
    if (lstat((path() / name).c_str(), &info) != 0) {
        throw std::runtime_error("cannot read the mode of " + name);
    }
    return info.st_mode & 07777;
}

}  // namespace support
