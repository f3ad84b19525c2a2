/*
 * Tests the sandbox's two SOAP services, the report service and the update-list query, along with
 * its file downloads. The sandbox writes reports to a log in a temporary directory and runs under
 * a fixed clock. Post sends one request on a fresh client and throws when no answer comes; Report
 * and List wrap it with each service's SOAPAction, and SoapReply::Find pulls an element's text out
 * of an answer. Tests that need signing replace the fixture's sandbox with one given a key and a
 * serial, then check the served lists with the updater's own checks.
 */
#include "base/Encoding.h"
#include "base/Sha256.h"
#include "base/Xml.h"
#include "sandbox/Sandbox.h"
#include "updater/SignedList.h"
#include "updater/UpdateList.h"

#include "support/GatewayRequests.h"
#include "support/ReadFile.h"
#include "support/SoapAnswers.h"
#include "support/TempDir.h"
#include "support/TestKeys.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <optional>

namespace {

using support::RequestEnvelope;

// A full report call with fixed price fields; the count can be swapped for a non-number to test
// refusal.
std::string AddSubCall(const std::string& key, const std::string& goodsCount = "350") {
    return "<AddSub xmlns=\"SearchAddIn\"><Key>" + key +
           "</Key><JS_ZDJ>1200</JS_ZDJ><JS_ZGJ>0</JS_ZGJ><GoodsCount>" + goodsCount +
           "</GoodsCount><PJJ>57.4300003051758</PJJ><Version>unknow!</Version></AddSub>";
}

const std::string kListCall = "<GetUpGradeFileList xmlns=\"QuillonUpGrade\"/>";

struct SoapReply {
    int status = 0;
    std::string contentType;
    std::string body;

    // Text of the first element of that local name anywhere in the answer, if any.
    std::optional<std::string> Find(const std::string& name) const {
        // Parse throws on a body that is not XML. The walk visits each sibling and its children
        // depth first in document order and stops at the first match. A matched element with no
        // value gives an empty string.
        const auto xml = base::XmlDocument::Parse(body);
        std::optional<std::string> found;
        const std::function<void(const xmlNode*)> walk = [&](const xmlNode* node) {
            for (; node != nullptr && !found; node = node->next) {
                if (node->type == XML_ELEMENT_NODE && base::NodeName(node) == name) {
                    found = base::ElementValue(node).value_or("");
                }
                walk(node->children);
            }
        };
        walk(xml.Root());
        return found;
    }
};

class SoapServicesTest : public ::testing::Test {
  protected:
    SoapServicesTest() {
        sandbox::Options options;
        options.reportLog = temp.path() / "reports.jsonl";
        options.filesDir = SANDBOX_FILES_DIR;
        // A fixed clock gives every log line the same time field.
        options.clock = support::FixedClock();
        box.emplace(options);
    }

    SoapReply Post(const std::string& path, const std::optional<std::string>& action,
                   const std::string& contentType, const std::string& body) {
        httplib::Client client("127.0.0.1", box->port());
        httplib::Headers headers;
        if (action) {
            headers.emplace("SOAPAction", *action);
        }
        // A missing action sends no SOAPAction header at all; the last argument becomes the
        // Content-Type.
        const auto result = client.Post(path.c_str(), headers, body, contentType.c_str());
        if (!result) {
            throw std::runtime_error("no answer: " + httplib::to_string(result.error()));
        }
        return {result->status, result->get_header_value("Content-Type"), result->body};
    }

    SoapReply Report(const std::string& body) {
        return Post("/searchadd.asmx", "\"SearchAddIn/AddSub\"", "text/xml; charset=\"utf-8\"",
                    body);
    }

    SoapReply List() {
        return Post("/Query.asmx", "\"QuillonUpGrade/GetUpGradeFileList\"", "text/xml",
                    RequestEnvelope(kListCall));
    }

    // The service makes its log with the first report it takes.
    std::string Log() const {
        // When the file does not exist, no report was accepted, and the log reads as empty.
        return std::filesystem::exists(temp.path() / "reports.jsonl") ? temp.Read("reports.jsonl")
                                                                      : std::string();
    }

    support::TempDir temp;
    std::optional<sandbox::Sandbox> box;
};

TEST_F(SoapServicesTest, LogsEachAcceptedReportAsOneJsonLine) {
    // The key carries escaped < and & and a quote. The log holds them unescaped from XML, with the
    // quote escaped for JSON.
    const auto reply = Report(RequestEnvelope(AddSubCall("手机+&lt;壳&amp;膜\"")));
    // The second report uses an unquoted SOAPAction and plain text/xml, and is still accepted.
    const auto second =
        Post("/searchadd.asmx", "SearchAddIn/AddSub", "text/xml",
             RequestEnvelope("<AddSub xmlns=\"SearchAddIn\"><PJJ>NaN</PJJ></AddSub>"));

    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.contentType, "text/xml; charset=utf-8");
    EXPECT_TRUE(reply.Find("AddSubResponse").has_value()) << reply.body;
    EXPECT_EQ(second.status, 200) << second.body;
    // Text fields that are absent are logged as null and absent numbers as 0, while a PJJ of NaN
    // is logged as the string "NaN".
    EXPECT_EQ(Log(),
              "{\"time\":\"2009-03-03 08:05:09\",\"Key\":\"手机+<壳&膜\\\"\",\"JS_ZDJ\":1200,"
              "\"JS_ZGJ\":0,\"GoodsCount\":350,\"PJJ\":57.4300003051758,\"Version\":\"unknow!\"}\n"
              "{\"time\":\"2009-03-03 08:05:09\",\"Key\":null,\"JS_ZDJ\":0,\"JS_ZGJ\":0,"
              "\"GoodsCount\":0,\"PJJ\":\"NaN\",\"Version\":null}\n");
}

TEST_F(SoapServicesTest, RefusesWhatAnAspNetServiceRefuses) {
    struct Case {
        const char* what;
        std::optional<std::string> action;
        std::string contentType;
        std::string body;
        std::string faultcode;  // empty: the answer is no SOAP message at all
        std::string faultstring;
    };
    const std::string good = RequestEnvelope(AddSubCall("a"));
    const std::string xml = "text/xml; charset=\"utf-8\"";
    const std::string unreadable = "Server was unable to read request. ---> ";
    const std::vector<Case> cases = {
        {"wrong SOAPAction", "\"SearchAddIn/Add\"", xml, good, "soap:Client",
         "Server did not recognize the value of HTTP Header SOAPAction: SearchAddIn/Add."},
        {"no SOAPAction", std::nullopt, xml, good, "soap:Client",
         "Server did not recognize the value of HTTP Header SOAPAction: ."},
        {"the other service's SOAPAction", "\"QuillonUpGrade/GetUpGradeFileList\"", xml, good,
         "soap:Client",
         "Server did not recognize the value of HTTP Header SOAPAction: "
         "QuillonUpGrade/GetUpGradeFileList."},
        {"a form instead of XML", "\"SearchAddIn/AddSub\"", "application/x-www-form-urlencoded",
         "Key=a", "", "Request format is invalid"},
        {"a SOAP 1.2 envelope", "\"SearchAddIn/AddSub\"", xml,
         RequestEnvelope(AddSubCall("a"), "http://www.w3.org/2003/05/soap-envelope"),
         "soap:VersionMismatch", "Possible SOAP version mismatch"},
        {"not XML", "\"SearchAddIn/AddSub\"", xml, "Key=a", "soap:Client",
         unreadable + "There is an error in XML document"},
        {"operation outside its namespace", "\"SearchAddIn/AddSub\"", xml,
         RequestEnvelope("<AddSub><Key>a</Key></AddSub>"), "soap:Client",
         unreadable + "<AddSub xmlns=''> was not expected."},
        {"a count that is not a number", "\"SearchAddIn/AddSub\"", xml,
         RequestEnvelope(AddSubCall("a", "many")), "soap:Client",
         unreadable + "The value of GoodsCount is not a valid Int64: 'many'."},
        {"two bodies", "\"SearchAddIn/AddSub\"", xml,
         RequestEnvelope(AddSubCall("a") + "</SOAP-ENV:Body><SOAP-ENV:Body>"), "soap:Client",
         unreadable + "The envelope holds <Body>"},
    };
    for (const Case& c : cases) {
        const auto reply = Post("/searchadd.asmx", c.action, c.contentType, c.body);
        EXPECT_EQ(reply.status, 500) << c.what;
        // Find would throw on a body that may not be XML, so answers without a SOAP message are
        // searched as plain text.
        if (c.faultcode.empty()) {
            EXPECT_NE(reply.body.find(c.faultstring), std::string::npos) << c.what << reply.body;
            continue;
        }
        EXPECT_EQ(reply.Find("faultcode"), c.faultcode) << c.what << "\n" << reply.body;
        // Only the start of each fault string is compared, since the answer may add more after it.
        EXPECT_TRUE(reply.Find("faultstring").value_or("").starts_with(c.faultstring))
            << c.what << "\n"
            << reply.body;
    }
    // None of the requests was accepted, so the log must be absent or empty.
    EXPECT_EQ(Log(), "") << "a refused report was logged";
}

TEST_F(SoapServicesTest, ServesTheUpdateListAsCharacters) {
    const std::filesystem::path lists = SANDBOX_LISTS_DIR;
    // Replaces each {SANDBOX}, 9 characters long, with the sandbox's base URL, since the served
    // list carries that URL in its place.
    const auto withBase = [&](std::string text) {
        for (size_t at; (at = text.find("{SANDBOX}")) != std::string::npos;) {
            text.replace(at, 9, box->url(""));
        }
        return text;
    };
    const std::string chinese = withBase(support::ReadFile(lists / "chinese-utf8.xml"));
    // The GB2312 list holds the same characters and declares its own encoding.
    std::string declaredGb = chinese;
    // Only the first "utf-8" is replaced, and it must be the one in the XML declaration.
    declaredGb.replace(declaredGb.find("utf-8"), 5, "GB2312");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"normal.xml", withBase(support::ReadFile(lists / "normal.xml"))},
        {"chinese-utf8.xml", chinese},
        {"chinese-gb2312.xml", declaredGb},
        {"ill-formed.xml", withBase(support::ReadFile(lists / "ill-formed.xml"))},
    };
    for (const auto& [file, text] : cases) {
        box->SetUpdateList(lists / file);
        const auto reply = List();
        EXPECT_EQ(reply.status, 200) << file << reply.body;
        // The result element holds the list as text. So the GB2312 list comes back as the same
        // characters under its own declaration, and the ill-formed list comes back unchanged.
        EXPECT_EQ(reply.Find("GetUpGradeFileListResult"), text) << file;
    }

    // An empty path serves an empty result; a missing file gives a server fault with status 500.
    box->SetUpdateList({});
    EXPECT_EQ(List().Find("GetUpGradeFileListResult"), "");
    box->SetUpdateList(temp.path() / "missing.xml");
    const auto missing = List();
    EXPECT_EQ(missing.status, 500);
    EXPECT_EQ(missing.Find("faultcode"), "soap:Server");
}

TEST_F(SoapServicesTest, SignsTheListsItServesWithTheDigestsOfItsFiles) {
    const std::filesystem::path files = SANDBOX_FILES_DIR;
    sandbox::Options options;
    options.filesDir = files;
    options.signKey = support::TestListKeyFile();
    options.listSerial = 7;
    // Replaces the fixture's unsigned sandbox with one that signs with serial 7.
    box.emplace(options);
    const std::string stated = base::Sha256Hex("stated");
    temp.Write("own.xml",
               "<UpGrade><File sha256=\"" + stated +
                   "\"><N>a</N><V>1</V><U>{SANDBOX}/files/Notes.txt</U><S>1</S><T>t</T></File>"
                   "<File><N>b</N><V>1</V><U>http://elsewhere/Notes.txt</U><S>1</S><T>t</T></File>"
                   "<File><N>c</N><V>1</V><U>{SANDBOX}/files/none.txt</U><S>1</S><T>t</T></File>"
                   "<File><N>d</N><V>1</V><U>{SANDBOX}/files/../lists/normal.xml</U><S>1</S>"
                   "<T>t</T></File></UpGrade>");
    // 64 zeros, the length of a SHA-256 digest in hex.
    const std::string none(64, '0');
    const struct {
        std::filesystem::path list;
        std::vector<std::string> sha256;
    } cases[] = {
        {SANDBOX_LISTS_DIR "/normal.xml",
         {base::Sha256Hex(support::ReadFile(files / "Help.html")),
          base::Sha256Hex(support::ReadFile(files / "Notes.txt"))}},
        // Signed as the characters the client reads, not the GBK bytes of the file.
        {SANDBOX_LISTS_DIR "/chinese-gb2312.xml",
         {base::Sha256Hex(support::ReadFile(files / "说明.txt")),
          base::Sha256Hex(support::ReadFile(files / "资料" / "热门关键字.txt"))}},
        // A digest the list states is kept; one for no file of its own is one no file has.
        {temp.path() / "own.xml", {stated, none, none, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        box->SetUpdateList(c.list);
        const std::string text = List().Find("GetUpGradeFileListResult").value_or("");
        const base::XmlDocument list = updater::ParseUpdateList(text, {.forcedEncoding = "UTF-8"});
        EXPECT_NO_THROW(updater::CheckUpdateList(list, 7, support::TestListPublicKey())) << text;
        EXPECT_EQ(updater::Attribute(list.Root(), "serial"), "7");
        std::vector<std::string> sha256;
        // Collects one digest per child of the root, in order, with an empty string where an entry
        // has no sha256.
        for (const xmlNode* entry = list.Root()->children; entry; entry = entry->next) {
            sha256.push_back(updater::Attribute(entry, "sha256").value_or(""));
        }
        EXPECT_EQ(sha256, c.sha256);
    }

    // 4294967306 is 2^32 + 10, a serial beyond 32 bits, and it must still be signed and pass the
    // check.
    box->SetListSerial(4294967306);
    const std::string later = List().Find("GetUpGradeFileListResult").value_or("");
    EXPECT_NO_THROW(
        updater::CheckUpdateList(updater::ParseUpdateList(later, {.forcedEncoding = "UTF-8"}),
                                 4294967306, support::TestListPublicKey()));

    // What cannot be signed is served as written.
    temp.Write("four-values.xml", "<r><f><n>a</n><v>1</v><u>u</u><s>1</s></f></r>");
    // The ill-formed list and one whose entry has only four values are served unsigned, with just
    // {SANDBOX} replaced.
    for (const std::filesystem::path& list :
         {std::filesystem::path(SANDBOX_LISTS_DIR) / "ill-formed.xml",
          temp.path() / "four-values.xml"}) {
        box->SetUpdateList(list);
        std::string written = support::ReadFile(list);
        for (size_t at; (at = written.find("{SANDBOX}")) != std::string::npos;) {
            written.replace(at, 9, box->url(""));
        }
        EXPECT_EQ(List().Find("GetUpGradeFileListResult"), written) << list;
    }
}

TEST_F(SoapServicesTest, DownloadsTheFilesTheListsName) {
    const std::filesystem::path files = SANDBOX_FILES_DIR;
    httplib::Client client("127.0.0.1", box->port());
    const std::vector<std::pair<const char*, std::filesystem::path>> cases = {
        {"/files/Help.html", files / "Help.html"},
        {"/files/%E8%B5%84%E6%96%99/%E7%83%AD%E9%97%A8%E5%85%B3%E9%94%AE%E5%AD%97.txt",
         files / "资料" / "热门关键字.txt"},
    };
    for (const auto& [path, file] : cases) {
        // The percent-encoded path must reach the file paired with it in a subdirectory, byte for
        // byte.
        const auto result = client.Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 200) << path;
        EXPECT_EQ(result->body, support::ReadFile(file)) << path;
    }
    // A path that climbs out of the files directory with .. must not be served.
    const auto outside = client.Get("/files/../lists/normal.xml");
    ASSERT_TRUE(outside);
    EXPECT_NE(outside->status, 200);
}

}  // namespace
