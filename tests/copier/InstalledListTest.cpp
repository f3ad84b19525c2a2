/*
 * Checks how copier::InstalledListAfter merges installed-list text with a newly parsed update list
 * and the entries chosen for install. The test builds the new list from signed entries and
 * snapshots both lists' entries as serialized XML. It then compares the merged result entry by
 * entry with those snapshots, and checks its root attributes.
 */
#include "copier/InstalledList.h"

#include "updater/SignedList.h"
#include "updater/UpdateList.h"

#include "support/SignedUpdateList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

// Serializes one node without indentation into a libxml2 buffer; the text is copied into the
// returned string before the unique_ptr frees the buffer.
std::string NodeXml(const xmlNode* node) {
    const std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(),
                                                                      xmlBufferFree);
    xmlNodeDump(buffer.get(), node->doc, const_cast<xmlNode*>(node), 0, 0);
    return reinterpret_cast<const char*>(xmlBufferContent(buffer.get()));
}

std::vector<std::string> EntriesXml(const base::XmlDocument& list) {
    std::vector<std::string> entries;
    for (const xmlNode* entry = list.Root()->children; entry != nullptr; entry = entry->next) {
        entries.push_back(NodeXml(entry));
    }
    return entries;
}

// Pointers into the document's own tree, valid only while that document lives; the test passes
// them back to InstalledListAfter as the chosen entries.
std::vector<const xmlNode*> Entries(const base::XmlDocument& list) {
    std::vector<const xmlNode*> entries;
    for (const xmlNode* entry = list.Root()->children; entry != nullptr; entry = entry->next) {
        entries.push_back(entry);
    }
    return entries;
}

// Four entries: a kept page, two entries sharing one name, and a picture with extra children, so
// the merge can be seen keeping what it does not replace.
const std::string kInstalled = R"(<?xml version="1.0" encoding="UTF-8"?>
<UpGrade serial="4" origin="install">
  <File kept="yes"><Name>Help.html</Name><Version>1.0</Version></File>
  <File><Name>Qorvane</Name><Version>1.0.0</Version><URL/><Size/><Note/></File>
  <File><Name>Qorvane</Name><Version>0.9</Version></File>
  <File><Name>img/0.jpg</Name><Version>1.0</Version><URL>u</URL><Size> 5 </Size><Note>n</Note><More>x</More></File>
</UpGrade>
)";

TEST(InstalledList, TakesOverTheInstalledEntriesAndKeepsEveryOtherAsItWas) {
    const base::XmlDocument newList = updater::ParseUpdateList(support::SignedUpdateListXml(
        {{"Qorvane", "1.0.1", "program"}, {"img/0.jpg", "2", "picture"}, {"说明.txt", "1", "说明"}},
        "5"));
    const std::vector<const xmlNode*> offered = Entries(newList);
    // Snapshot taken before the extra child below is added, so a later match with offeredXml[2]
    // shows that the child was dropped.
    const std::vector<std::string> offeredXml = EntriesXml(newList);
    // A value past the fifth is not signed, so it is not carried into the installed list.
    xmlNewTextChild(const_cast<xmlNode*>(offered[2]), nullptr,
                    reinterpret_cast<const xmlChar*>("Unsigned"),
                    reinterpret_cast<const xmlChar*>("x"));
    const std::vector<std::string> installedXml = EntriesXml(updater::ParseUpdateList(kInstalled));

    const base::XmlDocument after = updater::ParseUpdateList(
        copier::InstalledListAfter(kInstalled, newList, {offered[0], offered[2]}));
    // The first entry of a name is the installed one; the second Qorvane and the picture, which
    // was not installed, stay as they were.
    EXPECT_THAT(EntriesXml(after), ElementsAre(installedXml[0], offeredXml[0], installedXml[2],
                                               installedXml[3], offeredXml[2]));
    // The serial comes from the new list (5, not the installed 4), while origin survives from the
    // installed text.
    EXPECT_EQ(updater::Attribute(after.Root(), "serial"), "5");
    EXPECT_EQ(updater::Attribute(after.Root(), "origin"), "install");

    // With no installed text, the result holds only the chosen entry and still takes the new
    // list's serial.
    const base::XmlDocument first =
        updater::ParseUpdateList(copier::InstalledListAfter("", newList, {offered[1]}));
    EXPECT_THAT(EntriesXml(first), ElementsAre(offeredXml[1]));
    EXPECT_EQ(updater::Attribute(first.Root(), "serial"), "5");
}

}  // namespace
