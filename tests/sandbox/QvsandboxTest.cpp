/*
 * Runs the qvsandbox program as a child process and checks its command line from outside. The
 * program announces its port on its first output line and serves with the switches it was given.
 * When sent SIGTERM it prints its counts. It signs update lists with a given key and serial, and
 * it exits with 2 on a usage fault and 1 on a key it cannot use. Each serving test reads the
 * announced port before making any request.
 */
#include "base/Xml.h"
#include "updater/SignedList.h"
#include "updater/UpdateList.h"

#include "support/ChildProcess.h"
#include "support/SoapAnswers.h"
#include "support/TestKeys.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// qvsandbox with its arguments, as a child whose output the test reads.
support::ChildProcess Program(std::vector<std::string> args) {
    // The program path is put first, as argv[0].
    args.insert(args.begin(), QVSANDBOX_PATH);
    return support::ChildProcess(args);
}

TEST(QvsandboxTest, ServesWithItsSwitchesUntilTerminatedThenReportsTheCounts) {
    // Port 0 lets the system pick a free port, which the test then learns from the first output
    // line.
    auto program = Program({"--port", "0", "--seed", "3", "--rest-status", "404"});
    std::smatch match;
    const std::string first = program.ReadLine();
    ASSERT_TRUE(std::regex_match(first, match, std::regex(R"(listening on 127\.0\.0\.1:(\d+))")))
        << first;

    httplib::Client client("127.0.0.1", std::stoi(match[1].str()));
    const auto rest = client.Post("/sip/rest", "", "application/x-www-form-urlencoded");
    const auto report = client.Post("/searchadd.asmx", "", "text/xml");
    ASSERT_TRUE(rest && report);
    EXPECT_EQ(rest->status, 404);
    // Both posts have empty bodies. The 404 switch reaches only the gateway, while the report
    // service gives its own 500.
    EXPECT_EQ(report->status, 500) << "the switch was meant for the gateway only";

    // After SIGTERM the final line reports one request and one connection each for the gateway and
    // the report service.
    program.Kill(SIGTERM);
    EXPECT_EQ(program.ReadLine(),
              "served 2 requests (rest 1, searchadd 1, query 0, files 0, pic 0) over 2 "
              "connections (rest 1, searchadd 1, query 0, files 0, pic 0)");
    EXPECT_EQ(program.Wait(), 0);
}

TEST(QvsandboxTest, SignsItsListsWithTheKeyAndSerialGiven) {
    auto program =
        Program({"--port", "0", "--sign-key", support::TestListKeyFile(), "--list-serial", "3",
                 "--update-list", SANDBOX_LISTS_DIR "/normal.xml", "--files", SANDBOX_FILES_DIR});
    std::smatch match;
    const std::string first = program.ReadLine();
    ASSERT_TRUE(std::regex_match(first, match, std::regex(R"(listening on 127\.0\.0\.1:(\d+))")))
        << first;

    httplib::Client client("127.0.0.1", std::stoi(match[1].str()));
    const httplib::Headers headers = {{"SOAPAction", "\"QuillonUpGrade/GetUpGradeFileList\""}};
    const auto answer = client.Post(
        "/Query.asmx", headers,
        support::RequestEnvelope("<GetUpGradeFileList xmlns=\"QuillonUpGrade\"/>"), "text/xml");
    ASSERT_TRUE(answer);
    const base::XmlDocument envelope = base::XmlDocument::Parse(answer->body);
    // The path is Envelope, Body, response element and result element, each taken as a first
    // child. The result holds the list as text.
    const xmlNode* result = envelope.Root()->children->children->children;
    const base::XmlDocument list = updater::ParseUpdateList(base::ElementValue(result).value_or(""),
                                                            {.forcedEncoding = "UTF-8"});
    // The served list must check against serial 3 and the test public key, and must carry that
    // serial.
    EXPECT_NO_THROW(updater::CheckUpdateList(list, 3, support::TestListPublicKey()));
    EXPECT_EQ(updater::Attribute(list.Root(), "serial"), "3");
}

TEST(QvsandboxTest, RefusesAWrongCommandLine) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--latency", "soon"},
                                                                  {"--rest-colour"},
                                                                  {"--port", "70000"},
                                                                  {"--list-serial", "0"},
                                                                  {"stray"}}) {
        auto program = Program(args);
        // Every one of these argument lists is a usage fault with exit code 2; the first argument
        // labels any failure.
        EXPECT_EQ(program.Wait(), 2) << args[0];
    }
    // A key it cannot sign with is no usage fault, like a port it cannot have.
    auto program = Program({"--sign-key", SANDBOX_LISTS_DIR "/normal.xml"});
    EXPECT_EQ(program.Wait(), 1);
}

}  // namespace
