/*
 * Builds the bytes of the new installed list. It parses the old list, or a bare root element when
 * there was none, replaces or appends trimmed copies of the installed entries, and sets the new
 * serial. The copies are made into the old list's document, so the result serializes as one tree.
 */
#include "copier/InstalledList.h"

#include "updater/SignedList.h"
#include "updater/UpdateList.h"

#include <new>
#include <optional>

namespace copier {
namespace {

// The values an entry is read by; later ones are neither signed nor used.
constexpr size_t kEntryValues = 5;

constexpr char kEmptyList[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpGrade/>\n";

// An entry's name is its first child's value; an entry with no children has no name and never
// matches one.
std::optional<std::string> EntryName(const xmlNode* entry) {
    return entry->children != nullptr ? base::ElementValue(entry->children) : std::nullopt;
}

xmlNode* FirstEntryNamed(const xmlNode* root, const std::string& name) {
    for (xmlNode* entry = root->children; entry != nullptr; entry = entry->next) {
        if (EntryName(entry) == name) {
            return entry;
        }
    }
    return nullptr;
}

// The entry with its attributes and its first five values, owned by doc.
xmlNode* CopyEntry(const xmlNode* entry, xmlDoc* doc) {
    // Copy mode 2 copies the element with its attributes but not its children. The children are
    // then added one by one, at most five, so any further values are dropped.
    xmlNode* copy = xmlDocCopyNode(const_cast<xmlNode*>(entry), doc, 2);
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    const xmlNode* value = entry->children;
    for (size_t i = 0; i < kEntryValues && value != nullptr; ++i, value = value->next) {
        xmlNode* valueCopy = xmlDocCopyNode(const_cast<xmlNode*>(value), doc, 1);
        if (valueCopy == nullptr) {
            // The partial copy is freed because it is not attached to any tree yet.
            xmlFreeNode(copy);
            throw std::bad_alloc();
        }
        xmlAddChild(copy, valueCopy);
    }
    return copy;
}

}  // namespace

std::string InstalledListAfter(const std::string& installedBytes, const base::XmlDocument& newList,
                               const std::vector<const xmlNode*>& installed) {
    const base::XmlDocument list = updater::ParseUpdateList(
        installedBytes.empty() ? kEmptyList : installedBytes, {.refuseDoctype = true});
    xmlNode* root = list.Root();
    for (const xmlNode* entry : installed) {
        xmlNode* copy = CopyEntry(entry, list.Get());
        // Only the first entry with the name is replaced; with two old "a" entries, the second
        // stays as it was. The old node is freed because xmlReplaceNode only unlinks it.
        if (xmlNode* old = FirstEntryNamed(root, EntryName(entry).value_or(""))) {
            xmlReplaceNode(old, copy);
            xmlFreeNode(old);
        } else {
            xmlAddChild(root, copy);
        }
    }
    updater::SetAttribute(root, "serial",
                          updater::Attribute(newList.Root(), "serial").value_or(""));
    return list.ToUtf8();
}

}  // namespace copier
