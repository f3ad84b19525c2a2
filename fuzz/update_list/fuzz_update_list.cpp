// The update list as both programs take it: the updater parses the answer's text, accepts or
// refuses it and saves it; the comparison reads the saved file; the copier reads that file again
// and must accept what the updater accepted. The first byte chooses whether the target signs the
// list with the sandbox's test key (its low bit; the list keeps the signature bytes it brings
// otherwise) and the serial of the installed list (the other seven bits); the rest is the list.

#include "base/Ed25519.h"
#include "base/Xml.h"
#include "common/FuzzCheck.h"
#include "common/ScratchDir.h"
#include "fuzz/TestKeyPem.h"
#include "updater/SignedList.h"
#include "updater/UpdateList.h"
#include "updater/unit_QueryUpGrade.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

const base::Ed25519PrivateKey& TestKey() {
    static const base::Ed25519PrivateKey key = base::Ed25519PrivateKey::FromPem(kTestKeyPem);
    return key;
}

const base::Ed25519PublicKey& TestPublicKey() {
    static const base::Ed25519PublicKey key = base::Ed25519PublicKey::FromPem(kTestPublicKeyPem);
    return key;
}

// The list as the target was given it, or signed: a list that parses and can be signed gets its
// signature over its serial and entries as they stand.
std::string Signed(std::string_view bytes) {
    try {
        base::XmlDocument list = updater::ParseUpdateList(bytes, {.refuseDoctype = true});
        updater::SignUpdateList(list, TestKey());
        return list.ToUtf8();
    } catch (const std::exception&) {
        return std::string(bytes);
    }
}

enum class Outcome { Accepted, ListError, Refused };

// Outcome of the list as one program parses and checks it; the document when accepted.
Outcome Take(std::string_view bytes, const base::XmlParseOptions& options, uint64_t installed,
             std::optional<base::XmlDocument>& accepted) {
    try {
        base::XmlDocument list = updater::ParseUpdateList(bytes, options);
        updater::CheckUpdateList(list, installed, TestPublicKey());
        accepted.emplace(std::move(list));
        return Outcome::Accepted;
    } catch (const updater::UpdateListRefused& refused) {
        constexpr std::string_view kPrefix = "update list refused: ";
        fuzz::Check(std::string_view(refused.what()).size() > kPrefix.size(),
                    "a refusal gives its reason");
        return Outcome::Refused;
    } catch (const updater::UpdateListError&) {
        return Outcome::ListError;
    }
}

// An accepted list holds five plain values in every entry, so the one list error left to the
// comparison is an empty value, which stops the upgrade as it always has.
void CompareAsTheUpdater(const fs::path& dir, const std::string& saved, size_t entries) {
    const fs::path newList = dir / "UpGrade_New.xml";
    std::ofstream(newList, std::ios::binary | std::ios::trunc) << saved;
    updater::TCheckUpGradeFile check;
    check.OldFileName = (dir / "UpGrade_Old.xml").string();
    check.NewFileName = newList.string();
    try {
        check.CheckFiles();
    } catch (const updater::UpdateListError& e) {
        fuzz::Check(std::string_view(e.what()) ==
                        "Could not convert variant of type (Null) into type (String)",
                    "an accepted list reads as a list, or fails only on an empty value", e.what());
        return;
    }
    fuzz::Check(check.NewNames.size() == entries && check.UpNames.size() == entries,
                "every entry of an accepted list is read, and new against no installed list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static const fuzz::ScratchDir scratch("fuzz_update_list");
    const bool sign = (data[0] & 1) != 0;
    const uint64_t installed = data[0] >> 1;
    const std::string_view given(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string list = sign ? Signed(given) : std::string(given);

    // The copier, on a file as it finds it: decoded by its declaration.
    std::optional<base::XmlDocument> fromFile;
    Take(list, {.refuseDoctype = true}, installed, fromFile);

    // The updater, on the text of the service's answer.
    std::optional<base::XmlDocument> answer;
    if (Take(list, {.forcedEncoding = "UTF-8", .refuseDoctype = true}, installed, answer) !=
        Outcome::Accepted) {
        return 0;
    }
    const std::string saved = answer->ToUtf8();
    size_t entries = 0;
    for (const xmlNode* entry = answer->Root()->children; entry != nullptr; entry = entry->next) {
        ++entries;
    }
    CompareAsTheUpdater(scratch.path(), saved, entries);

    std::optional<base::XmlDocument> copied;
    fuzz::Check(Take(saved, {.refuseDoctype = true}, installed, copied) == Outcome::Accepted,
                "the copier accepts the list the updater accepted and saved");
    return 0;
}
