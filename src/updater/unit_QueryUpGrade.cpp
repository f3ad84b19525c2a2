/*
 * Gets the current update list from the service and works out which of its files are new or
 * changed against the installed list. TRemoteXMLFile asks TUpGradeQuery for the list text, parses
 * it and checks it against the installed list's serial and the key, and only then replaces the
 * file. TCheckUpGradeFile reads an installed list and a new list from files. It copies every new
 * entry whose name is missing from the installed list, or whose version text differs, into the
 * parallel Up arrays. IsNewOrChanged is the single comparison behind that choice.
 */
#include "updater/unit_QueryUpGrade.h"

#include "base/AtomicFile.h"
#include "updater/Complain.h"
#include "updater/SignedList.h"
#include "updater/UpGradeFiles.h"
#include "updater/UpdateList.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

namespace updater {
namespace {

// Number of positions read from each entry: name and version from the installed list, five from
// the new one.
constexpr size_t kOldListPositions = 2;
constexpr size_t kNewListPositions = 5;

bool ListFileExists(const std::string& path) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (ec) {
        // Turns an error into an exception, so that a list that cannot be checked is not taken for
        // a missing one.
        throw std::filesystem::filesystem_error("Cannot look for the update list", path, ec);
    }
    return exists;
}

// Every leading and trailing character of code 0 to 32 goes.
std::string TrimControlsAndBlanks(const std::string& text) {
    // The unsigned cast keeps bytes 128 and above, such as UTF-8 sequences, from counting as
    // trimmed.
    const auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    const auto first = std::find_if_not(text.begin(), text.end(), isTrimmed);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isTrimmed).base();
    // For "\t abc \r\n", first points at 'a' and last just past 'c', giving "abc". For text made
    // only of such characters, first is the end and last the beginning, so the result is empty.
    return first < last ? std::string(first, last) : std::string();
}

}  // namespace

bool IsNewOrChanged(const std::vector<std::string>& oldNames,
                    const std::vector<std::string>& oldVersions, const std::string& name,
                    const std::string& version) {
    const auto old = std::find(oldNames.begin(), oldNames.end(), name);
    if (old == oldNames.end()) {
        return true;
    }
    // The arrays are parallel: installed names {"a","b"} with versions {"1","2"}, and new entry
    // "b" version "3", gives index 1 and "2" != "3", so true.
    return oldVersions[static_cast<size_t>(old - oldNames.begin())] != version;
}

bool TCheckUpGradeFile::CheckFiles() {
    // Clears everything first, so repeated calls start fresh and the Up arrays are still empty if
    // a read below throws.
    for (auto* list : {&OldNames, &OldVersions, &NewNames, &NewVersions, &NewURLs, &NewPos3Values,
                       &NewPos4Values, &NewSha256Values, &UpNames, &UpURLs, &UpPos3Values,
                       &UpPos4Values, &UpSha256Values}) {
        list->clear();
    }
    if (OldFileName.empty() || NewFileName.empty()) {
        return false;
    }
    ReadOldList();
    ReadNewList();

    bool anyChanged = false;
    for (size_t i = 0; i < NewNames.size(); ++i) {
        if (IsNewOrChanged(OldNames, OldVersions, NewNames[i], NewVersions[i])) {
            UpNames.push_back(NewNames[i]);
            UpURLs.push_back(NewURLs[i]);
            UpPos3Values.push_back(NewPos3Values[i]);
            UpPos4Values.push_back(NewPos4Values[i]);
            UpSha256Values.push_back(NewSha256Values[i]);
            anyChanged = true;
        }
    }
    return anyChanged;
}

void TCheckUpGradeFile::ReadOldList() {
    if (!ListFileExists(OldFileName)) {
        return;
    }
    // The installed list needs only name and version; positions 2 to 4 are not kept.
    for (UpdateListEntry& entry : ReadUpdateListFile(OldFileName, kOldListPositions)) {
        OldNames.push_back(std::move(entry[0]));
        OldVersions.push_back(std::move(entry[1]));
    }
}

void TCheckUpGradeFile::ReadNewList() {
    if (!ListFileExists(NewFileName)) {
        return;
    }
    const base::XmlDocument list = ParseUpdateListFile(NewFileName);
    for (UpdateListEntry& entry : ReadUpdateListEntries(list, kNewListPositions)) {
        NewNames.push_back(std::move(entry[0]));
        NewVersions.push_back(std::move(entry[1]));
        NewURLs.push_back(std::move(entry[2]));
        // Only position 3 is trimmed; the other values keep their text exactly.
        NewPos3Values.push_back(TrimControlsAndBlanks(entry[3]));
        NewPos4Values.push_back(std::move(entry[4]));
    }
    // A second pass over the root's children, taking each one's sha256 attribute, or "" when it
    // has none.
    for (const xmlNode* entry = list.Root()->children; entry != nullptr; entry = entry->next) {
        NewSha256Values.push_back(Attribute(entry, "sha256").value_or(""));
    }
}

// The binding is made once here, so the server is fixed for this object's lifetime.
TUpGradeQuery::TUpGradeQuery(const std::string& appDir) : Soap(GetQuerySoap(appDir)) {}

std::string TUpGradeQuery::QueryFileList() {
    try {
        // Any std::exception turns into an empty answer, which FetchToFile treats as nothing to
        // fetch.
        return Soap->GetUpGradeFileList();
    } catch (const std::exception&) {
        // Nothing to update is the answer to every failure; the next start asks again.
        return {};
    }
}

TRemoteXMLFile::TRemoteXMLFile(const std::string& appDir) : UpGradeQuery(appDir), appDir_(appDir) {}

bool TRemoteXMLFile::FetchToFile(const std::string& fileName, const base::Ed25519PublicKey& key) {
    const std::string text = UpGradeQuery.QueryFileList();
    if (text.empty()) {
        return false;
    }
    std::optional<base::XmlDocument> list;
    try {
        list = ParseUpdateList(text, {.forcedEncoding = "UTF-8", .refuseDoctype = true});
        // Checked against the serial of the installed list in the program directory. Errors other
        // than UpdateListRefused pass on to the caller.
        CheckUpdateList(*list, InstalledListSerial(appDir_ + kOldListFile), key);
    } catch (const UpdateListRefused& refused) {
        // Nobody is to be bothered with a list that only an attacker or a mistake can have made;
        // the one trace it leaves is for whoever reads the program's messages.
        Complain(refused.what());
        return false;
    }
    // Reached only after parsing and checking succeed, so a refused list never replaces the file.
    base::ReplaceFile(fileName, list->ToUtf8());
    return true;
}

}  // namespace updater
