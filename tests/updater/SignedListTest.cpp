/*
 * Tests the signing and checking of update lists. Each test builds list XML from plain structs,
 * signs the parsed document with the test key through SignUpdateList, and hands it back to
 * CheckUpdateList with the matching public key. Any refusal comes back as an UpdateListRefused
 * message, which the tests match by a phrase. The cases fix the exact bytes that get signed, show
 * that other encodings of the same characters still verify, and show that any edit after signing
 * breaks the signature. They also cover the limits on structure, characters, path lengths, entry
 * count and serial. The last test reads the installed serial back from a file.
 */
#include "updater/SignedList.h"

#include "base/Base64.h"
#include "base/Encoding.h"
#include "base/Sha256.h"
#include "base/Xml.h"
#include "updater/UpdateList.h"

#include "support/TempDir.h"
#include "support/TestKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using updater::CheckUpdateList;
using updater::UpdateListRefused;

// One File element. The defaults make a well-formed entry, so a test sets only what it varies.
// pos3 is written as Size and pos4 as Note.
struct Entry {
    std::string name;
    std::string version = "1.0.1";
    std::string url = "https://updates.example/files/a";
    // The spaces stay in the signed value, which the trimmed case below relies on.
    std::string pos3 = " 59 ";
    std::string pos4 = "note";
    // The hash of "a" in hex, so the default already meets the rule of 64 lowercase hex digits.
    std::string sha256 = base::Sha256Hex("a");
};

// The serial is kept as text so that malformed serials can be written exactly as given. An empty
// signature leaves the attribute out.
struct List {
    std::vector<Entry> entries;
    std::string serial = "7";
    std::string signature{};
};

// The encoding only goes into the declaration, and the bytes stay UTF-8 unless the caller converts
// them. The signature is inserted unescaped because base64 characters need no XML escaping.
std::string ListXml(const List& list, const std::string& encoding = "utf-8") {
    std::string xml = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<UpGrade serial=\"" +
                      base::XmlEscape(list.serial) + "\"";
    // An unsigned list has no signature attribute at all, not an empty one.
    if (!list.signature.empty()) {
        xml += " signature=\"" + list.signature + "\"";
    }
    xml += ">\n";
    for (const Entry& e : list.entries) {
        xml += "  <File sha256=\"" + base::XmlEscape(e.sha256) + "\"><Name>" +
               base::XmlEscape(e.name) + "</Name><Version>" + base::XmlEscape(e.version) +
               "</Version><URL>" + base::XmlEscape(e.url) + "</URL><Size>" +
               base::XmlEscape(e.pos3) + "</Size><Note>" + base::XmlEscape(e.pos4) +
               "</Note></File>\n";
    }
    return xml + "</UpGrade>\n";
}

base::XmlDocument Parse(const std::string& bytes) {
    // Every document is parsed with a DOCTYPE refused, so the DOCTYPE test sees Parse itself
    // throw.
    return updater::ParseUpdateList(bytes, {.refuseDoctype = true});
}

// The list with the signature the test key makes over it.
List Signed(List list) {
    // Signs the parsed document, not the text, then copies back only the signature attribute.
    // ListXml of the result is then the same list plus its signature, and tests can still change
    // fields after signing.
    base::XmlDocument doc = Parse(ListXml(list));
    updater::SignUpdateList(doc, support::TestListKey());
    list.signature = *updater::Attribute(doc.Root(), "signature");
    return list;
}

// Returns an empty string when the list is accepted and the refusal text otherwise. With the
// default installed serial of 0, no valid serial counts as a replay.
std::string RefusalOf(const List& list, std::uint64_t installedSerial = 0) {
    try {
        CheckUpdateList(Parse(ListXml(list)), installedSerial, support::TestListPublicKey());
        return "";
    } catch (const UpdateListRefused& e) {
        return e.what();
    }
}

// The signed baseline: non-ASCII names and note, and a second entry in a subfolder with its own
// URL.
List TwoChineseEntries() {
    return {.entries = {{.name = "说明.txt", .pos4 = "更新说明"},
                        {.name = "资料/热门关键字.txt", .url = "https://updates.example/b"}}};
}

TEST(SignedList, TheMessageIsTheDocumentedBytes) {
    const List list{.entries = {{.name = "Qorvane",
                                 .version = "1.0.1",
                                 .url = "u",
                                 .pos3 = " 5 ",
                                 .pos4 = "",
                                 .sha256 = "ab"}},
                    .serial = "12"};
    // Traced: a header line, then "serial 12", then one line per entry of length-prefixed values.
    // "Qorvane" has 7 bytes, so it becomes "7:Qorvane"; "1.0.1" becomes "5:1.0.1", "u" becomes
    // "1:u", " 5 " keeps its spaces as "3: 5 ", the empty note becomes "0:" and "ab" becomes
    // "2:ab".
    EXPECT_EQ(updater::SignedListMessage(Parse(ListXml(list))),
              "Qorvane update list 1\nserial 12\n7:Qorvane5:1.0.11:u3: 5 0:2:ab\n");
}

TEST(SignedList, ASignedListIsAcceptedInAnyEncodingOfTheSameCharacters) {
    const List list = Signed(TwoChineseEntries());
    EXPECT_EQ(RefusalOf(list), "");
    // The next line asserts that the converted bytes differ from the UTF-8 ones. Passing the check
    // then shows the signature covers the decoded characters, not the raw bytes.
    const std::string gb2312 = base::Utf8ToGbkWithCharRefs(ListXml(list, "GB2312"));
    ASSERT_NE(gb2312, ListXml(list, "GB2312"));
    EXPECT_NO_THROW(CheckUpdateList(Parse(gb2312), 0, support::TestListPublicKey()));
    // Character references stand for the same characters too.
    List referenced = list;
    referenced.entries[0].pos4 = "更新说明";
    std::string xml = ListXml(referenced);
    // Replaces the first "更新", which is in the first entry's Note, with one hex and one decimal
    // character reference.
    xml.replace(xml.find("更新"), std::string("更新").size(), "&#x66F4;&#26032;");
    EXPECT_NO_THROW(CheckUpdateList(Parse(xml), 0, support::TestListPublicKey()));
}

// Each altered copy must fail on the signature itself, not on some other check.
TEST(SignedList, AnyChangeAfterSigningBreaksTheSignature) {
    const List list = Signed(TwoChineseEntries());
    std::vector<List> changed;
    for (size_t i = 0; i < list.entries.size(); ++i) {
        // A pointer to member walks all six fields of each entry: 2 entries × 6 fields = 12
        // copies.
        for (std::string Entry::*field : {&Entry::name, &Entry::version, &Entry::url, &Entry::pos3,
                                          &Entry::pos4, &Entry::sha256}) {
            List copy = list;
            std::string& value = copy.entries[i].*field;
            // The sha256 stays well-formed, so only the signature can tell.
            value = field == &Entry::sha256 ? base::Sha256Hex("b") : value + "x";
            changed.push_back(copy);
        }
    }
    List trimmed = list;  // the fourth value is signed untrimmed
    // " 59 " becomes "59", the same number once trimmed, and must still be refused.
    trimmed.entries[0].pos3 = "59";
    changed.push_back(trimmed);
    List serial = list;
    serial.serial = "8";
    changed.push_back(serial);
    List swapped = list;
    // The order of entries is covered by the signature.
    std::swap(swapped.entries[0], swapped.entries[1]);
    changed.push_back(swapped);
    List dropped = list;
    // So is their count.
    dropped.entries.pop_back();
    changed.push_back(dropped);

    for (const List& c : changed) {
        EXPECT_NE(RefusalOf(c).find("signature does not verify"), std::string::npos) << ListXml(c);
    }
}

// The correctly signed lists here fail only on the check named in their case. The two cases edited
// after signing expect a structural reason, not the broken signature.
TEST(SignedList, RefusesWhatItCannotTrustOrBound) {
    const List good = Signed(TwoChineseEntries());

    List unsigned_ = good;
    unsigned_.signature.clear();
    List otherKey = good;
    {
        base::XmlDocument doc = Parse(ListXml(good));
        // A fresh key pair gives a well-formed signature from a key the check does not trust.
        updater::SignUpdateList(doc,
                                base::Ed25519PrivateKey::FromPem(support::NewKeyPair().privatePem));
        otherKey.signature = *updater::Attribute(doc.Root(), "signature");
    }
    List notBase64 = good;
    // Dropping the first character leaves text that no longer decodes as base64.
    notBase64.signature = good.signature.substr(1);
    List fourValues = good;
    List controlInName = Signed({.entries = {{.name = "a\tb"}}});
    List deleteInName = Signed({.entries = {{.name = "a\x7f"}}});
    List longElement = Signed({.entries = {{.name = "dir\\" + std::string(256, 'n')}}});
    List upperSha =
        Signed({.entries = {{.name = "a", .sha256 = "AB" + base::Sha256Hex("a").substr(2)}}});

    const struct {
        const char* what;
        std::string xml;
        std::string reason;
    } cases[] = {
        {"no signature", ListXml(unsigned_), "not signed"},
        {"another key", ListXml(otherKey), "does not verify"},
        {"signature not base64", ListXml(notBase64), "not base64"},
        {"four values",
         [&] {
             std::string xml = ListXml(fourValues);
             // Cuts from "<Note>" through the 7 characters of "</Note>" in the first entry only,
             // leaving four values.
             xml.erase(xml.find("<Note>"), xml.find("</Note>") + 7 - xml.find("<Note>"));
             return xml;
         }(),
         "fewer than five values"},
        {"a comment among the entries",
         [&] {
             std::string xml = ListXml(good);
             // The comment is placed inside the root, just before the first File element.
             xml.insert(xml.find("<File"), "<!-- x -->");
             return xml;
         }(),
         "not an element"},
        {"a tab in a name", ListXml(controlInName), "control character"},
        {"DEL in a name", ListXml(deleteInName), "control character"},
        {"a path element of 256 bytes", ListXml(longElement), "longer than 255 bytes"},
        {"a sha256 in capitals", ListXml(upperSha), "64 lowercase hex digits"},
    };
    for (const auto& c : cases) {
        std::string reason;
        try {
            CheckUpdateList(Parse(c.xml), 0, support::TestListPublicKey());
        } catch (const UpdateListRefused& e) {
            reason = e.what();
        }
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
    // 255 bytes is the longest path element accepted.
    EXPECT_EQ(RefusalOf(Signed({.entries = {{.name = "dir/" + std::string(255, 'n')}}})), "");
}

TEST(SignedList, RefusesADocumentTypeDeclarationBeforeReadingIt) {
    // The entity is declared inside the DOCTYPE. Parse throws while parsing, before
    // CheckUpdateList could run.
    EXPECT_THROW(Parse("<?xml version=\"1.0\"?><!DOCTYPE UpGrade [<!ENTITY a \"b\">]>"
                       "<UpGrade serial=\"1\"/>"),
                 UpdateListRefused);
}

TEST(SignedList, RefusesMoreThanTenThousandEntries) {
    List list;
    // Exactly kMaxListEntries entries are accepted, and one more is refused.
    list.entries.assign(updater::kMaxListEntries, Entry{.name = "a"});
    EXPECT_EQ(RefusalOf(Signed(list)), "");
    list.entries.emplace_back(Entry{.name = "a"});
    EXPECT_NE(RefusalOf(Signed(list)).find("more than 10000 entries"), std::string::npos);
}

// A serial equal to the installed one is accepted. 9223372036854775807 is the largest accepted
// value, and one more is refused. Zero, leading zeros, a sign, spaces and empty text are all
// refused as "not a number".
TEST(SignedList, RefusesAReplayedOlderListAndMalformedSerials) {
    const struct {
        std::string serial;
        std::uint64_t installed;
        std::string reason;  // empty: accepted
    } cases[] = {
        {"10", 10, ""},
        {"11", 10, ""},
        {"9", 10, "lower than the installed 10"},
        {"4294967306", 10, ""},
        {"4294967305", 4294967306, "lower than the installed 4294967306"},
        {"9223372036854775807", 9223372036854775807u, ""},
        {"9223372036854775808", 0, "not a number"},
        {"0", 0, "not a number"},
        {"010", 0, "not a number"},
        {"+1", 0, "not a number"},
        {"1 ", 0, "not a number"},
        {"", 0, "not a number"},
    };
    for (const auto& c : cases) {
        List list = TwoChineseEntries();
        list.serial = c.serial;
        // Each case is signed with its own serial, so only the serial checks can refuse it.
        const std::string reason = RefusalOf(Signed(list), c.installed);
        if (c.reason.empty()) {
            EXPECT_EQ(reason, "") << c.serial;
        } else {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.serial << ": " << reason;
        }
    }
}

// A missing file, a zero, absent or non-numeric serial, and unparseable text all read as 0 rather
// than throwing.
TEST(SignedList, ReadsTheInstalledSerialOrZero) {
    support::TempDir dir;
    const auto serialOf = [&](const std::string& text) {
        dir.Write("UpGrade_Old.xml", text);
        // dir.dir() is joined directly with the file name, so it ends in a separator.
        return updater::InstalledListSerial(dir.dir() + "UpGrade_Old.xml");
    };
    EXPECT_EQ(updater::InstalledListSerial(dir.dir() + "none.xml"), 0u);
    EXPECT_EQ(serialOf("<UpGrade serial=\"0\"/>"), 0u);
    EXPECT_EQ(serialOf("<UpGrade serial=\"4294967306\"/>"), 4294967306u);
    EXPECT_EQ(serialOf("<UpGrade/>"), 0u);
    EXPECT_EQ(serialOf("<UpGrade serial=\"x\"/>"), 0u);
    EXPECT_EQ(serialOf("<UpGrade serial="), 0u);
}

}  // namespace
