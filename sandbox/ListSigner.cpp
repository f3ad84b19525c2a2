/*
 * Fills in file digests, a serial and a signature on an update list before the sandbox serves it.
 * Sign parses the text and gives each entry lacking a sha256 the digest that FileSha256 computes
 * from the URL in the entry's third child node. It then stamps the serial on the document element
 * and signs the list. Any std::runtime_error on the way returns the text unchanged. FileSha256
 * maps a URL under filesUrl_ onto a path below filesDir_ and gives the 64-zero digest whenever
 * that mapping or the read fails.
 */
#include "sandbox/ListSigner.h"

#include "base/Sha256.h"
#include "base/Xml.h"
#include "updater/SignedList.h"
#include "updater/UpdateList.h"

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace sandbox {
namespace {

constexpr size_t kUrlPosition = 2;

// The text of an entry's value at position, if it has a readable one.
std::optional<std::string> Value(const xmlNode* entry, size_t position) {
    const xmlNode* node = entry->children;
    // Every child node counts toward position, text nodes included, and the node reached must
    // itself be an element.
    for (size_t i = 0; i < position && node != nullptr; ++i) {
        node = node->next;
    }
    if (node == nullptr || node->type != XML_ELEMENT_NODE) {
        return std::nullopt;
    }
    try {
        // An element with no content gives "". One that holds child elements throws XmlValueError
        // and gives nothing.
        return base::ElementValue(node).value_or("");
    } catch (const base::XmlValueError&) {
        return std::nullopt;
    }
}

bool ClimbsOut(const std::filesystem::path& path) {
    for (const std::filesystem::path& element : path) {
        if (element == "..") {
            return true;
        }
    }
    // An absolute path would replace filesDir_ when joined with /, so it is refused just as a ".."
    // step is.
    return path.is_absolute();
}

}  // namespace

ListSigner::ListSigner(const std::filesystem::path& keyFile, std::filesystem::path filesDir,
                       const std::string& baseUrl)
    : key_(base::Ed25519PrivateKey::FromPemFile(keyFile.string())),
      filesDir_(std::move(filesDir)),
      filesUrl_(baseUrl + "/files/") {}

std::string ListSigner::Sign(const std::string& text, std::uint64_t serial) const {
    try {
        base::XmlDocument list =
            updater::ParseUpdateList(text, {.forcedEncoding = "UTF-8", .refuseDoctype = true});
        for (xmlNode* entry = list.Root()->children; entry != nullptr; entry = entry->next) {
            if (entry->type == XML_ELEMENT_NODE && !updater::Attribute(entry, "sha256")) {
                const std::optional<std::string> url = Value(entry, kUrlPosition);
                // A missing or unreadable URL becomes "", which never starts with filesUrl_, so
                // the entry gets the zero digest.
                updater::SetAttribute(entry, "sha256", FileSha256(url.value_or("")));
            }
        }
        // The serial and every digest go in before signing, so the signature covers them.
        updater::SetAttribute(list.Root(), "serial", std::to_string(serial));
        updater::SignUpdateList(list, key_);
        return list.ToUtf8();
    } catch (const std::runtime_error&) {
        // Not a list, or not one that can be signed: the client is to meet it as it is.
        return text;
    }
}

std::string ListSigner::FileSha256(const std::string& url) const {
    const std::string none(64, '0');
    if (filesDir_.empty() || !url.starts_with(filesUrl_)) {
        return none;
    }
    std::string path = url.substr(filesUrl_.size());
    // Query and fragment are cut before decoding, so an escaped "?" stays part of the name:
    // "a%3Fb?x=1" becomes "a%3Fb", then "a?b".
    path = path.substr(0, path.find_first_of("?#"));
    // Decoding before ClimbsOut means an escaped "..", written as %2E%2E, is still caught.
    const std::filesystem::path relative = httplib::detail::decode_url(path, false);
    if (relative.empty() || ClimbsOut(relative)) {
        return none;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(filesDir_ / relative, ec)) {
        return none;
    }
    std::ifstream in(filesDir_ / relative, std::ios::binary);
    base::Sha256 digest;
    char buffer[65536];
    // The condition also admits the final short read: read fails on it, but gcount still holds its
    // length.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        digest.Update(std::string_view(buffer, static_cast<size_t>(in.gcount())));
    }
    return in.bad() ? none : digest.HexDigest();
}

}  // namespace sandbox
