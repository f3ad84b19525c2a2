#pragma once

#include "base/Ed25519.h"
#include "base/Xml.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// The most entries a list may have; a longer one is refused unread.
inline constexpr size_t kMaxListEntries = 10000;
// The longest element of a listed name, in bytes, as file systems take them.
inline constexpr size_t kMaxNameElementBytes = 255;

// The serial of a list, written as decimal digits without leading zeros, 1 to 2^63 - 1;
// std::nullopt for any other text.
std::optional<std::uint64_t> ParseListSerial(std::string_view text);

// The serial of the installed list at path: its document element's `serial`; 0 when the file is
// missing or unreadable or carries none (the first installed list carries "0"). Never throws.
std::uint64_t InstalledListSerial(const std::string& path);

// The bytes a list's signature covers: "Qorvane update list 1\n", "serial " + the serial as
// written + "\n", and for every entry, in document order, its name, version, URL, fourth and
// fifth value (the fourth untrimmed) and `sha256` attribute, each as its UTF-8 byte length in
// decimal, ":" and its UTF-8 bytes, the entry ended by "\n". A value is the text the parsed
// document holds, so the same characters give the same bytes whatever the list's encoding.
// Throws UpdateListRefused for a list that cannot be signed: no `serial`, an entry that is not an
// element, has fewer than five values, a value that is not an element around one text, or no
// `sha256`.
std::string SignedListMessage(const base::XmlDocument& list);

// Accepts a parsed list as safe to act on, or throws UpdateListRefused saying why: more than
// kMaxListEntries entries, a `serial` that is malformed or lower than installedSerial (a
// replayed old list), a `signature` missing, malformed or not made by key over
// SignedListMessage, a `sha256` that is not 64 lowercase hex digits, a name with a control
// character (0-31, 127) or a path element longer than kMaxNameElementBytes.
void CheckUpdateList(const base::XmlDocument& list, std::uint64_t installedSerial,
                     const base::Ed25519PublicKey& key);

// Signs the list as it stands (its `serial` and every entry's `sha256` set by the caller) by
// setting `signature` on its document element. Throws UpdateListRefused when it cannot be
// signed (see SignedListMessage).
void SignUpdateList(base::XmlDocument& list, const base::Ed25519PrivateKey& key);

// Sets an attribute of an element, replacing one of that name.
void SetAttribute(xmlNode* element, const char* name, const std::string& value);

// The value of an attribute of an element, std::nullopt when it has none.
std::optional<std::string> Attribute(const xmlNode* element, const char* name);

}  // namespace updater
