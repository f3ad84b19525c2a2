/*
 * Builds the bytes an update list's Ed25519 signature covers, and sets or checks that signature.
 * SignedListMessage walks the document element's children, turning each entry's first five child
 * elements and its sha256 attribute into length-prefixed fields after a fixed header and the
 * serial. SignUpdateList signs those bytes, and CheckUpdateList verifies them. CheckUpdateList
 * checks in a fixed order: entry count, then the serial against the installed one, then the
 * signature, then each entry's sha256 and name. Attribute and SetAttribute wrap the libxml2
 * property calls the rest relies on.
 */
#include "updater/SignedList.h"

#include "base/Base64.h"
#include "base/Numbers.h"
#include "base/Sha256.h"
#include "updater/UpdateList.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

namespace updater {
namespace {

constexpr char kMessageHeader[] = "Qorvane update list 1\n";
// Only the first five children of an entry are signed; later ones are neither read nor covered.
constexpr size_t kSignedValues = 5;

// Lets unique_ptr release strings that libxml2 allocated with xmlFree instead of delete.
struct XmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

// Counts child nodes of any type, not only elements.
size_t CountEntries(const xmlNode* root) {
    size_t count = 0;
    for (const xmlNode* entry = root->children; entry != nullptr; entry = entry->next) {
        ++count;
    }
    return count;
}

std::string SignedValue(const xmlNode* value) {
    if (value->type != XML_ELEMENT_NODE) {
        throw UpdateListRefused("an entry holds a value that is not an element");
    }
    try {
        // A missing value becomes the empty field, which is signed as "0:".
        return base::ElementValue(value).value_or("");
    } catch (const base::XmlValueError&) {
        throw UpdateListRefused("an entry holds a value that is not plain text");
    }
}

// The length prefix keeps field boundaries unambiguous: "ab" then "c" gives "2:ab1:c", while "a"
// then "bc" gives "1:a2:bc".
void AppendField(std::string& message, std::string_view field) {
    message += std::to_string(field.size());
    message += ':';
    message += field;
}

void AppendEntry(std::string& message, const xmlNode* entry, size_t index) {
    const std::string which = "entry " + std::to_string(index + 1);
    if (entry->type != XML_ELEMENT_NODE) {
        throw UpdateListRefused(which + " is not an element");
    }
    const xmlNode* value = entry->children;
    for (size_t position = 0; position < kSignedValues; ++position, value = value->next) {
        // Checked before use, because an entry with fewer children ends the chain early.
        if (value == nullptr) {
            throw UpdateListRefused(which + " has fewer than five values");
        }
        AppendField(message, SignedValue(value));
    }
    // The sha256 attribute becomes a sixth field after the five values.
    const std::optional<std::string> sha256 = Attribute(entry, "sha256");
    if (!sha256) {
        throw UpdateListRefused(which + " carries no sha256");
    }
    AppendField(message, *sha256);
    message += '\n';
}

void CheckName(const std::string& name, size_t index) {
    const std::string which = "the name of entry " + std::to_string(index + 1);
    const auto control = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127;
    };
    if (std::ranges::any_of(name, control)) {
        throw UpdateListRefused(which + " holds a control character");
    }
    size_t start = 0;
    // The "<=" makes the last element, and an empty name, get checked. For "a/b" (size 3), "a"
    // spans 0 to 1 and start becomes 2. Then "b" spans 2 to 3 and start becomes 4, which ends the
    // loop.
    while (start <= name.size()) {
        // The end is clamped to size(), so a name without separators is one element.
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (end - start > kMaxNameElementBytes) {
            throw UpdateListRefused(which + " has a path element longer than " +
                                    std::to_string(kMaxNameElementBytes) + " bytes");
        }
        start = end + 1;
    }
}

}  // namespace

std::optional<std::uint64_t> ParseListSerial(std::string_view text) {
    // Serials travel as uint64 but are held to the int64 range, 1 to 2^63 - 1.
    constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Rules out leading zeros, so each serial has one written form; this also rules out "0".
    if (text.starts_with('0')) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> serial = base::DecimalDigits(text);
    return serial && *serial <= kMax ? serial : std::nullopt;
}

std::uint64_t InstalledListSerial(const std::string& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open()) {
            return 0;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        // Any read or parse failure, a refused doctype included, lands in the catch and gives 0.
        // With 0, any valid serial passes the replay check.
        const base::XmlDocument list = ParseUpdateList(bytes, {.refuseDoctype = true});
        const std::optional<std::string> serial = Attribute(list.Root(), "serial");
        return serial ? ParseListSerial(*serial).value_or(0) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::string SignedListMessage(const base::XmlDocument& list) {
    const xmlNode* root = list.Root();
    const std::optional<std::string> serial = Attribute(root, "serial");
    if (!serial) {
        throw UpdateListRefused("it carries no serial");
    }
    std::string message = kMessageHeader;
    // The serial goes in as written, not as parsed, so the signature covers its exact text.
    message += "serial " + *serial + "\n";
    size_t index = 0;
    for (const xmlNode* entry = root->children; entry != nullptr; entry = entry->next) {
        AppendEntry(message, entry, index++);
    }
    return message;
}

void CheckUpdateList(const base::XmlDocument& list, std::uint64_t installedSerial,
                     const base::Ed25519PublicKey& key) {
    const xmlNode* root = list.Root();
    // Counted before anything else is read, so an overlong list is refused before it is walked.
    if (CountEntries(root) > kMaxListEntries) {
        throw UpdateListRefused("it has more than " + std::to_string(kMaxListEntries) + " entries");
    }
    const std::optional<std::string> serialText = Attribute(root, "serial");
    if (!serialText) {
        throw UpdateListRefused("it carries no serial");
    }
    const std::optional<std::uint64_t> serial = ParseListSerial(*serialText);
    if (!serial) {
        throw UpdateListRefused("its serial \"" + *serialText + "\" is not a number from 1 to " +
                                std::to_string(std::numeric_limits<std::int64_t>::max()));
    }
    // An equal serial passes, so the installed list itself may be fetched again.
    if (*serial < installedSerial) {
        throw UpdateListRefused("its serial " + *serialText + " is lower than the installed " +
                                std::to_string(installedSerial) + " (an old list replayed)");
    }
    const std::optional<std::string> signatureText = Attribute(root, "signature");
    if (!signatureText) {
        throw UpdateListRefused("it is not signed");
    }
    const std::optional<std::string> signature = base::DecodeBase64(*signatureText);
    if (!signature) {
        throw UpdateListRefused("its signature is not base64");
    }
    // SignedListMessage also throws for an entry that is not an element, has fewer than five
    // values or has no sha256. The loop below relies on that having been checked first.
    if (!key.Verify(SignedListMessage(list), *signature)) {
        throw UpdateListRefused("its signature does not verify with the trusted key");
    }
    size_t index = 0;
    for (const xmlNode* entry = root->children; entry != nullptr; entry = entry->next, ++index) {
        if (!base::IsSha256Hex(Attribute(entry, "sha256").value_or(""))) {
            throw UpdateListRefused("the sha256 of entry " + std::to_string(index + 1) +
                                    " is not 64 lowercase hex digits");
        }
        // The first value is the name; its child exists because the message was built above.
        CheckName(SignedValue(entry->children), index);
    }
}

void SignUpdateList(base::XmlDocument& list, const base::Ed25519PrivateKey& key) {
    const std::string signature = key.Sign(SignedListMessage(list));
    SetAttribute(list.Root(), "signature", base::EncodeBase64(signature));
}

void SetAttribute(xmlNode* element, const char* name, const std::string& value) {
    if (xmlSetProp(element, reinterpret_cast<const xmlChar*>(name),
                   reinterpret_cast<const xmlChar*>(value.c_str())) == nullptr) {
        throw std::bad_alloc();
    }
}

std::optional<std::string> Attribute(const xmlNode* element, const char* name) {
    const std::unique_ptr<xmlChar, XmlCharFree> value(
        xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(name)));
    if (!value) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(value.get()));
}

}  // namespace updater
