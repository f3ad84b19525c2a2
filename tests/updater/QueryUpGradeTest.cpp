/*
 * Tests the updater's list handling in three layers: TCheckUpGradeFile comparing an installed list
 * with a new one, TUpGradeQuery asking a SOAP service for the list text, and TRemoteXMLFile
 * fetching, verifying and saving the list. Comparison cases write both lists into a fresh
 * directory through Check and read the selected entries back. Service cases run a local raw HTTP
 * server whose single canned answer Serve sets, with Config.ini pointing at it. Signed lists are
 * made with the sandbox's test key, and refusals are checked through the one line written to
 * standard error.
 */
#include "updater/unit_QueryUpGrade.h"

#include "base/Encoding.h"
#include "base/Sha256.h"
#include "base/Xml.h"
#include "updater/Query.h"
#include "updater/SignedList.h"
#include "updater/UpdateList.h"

#include "support/RawHttpServer.h"
#include "support/ScopedEnv.h"
#include "support/SoapAnswers.h"
#include "support/TempDir.h"
#include "support/TestKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using support::RawHttpServer;
using support::TempDir;
using updater::TCheckUpGradeFile;
using updater::TRemoteXMLFile;
using updater::TUpGradeQuery;

// The element names written by List and Entry are the usual ones, though other cases show that
// only the values' order is read.
std::string List(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpGrade>\n" + entries + "</UpGrade>\n";
}

// Gives an entry its five values in order: name, version, address, then the two values the tests
// call positions 3 and 4.
std::string Entry(const std::string& name, const std::string& version,
                  const std::string& url = "http://h/f", const std::string& pos3 = "p3",
                  const std::string& pos4 = "p4") {
    return "  <File><Name>" + name + "</Name><Version>" + version + "</Version><URL>" + url +
           "</URL><P3>" + pos3 + "</P3><P4>" + pos4 + "</P4></File>\n";
}

// An installed-list entry, which needs only a name and a version.
std::string OldEntry(const std::string& name, const std::string& version) {
    return "  <F><N>" + name + "</N><V>" + version + "</V></F>\n";
}

// One selected entry, as the four parallel Up vectors hold it at one index; the version is not
// among them.
struct Selected {
    std::string name, url, pos3, pos4;
    bool operator==(const Selected&) const = default;
};

// Runs one check over lists written to a fresh directory; std::nullopt leaves a file out.
class Check {
  public:
    // A missing list is simply not written, but both file names are always set, so CheckFiles
    // meets an absent file rather than an empty name.
    Check(const std::optional<std::string>& oldList, const std::optional<std::string>& newList) {
        if (oldList) {
            dir_.Write("UpGrade_Old.xml", *oldList);
        }
        if (newList) {
            dir_.Write("UpGrade_New.xml", *newList);
        }
        check.OldFileName = dir_.dir() + "UpGrade_Old.xml";
        check.NewFileName = dir_.dir() + "UpGrade_New.xml";
    }

    std::vector<Selected> Result() const {
        // The four Up vectors must keep one length, since they are zipped by index below.
        EXPECT_EQ(check.UpURLs.size(), check.UpNames.size());
        EXPECT_EQ(check.UpPos3Values.size(), check.UpNames.size());
        EXPECT_EQ(check.UpPos4Values.size(), check.UpNames.size());
        std::vector<Selected> selected;
        for (size_t k = 0; k < check.UpNames.size(); ++k) {
            selected.push_back(
                {check.UpNames[k], check.UpURLs[k], check.UpPos3Values[k], check.UpPos4Values[k]});
        }
        return selected;
    }

    TCheckUpGradeFile check;

  private:
    support::TempDir dir_;
};

struct ComparisonCase {
    const char* what;
    std::optional<std::string> oldList;
    std::optional<std::string> newList;
    std::vector<Selected> expected;
};

// A list declared GB2312 whose non-ASCII bytes are given raw, with one-letter element names and a
// CRLF after the declaration.
const char* const kGbkList =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<r><f><n>\xD6\xD0\xCE\xC4.exe</n><v>2</v>"
    "<u>http://h/\xD6\xD0</u><a>p3</a><b>p4</b></f></r>";

// Expected entries are the Up vectors zipped by index, so an empty vector means nothing selected.
// Versions compare as text: "1.0" against "1.00" and "2.0" against "1.9" both differ and are
// selected, "1" against "1" is not. Of installed duplicates, a at 1 and b at 2 are compared, so
// new a 2 is selected and new b 2 is not. Only position 3 loses its surrounding blanks, tabs and
// line breaks, so " \t\r\n x y \t" becomes "x y".
const ComparisonCase kComparisons[] = {
    {"no installed list: every entry, in list order",
     std::nullopt,
     List(Entry("b.exe", "1", "http://h/b") + Entry("a.exe", "1", "http://h/a")),
     {{"b.exe", "http://h/b", "p3", "p4"}, {"a.exe", "http://h/a", "p3", "p4"}}},
    {"installed list with no entries: every entry",
     "<r/>",
     List(Entry("a.exe", "1")),
     {{"a.exe", "http://h/f", "p3", "p4"}}},
    {"equal lists, whatever the element names and attributes",
     "<x><y id=\"1\"><n>a.exe</n><v>1.0</v></y><y><n>b.dll</n><v>2</v></y></x>",
     List(Entry("a.exe", "1.0") + Entry("b.dll", "2")),
     {}},
    {"names differing in letter case are different files",
     List(OldEntry("Qorvane", "1")),
     List(Entry("qorvane", "1")),
     {{"qorvane", "http://h/f", "p3", "p4"}}},
    {"versions compare as text, older ones included",
     List(OldEntry("a", "1.0") + OldEntry("b", "2.0") + OldEntry("c", "1")),
     List(Entry("a", "1.00") + Entry("b", "1.9") + Entry("c", "1")),
     {{"a", "http://h/f", "p3", "p4"}, {"b", "http://h/f", "p3", "p4"}}},
    {"only the first installed entry of a name is compared",
     List(OldEntry("a", "1") + OldEntry("a", "2") + OldEntry("b", "2") + OldEntry("b", "1")),
     List(Entry("a", "2") + Entry("b", "2")),
     {{"a", "http://h/f", "p3", "p4"}}},
    {"the same name twice in the new list is judged twice",
     List(OldEntry("a", "1")),
     List(Entry("a", "2", "u1") + Entry("a", "1", "u2") + Entry("c", "1", "u3") +
          Entry("c", "1", "u4")),
     {{"a", "u1", "p3", "p4"}, {"c", "u3", "p3", "p4"}, {"c", "u4", "p3", "p4"}}},
    {"only position 3 is trimmed",
     List(OldEntry("a", "1")),
     List(Entry(" a", "1 ", " u ", " \t\r\n x y \t", "  z  ")),
     {{" a", " u ", "x y", "  z  "}}},
    {"CDATA reads like text; a sixth value and later are ignored",
     List(OldEntry("a&amp;b", "1")),
     "<r><f><n><![CDATA[a&b]]></n><v><![CDATA[2]]></v><u>u</u><a>3</a><b>4</b>"
     "<sixth><nested/></sixth><!-- seventh --></f></r>",
     {{"a&b", "u", "3", "4"}}},
    {"lists are decoded by their declaration, GB2312 as GBK",
     List(OldEntry("中文.exe", "1")),
     kGbkList,
     {{"中文.exe", "http://h/中", "p3", "p4"}}},
    {"no new list", List(OldEntry("a", "1")), std::nullopt, {}},
    {"a new list without entries", std::nullopt, "<r>\n  \n</r>", {}},
};

TEST(TCheckUpGradeFile, SelectsNewAndChangedEntries) {
    for (const ComparisonCase& c : kComparisons) {
        SCOPED_TRACE(c.what);
        Check check(c.oldList, c.newList);
        // CheckFiles reports true exactly when at least one entry is selected.
        EXPECT_EQ(check.check.CheckFiles(), !c.expected.empty());
        EXPECT_EQ(check.Result(), c.expected);
    }
}

TEST(TCheckUpGradeFile, KeepsEveryEntryOfBothLists) {
    std::string newList =
        List(Entry("a", "1", "ua", " 3a ", " 4a ") + Entry("c", "2", "uc", "3c", "4c"));
    // Only the last entry, c, gets a sha256 attribute: a is unchanged at version 1 and c is not
    // installed, so c alone is selected and its digest alone reaches UpSha256Values, while a's is
    // kept as empty.
    newList.replace(newList.rfind("<File>"), 6, "<File sha256=\"5c\">");
    Check check(List(OldEntry("a", "1") + OldEntry("b", "1")), newList);
    EXPECT_TRUE(check.check.CheckFiles());
    const TCheckUpGradeFile& c = check.check;
    EXPECT_EQ(c.NewSha256Values, (std::vector<std::string>{"", "5c"}));
    EXPECT_EQ(c.UpSha256Values, (std::vector<std::string>{"5c"}));
    EXPECT_EQ(c.OldNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c.OldVersions, (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(c.NewNames, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(c.NewVersions, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(c.NewURLs, (std::vector<std::string>{"ua", "uc"}));
    EXPECT_EQ(c.NewPos3Values, (std::vector<std::string>{"3a", "3c"}));
    // Position 3 comes out trimmed and position 4 as written, as in the selection.
    EXPECT_EQ(c.NewPos4Values, (std::vector<std::string>{" 4a ", "4c"}));
}

TEST(TCheckUpGradeFile, ReadsNothingWithoutBothFileNames) {
    Check check(std::nullopt, List(Entry("a", "1")));
    // With the old file name cleared CheckFiles reads neither list, so even the new list that
    // exists leaves NewNames empty.
    check.check.OldFileName.clear();
    EXPECT_FALSE(check.check.CheckFiles());
    EXPECT_TRUE(check.check.NewNames.empty());
}

struct FaultCase {
    const char* what;
    std::optional<std::string> oldList;
    std::string newList;
    std::string error;
};

// Each message is fixed text; the number in a bounds message is the index of the first missing
// value, 4 for an entry lacking its fifth value, 1 for one lacking its version, and 0 for a
// comment read as an entry. An empty value or a blank installed version counts as null, not as an
// empty string.
const FaultCase kFaults[] = {
    {"a new entry with four values", std::nullopt, "<r><f><n>a</n><v>1</v><u>u</u><a>3</a></f></r>",
     "List index out of bounds (4)"},
    {"a comment below the document element", std::nullopt,
     List(Entry("a", "1") + "<!-- removed: b -->\n"), "List index out of bounds (0)"},
    {"an installed entry with one value", "<r><f><n>a</n></f></r>", List(Entry("a", "1")),
     "List index out of bounds (1)"},
    {"an empty value", std::nullopt, List(Entry("a", "1", "u", "")),
     "Could not convert variant of type (Null) into type (String)"},
    {"a blank installed version", List(OldEntry("a", "   ")), List(Entry("a", "1")),
     "Could not convert variant of type (Null) into type (String)"},
    {"a value with an element inside", std::nullopt, List(Entry("a", "1<b/>")),
     "Element does not contain a single text node"},
    {"a value with text and a comment", std::nullopt, List(Entry("a", "1", "u<!--x-->")),
     "Element does not contain a single text node"},
    {"bare text in place of a value element", std::nullopt,
     "<r><f>a.exe<v>1</v><u>u</u><a>3</a><b>4</b></f></r>",
     "Element does not contain a single text node"},
};

TEST(TCheckUpGradeFile, FailsOnEntriesItCannotRead) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.what);
        Check check(c.oldList, c.newList);
        try {
            check.check.CheckFiles();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        // A failed check leaves the Up vectors empty, keeping no partial selection.
        EXPECT_TRUE(check.Result().empty());
    }
}

// The reason is libxml2's own wording; what follows it is fixed.
void ExpectParseError(const std::optional<std::string>& oldList, const std::string& newList,
                      const std::string& tail) {
    Check check(oldList, newList);
    try {
        check.check.CheckFiles();
        ADD_FAILURE() << "no error";
    } catch (const updater::UpdateListError& e) {
        const std::string text = e.what();
        // The message is the reason, then "\r\nLine: n\r\n" and the start of that line; only the
        // part from the first line break is compared exactly, the reason only for "mismatch".
        const size_t reasonEnd = text.find("\r\n");
        ASSERT_NE(reasonEnd, std::string::npos) << text;
        EXPECT_NE(text.find("mismatch"), std::string::npos) << text;
        EXPECT_EQ(text.substr(reasonEnd), tail);
    }
    EXPECT_TRUE(check.Result().empty());
}

TEST(TCheckUpGradeFile, ReportsAnIllFormedListWithItsLine) {
    // 43 characters on line 3, two of them Chinese: the first 40 are shown.
    ExpectParseError(
        std::nullopt,
        "<?xml version=\"1.0\"?>\r\n<r>\r\n  <f><n>中文.exe</nn><v>1</v><u>http://h</u>"
        "</f>\r\n</r>",
        "\r\nLine: 3\r\n  <f><n>中文.exe</nn><v>1</v><u>http://h</");
    // A fault in the installed list is reported the same way, with its own line.
    ExpectParseError("<r>\n<f><n>a</n><v>1</f>\n</r>", List(Entry("a", "1")),
                     "\r\nLine: 2\r\n<f><n>a</n><v>1</f>");
}

// Wraps the operation's response element, in the service's namespace, in a SOAP envelope under the
// given XML declaration.
std::string Envelope(const std::string& responseContent,
                     const std::string& declaration = support::kUtf8Declaration) {
    return support::AnswerEnvelope("<GetUpGradeFileListResponse xmlns=\"QuillonUpGrade\">" +
                                       responseContent + "</GetUpGradeFileListResponse>",
                                   declaration);
}

// The list text with its empty signature="" filled in by the test key, signed over the
// characters as the updater reads an answer; every other byte stays as written.
std::string WithTestSignature(std::string list) {
    // Forcing UTF-8 lets a list declaring GB2312 parse as the characters this string already
    // holds.
    base::XmlDocument doc = updater::ParseUpdateList(list, {.forcedEncoding = "UTF-8"});
    updater::SignUpdateList(doc, support::TestListKey());
    const std::string placeholder = "signature=\"\"";
    // The text must hold signature="" as written; without it find gives npos and replace throws
    // std::out_of_range.
    list.replace(list.find(placeholder), placeholder.size(),
                 "signature=\"" + *updater::Attribute(doc.Root(), "signature") + "\"");
    return list;
}

// The one digest every signed entry states.
const std::string kSha256 = base::Sha256Hex("the file");

// The service's usual answer: the list document as the text of the result element.
std::string ListAnswer(const std::string& list) {
    // The list is XML-escaped, so it travels as the text of the result element rather than as
    // child elements.
    return RawHttpServer::Answer("200 OK",
                                 Envelope("<GetUpGradeFileListResult>" + base::XmlEscape(list) +
                                          "</GetUpGradeFileListResult>"),
                                 "Content-Type: text/xml; charset=utf-8\r\n");
}

// A list as the vendor serves it, on serial 10.
std::string SignedList(const std::string& serial = "10") {
    // The A and B values carry blanks and CDATA, and the second address an escaped ampersand, so
    // kListEntries shows them read back: blanks kept, CDATA unwrapped, &amp; decoded.
    return WithTestSignature(
        "<?xml version=\"1.0\"?>\n<UpGrade serial=\"" + serial +
        "\" signature=\"\">\n"
        "  <File sha256=\"" +
        kSha256 +
        "\"><Name>Qorvane</Name><Version>1.2</Version>"
        "<URL>http://h/Qorvane</URL><A> 3 </A><B> 4 </B></File>\n"
        "  <File sha256=\"" +
        kSha256 +
        "\"><Name>img/0.jpg</Name><Version>1</Version>"
        "<URL>http://h/0.jpg?a=1&amp;b=2</URL><A><![CDATA[<x>]]></A><B>b</B></File>\n"
        "</UpGrade>\n");
}
const std::string kList = SignedList();

// The entries the two readers give for kList with a count of 5: name, version, address and
// positions 3 and 4.
const std::vector<updater::UpdateListEntry> kListEntries = {
    {"Qorvane", "1.2", "http://h/Qorvane", " 3 ", " 4 "},
    {"img/0.jpg", "1", "http://h/0.jpg?a=1&b=2", "<x>", "b"},
};

// A program directory of its own, whose Config.ini names a local test server.
class UpdateListService : public testing::Test {
  protected:
    void Serve(std::string answer) {
        // Each Serve replaces the server, so a loop can serve a new answer per case; the server
        // gives every request the same text, and its new port goes into Config.ini.
        server_.emplace([answer = std::move(answer)](const std::string&) { return answer; });
        dir_.Write("Config.ini",
                   "[UpGrade]\r\nServer=127.0.0.1:" + std::to_string(server_->port()) + "\r\n");
    }

    std::string Target() const { return dir_.dir() + "UpGrade_New.xml"; }

    // The test servers are local; a proxy from the environment must not get in the way.
    support::ScopedEnv noProxy_{"no_proxy", "127.0.0.1"};
    TempDir dir_;
    std::optional<RawHttpServer> server_;
};

TEST_F(UpdateListService, AsksForTheListAndKeepsIt) {
    Serve(ListAnswer(kList));
    // Writing "earlier" first shows that the fetch replaces an existing list.
    dir_.Write("UpGrade_New.xml", "earlier");
    TRemoteXMLFile remote(dir_.dir());
    ASSERT_TRUE(remote.FetchToFile(Target(), support::TestListPublicKey()));

    ASSERT_EQ(server_->requests().size(), 1u);
    const std::string request = server_->requests()[0];
    // Splits the captured request at the blank line: the head through its last CRLF, the body
    // after it.
    const size_t headEnd = request.find("\r\n\r\n");
    const std::string head = request.substr(0, headEnd + 2);
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /Query.asmx HTTP/1.1");
    EXPECT_NE(head.find("\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(head.find("\r\nSOAPAction: \"QuillonUpGrade/GetUpGradeFileList\"\r\n"),
              std::string::npos);
    EXPECT_NE(head.find("\r\nContent-Type: text/xml\r\n"), std::string::npos) << head;
    const base::XmlDocument body = base::XmlDocument::Parse(request.substr(headEnd + 4));
    // The operation is the first child of the envelope's first child, and it has no content.
    const xmlNode* operation = body.Root()->children->children;
    EXPECT_EQ(base::NodeName(operation), "GetUpGradeFileList");
    EXPECT_STREQ(reinterpret_cast<const char*>(operation->ns->href), "QuillonUpGrade");
    EXPECT_EQ(operation->children, nullptr);

    const std::string saved = dir_.Read("UpGrade_New.xml");
    // The saved list starts with a UTF-8 declaration although the served one declared no encoding.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << saved;
    EXPECT_EQ(updater::ReadUpdateListFile(Target(), 5), kListEntries);
    // Reading the saved file and reading the served text give the same entries.
    EXPECT_EQ(updater::ReadUpdateListEntries(updater::ParseUpdateList(kList), 5), kListEntries);
    // The signature stays with the list, for the copier to check again.
    EXPECT_NO_THROW(updater::CheckUpdateList(updater::ParseUpdateListFile(Target()), 10,
                                             support::TestListPublicKey()));
}

TEST_F(UpdateListService, RefusesAListItCannotTrustSayingWhyAndTouchingNothing) {
    const std::string otherKey = support::NewKeyPair().publicPem;
    std::string dtd = kList;
    // The DOCTYPE case adds an internal entity ahead of the root element; the rest of the signed
    // text is unchanged.
    dtd.insert(dtd.find("<UpGrade"), "<!DOCTYPE UpGrade [<!ENTITY v \"1.2\">]>\n");
    std::string unsigned_ = kList;
    // Removes the text from the space before signature= through its closing quote, leaving
    // <UpGrade serial="10">.
    unsigned_.erase(unsigned_.find(" signature="),
                    unsigned_.find("\">\n") + 1 - unsigned_.find(" signature="));
    // 4294967305 and 4294967306 are 2^32 plus 9 and plus 10, so the serial comparison must hold
    // above 32 bits as well.
    const struct {
        const char* what;
        std::string list;
        std::string installedSerial;  // empty: no installed list
        std::string key;              // empty: the test key
        std::string reason;
    } cases[] = {
        {"no signature", unsigned_, "", "", "it is not signed"},
        {"another key", kList, "", otherKey, "does not verify with the trusted key"},
        {"a document type declaration", dtd, "", "", "document type declaration"},
        {"serial 9 against 10", SignedList("9"), "10", "", "lower than the installed 10"},
        {"serials above 2^32", SignedList("4294967305"), "4294967306", "",
         "lower than the installed 4294967306"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(ListAnswer(c.list));
        // Each case writes "earlier" and, where given, an installed list holding only a serial;
        // that list is removed at the end of the case so it cannot reach the next.
        dir_.Write("UpGrade_New.xml", "earlier");
        if (!c.installedSerial.empty()) {
            dir_.Write("UpGrade_Old.xml", "<UpGrade serial=\"" + c.installedSerial + "\"/>");
        }
        const auto key =
            c.key.empty() ? support::TestListPublicKey() : base::Ed25519PublicKey::FromPem(c.key);

        // A refusal must say why on exactly one line of standard error after the refusal prefix,
        // and leave the earlier file untouched.
        testing::internal::CaptureStderr();
        const bool fetched = TRemoteXMLFile(dir_.dir()).FetchToFile(Target(), key);
        const std::string said = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(fetched);
        EXPECT_EQ(dir_.Read("UpGrade_New.xml"), "earlier");
        EXPECT_TRUE(said.starts_with("Tessaly: update list refused: ")) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        std::filesystem::remove(dir_.path() / "UpGrade_Old.xml");
    }
    // The same list is taken against an installed list of its own serial.
    dir_.Write("UpGrade_Old.xml", "<UpGrade serial=\"10\"/>");
    Serve(ListAnswer(kList));
    // Equal serials are accepted: only a lower one is refused.
    EXPECT_TRUE(TRemoteXMLFile(dir_.dir()).FetchToFile(Target(), support::TestListPublicKey()));
}

TEST_F(UpdateListService, AnswersEveryFailureWithAnEmptyText) {
    const std::string listResult = "<GetUpGradeFileListResult>x</GetUpGradeFileListResult>";
    // QueryFileList returns the text of a single child whatever its name, or of a child named
    // result among several; a non-200 status, a SOAP fault or a body that is no SOAP envelope give
    // an empty text.
    const struct {
        const char* what;
        std::string answer;
        std::string text;
    } cases[] = {
        {"a single child of any name", RawHttpServer::Answer("200 OK", Envelope("<List>a</List>")),
         "a"},
        {"Result among two children",
         RawHttpServer::Answer("200 OK", Envelope("<first>a</first><result>b</result>")), "b"},
        {"two children, neither a result",
         RawHttpServer::Answer("200 OK", Envelope("<first>a</first><second>b</second>")), ""},
        {"status 404", RawHttpServer::Answer("404 Not Found", Envelope(listResult)), ""},
        {"a SOAP fault",
         RawHttpServer::Answer("500 Internal Server Error",
                               support::FaultEnvelope("soap:Server", "down")),
         ""},
        {"not a SOAP answer", RawHttpServer::Answer("200 OK", "<html>Bad gateway</html>"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.answer);
        EXPECT_EQ(TUpGradeQuery(dir_.dir()).QueryFileList(), c.text);
    }
}

TEST_F(UpdateListService, AnswersAnUnreachableOrUnnamedServerWithAnEmptyText) {
    // A server made and destroyed in this block leaves a port that nothing listens on any more.
    int closedPort;
    {
        RawHttpServer gone([](const std::string&) { return std::nullopt; });
        closedPort = gone.port();
    }
    // An empty Server value is the unnamed case; both give an empty text rather than an exception.
    for (const std::string& server : {"127.0.0.1:" + std::to_string(closedPort), std::string()}) {
        SCOPED_TRACE(server);
        dir_.Write("Config.ini", "[UpGrade]\nServer=" + server + "\n");
        EXPECT_EQ(TUpGradeQuery(dir_.dir()).QueryFileList(), "");
    }
}

TEST_F(UpdateListService, LeavesAnEarlierListAloneWhenTheAnswerIsEmpty) {
    for (const std::string& answer :
         {RawHttpServer::Answer("200 OK", Envelope("<GetUpGradeFileListResult/>")),
          RawHttpServer::Answer("503 Service Unavailable", "")}) {
        Serve(answer);
        dir_.Write("UpGrade_New.xml", "earlier");
        // An empty result and an empty 503 answer both end the fetch with false and keep the
        // earlier file.
        EXPECT_FALSE(TRemoteXMLFile(dir_.dir()).FetchToFile(Target()));
        EXPECT_EQ(dir_.Read("UpGrade_New.xml"), "earlier");
    }
}

TEST_F(UpdateListService, RaisesTheParseErrorOfAnIllFormedListAndWritesNothing) {
    const struct {
        std::string list;
        std::string tail;
    } cases[] = {
        {"<r>\n<f><n>a</n></f>\n<f>\n</r>", "\r\nLine: 4\r\n</r>"},
        {"<html><body>Bad gateway", "\r\nLine: 1\r\n<html><body>Bad gateway"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        Serve(ListAnswer(c.list));
        try {
            TRemoteXMLFile(dir_.dir()).FetchToFile(Target());
            ADD_FAILURE() << "no error";
        } catch (const updater::UpdateListError& e) {
            const std::string text = e.what();
            // The reason before the first line break must not be empty.
            EXPECT_GT(text.find("\r\n"), 0u);
            EXPECT_EQ(text.substr(text.find("\r\n")), c.tail);
        }
        EXPECT_FALSE(std::filesystem::exists(Target()));
    }
    // Only Config.ini is left in the directory, so no temporary file survives the failed fetch
    // either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1)
        << "only Config.ini";
}

TEST_F(UpdateListService, RaisesTheParseErrorOfAListOfBlanksOnly) {
    for (const std::string blanks : {" ", "\n\t  \n"}) {
        Serve(ListAnswer(blanks));
        dir_.Write("UpGrade_New.xml", "earlier");
        // QueryFileList hands back blanks-only text as it is; only the fetch, which parses it,
        // fails with a line number.
        EXPECT_EQ(TUpGradeQuery(dir_.dir()).QueryFileList(), blanks);
        try {
            TRemoteXMLFile(dir_.dir()).FetchToFile(Target());
            ADD_FAILURE() << "no error";
        } catch (const updater::UpdateListError& e) {
            EXPECT_NE(std::string(e.what()).find("\r\nLine: "), std::string::npos) << e.what();
        }
        EXPECT_EQ(dir_.Read("UpGrade_New.xml"), "earlier");
    }
}

TEST_F(UpdateListService, ReadsChineseNamesWhateverTheListDeclares) {
    // The root and entry elements have short names here, and the empty signature placeholder is
    // filled by WithTestSignature for each declaration.
    const std::string entries = "<r serial=\"1\" signature=\"\"><f sha256=\"" + kSha256 +
                                "\"><n>帮助/说明.html</n><v>1</v><u>http://h/说明</u><a>甲</a>"
                                "<b>乙</b></f></r>";
    const updater::UpdateListEntry expected = {"帮助/说明.html", "1", "http://h/说明", "甲", "乙"};
    const std::string gb2312 =
        WithTestSignature("<?xml version=\"1.0\" encoding=\"GB2312\"?>" + entries);
    // This envelope declares gb2312, unlike the other cases, whose envelopes keep the default
    // declaration.
    const std::string gbkEnvelope = Envelope(  // the same list, on the wire in GBK
        "<GetUpGradeFileListResult>" + base::Utf8ToGbkWithCharRefs(base::XmlEscape(gb2312)) +
            "</GetUpGradeFileListResult>",
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>");
    // Confirms the converted name is in the envelope as the expected raw bytes before the cases
    // run.
    ASSERT_NE(gbkEnvelope.find("\xB0\xEF\xD6\xFA/\xCB\xB5\xC3\xF7.html"), std::string::npos);
    const struct {
        const char* what;
        std::string answer;
    } cases[] = {
        {"declared UTF-8",
         ListAnswer(WithTestSignature("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + entries))},
        {"declared GB2312", ListAnswer(gb2312)},
        {"declaring nothing", ListAnswer(WithTestSignature(entries))},
        {"sent in GBK", RawHttpServer::Answer("200 OK", gbkEnvelope)},
    };
    // Every case verifies with the test key and reads back the same single entry, whatever the
    // list or the envelope declares.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.answer);
        ASSERT_TRUE(TRemoteXMLFile(dir_.dir()).FetchToFile(Target(), support::TestListPublicKey()));
        EXPECT_EQ(updater::ReadUpdateListFile(Target(), 5),
                  std::vector<updater::UpdateListEntry>{expected});
    }
}

TEST_F(UpdateListService, RaisesWhenTheFileCannotBeWritten) {
    Serve(ListAnswer(kList));
    // The missing subdirectory makes the write fail, which comes out as std::system_error rather
    // than a false return.
    const std::string target = dir_.dir() + "missing/UpGrade_New.xml";
    EXPECT_THROW(TRemoteXMLFile(dir_.dir()).FetchToFile(target, support::TestListPublicKey()),
                 std::system_error);
}

}  // namespace
