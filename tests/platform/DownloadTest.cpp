/*
 * Tests platform::DownloadToFile against local servers: RawHttpServer for plain-HTTP answers
 * written byte by byte, and an httplib SSL server with a self-signed certificate for HTTPS. Each
 * case puts an old file in place, downloads over it, and checks three things: the target is
 * replaced only on success, the error names the URL and a reason, and Files shows no temporary
 * file left behind. DownloadLimits carries per-call size, digest, CA file and stall settings.
 * Further tests cover how leftover temporary files are recognized and removed, file modes, and a
 * missing target directory.
 */
#include "platform/Download.h"

#include "base/Sha256.h"

#include "support/RawHttpServer.h"
#include "support/TempDir.h"
#include "support/TestServers.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using support::RawHttpServer;

// Everything in the directory, so that a temporary file left behind is seen.
std::set<std::string> Files(const support::TempDir& dir) {
    // Top level only, not recursive.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The target of the request line. For example, "GET /file HTTP/1.1" gives "/file".
std::string Path(const std::string& request) {
    const auto start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

const std::string kBody(100000, 'n');

// An answer that announces all of kBody, sends half of it and closes the connection.
std::optional<std::string> CutOff(const std::string& status) {
    // Announces 100000 bytes but sends only 50000 before closing.
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(kBody.size()) +
           "\r\nConnection: close\r\n\r\n" + kBody.substr(0, kBody.size() / 2);
}

// All of kBody, ended only by the closed connection: nothing says how long it is.
std::optional<std::string> Unannounced(const std::string&) {
    // With no Content-Length, the size is known only when the connection closes, so the limits
    // must be checked while the body streams in.
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kBody;
}

// exactSize is optional and maxSize is a cap. An empty sha256, as most cases leave it, asks for no
// digest check.
platform::DownloadLimits Checked(std::optional<std::uint64_t> exactSize, std::uint64_t maxSize,
                                 std::string sha256 = "") {
    platform::DownloadLimits limits;
    limits.exactSize = exactSize;
    limits.maxSize = maxSize;
    limits.sha256 = std::move(sha256);
    return limits;
}

TEST(DownloadToFile, ReplacesTheTargetOnlyWithACompleteSuccessfulBodyThatPassesItsChecks) {
    const auto complete = [](const std::string&) { return RawHttpServer::Answer("200 OK", kBody); };
    const std::uint64_t size = kBody.size();
    // With an exact size given, a cap of 1 byte does not stop the 100000-byte body. An exact size
    // one byte short fails both when announced and while streaming, and one byte too long fails as
    // "100000 bytes, not 100001". A non-2xx status is reported even when its body is cut off or
    // larger than the cap.
    const struct {
        const char* what;
        RawHttpServer::Responder answer;
        bool ok;
        // Matched as a substring of the error, so it can be any distinctive part of it.
        std::string reason;  // part of the error message
        platform::DownloadLimits limits;
    } cases[] = {
        {"complete body", complete, true, "", {}},
        {"redirect followed",
         [](const std::string& request) -> std::optional<std::string> {
             if (Path(request) == "/file") {
                 return RawHttpServer::Answer("302 Found", "", "Location: /moved/file\r\n");
             }
             return RawHttpServer::Answer("200 OK", kBody);
         },
         true,
         "",
         {}},
        // The listed size is the file's, not that of the pages on the way to it.
        {"redirect with a body longer than the file",
         [](const std::string& request) -> std::optional<std::string> {
             if (Path(request) == "/file") {
                 return RawHttpServer::Answer("302 Found", std::string(kBody.size() + 1, 'r'),
                                              "Location: /moved/file\r\n");
             }
             return RawHttpServer::Answer("200 OK", kBody);
         },
         true, "", Checked(size, size)},
        {"cut off halfway",
         [](const std::string&) { return CutOff("200 OK"); },
         false,
         "bytes remaining",
         {}},
        {"not found",
         [](const std::string&) { return RawHttpServer::Answer("404 Not Found", "missing"); },
         false,
         "HTTP status 404",
         {}},
        // The status is judged at the first byte of the body, which is never stored: the
        // transfer ends there, before the body is found to be cut off.
        {"not found, with a body cut off",
         [](const std::string&) { return CutOff("404 Not Found"); },
         false,
         "HTTP status 404",
         {}},
        {"not found, announcing more than the cap",
         [](const std::string&) { return CutOff("404 Not Found"); }, false, "HTTP status 404",
         Checked(std::nullopt, 10)},
        {"redirect nowhere",
         [](const std::string&) { return RawHttpServer::Answer("302 Found", "moved"); },
         false,
         "HTTP status 302",
         {}},
        {"stalled",
         [](const std::string&) { return std::nullopt; },
         false,
         "Operation too slow",
         {}},
        {"the listed size and digest", complete, true, "",
         Checked(size, 1, base::Sha256Hex(kBody))},
        {"the cap reached exactly", Unannounced, true, "", Checked(std::nullopt, size)},
        {"another digest", complete, false, "its SHA-256 is " + base::Sha256Hex(kBody) + ", not",
         Checked(std::nullopt, size, base::Sha256Hex("other"))},
        {"longer than listed, announced", complete, false, "longer than 99999 bytes",
         Checked(size - 1, size)},
        {"longer than listed, as it streams", Unannounced, false, "longer than 99999 bytes",
         Checked(size - 1, size)},
        {"shorter than listed", Unannounced, false, "100000 bytes, not 100001",
         Checked(size + 1, size)},
        {"past the cap", Unannounced, false, "longer than 10 bytes", Checked(std::nullopt, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const support::TempDir dir;
        dir.Write("Qorvane", "old program");
        const RawHttpServer server(c.answer);
        platform::DownloadLimits limits = c.limits;
        // A one-second stall limit lets the "stalled" case, whose server sends nothing, fail
        // quickly.
        limits.timeouts.stall = std::chrono::seconds(1);

        const platform::Result result =
            platform::DownloadToFile(server.url("/file"), dir.dir() + "Qorvane", limits);

        EXPECT_EQ(result.ok(), c.ok) << result.error();
        EXPECT_EQ(dir.Read("Qorvane"), c.ok ? kBody : "old program");
        // Only the target remains, on failure as on success: no temporary file is left.
        EXPECT_EQ(Files(dir), std::set<std::string>{"Qorvane"});
        if (!c.ok) {
            // Each error names the URL it was fetching.
            EXPECT_NE(result.error().find(server.url("/file")), std::string::npos);
            EXPECT_NE(result.error().find(c.reason), std::string::npos) << result.error();
        }
    }
}

TEST(DownloadToFile, LeavesOnlyLeftoversOfItsOwnPatternToBeRemoved) {
    const support::TempDir dir;
    // What a download that is killed leaves: its temporary file, seen while the transfer runs.
    std::set<std::string> duringTransfer;
    // Runs while the download is in progress, so it sees the temporary file the download writes
    // before replacing the target.
    const RawHttpServer server([&](const std::string&) {
        duringTransfer = Files(dir);
        return RawHttpServer::Answer("200 OK", "new");
    });
    ASSERT_TRUE(platform::DownloadToFile(server.url("/a"), dir.dir() + "Qorvane"));
    ASSERT_EQ(duringTransfer.size(), 1u);
    EXPECT_TRUE(platform::IsDownloadLeftover(*duringTransfer.begin())) << *duringTransfer.begin();

    // Going by these lists, a leftover is a name followed by a dot, 16 lowercase hex digits and
    // ".qvpart". An uppercase digit, 15 digits, an extra suffix or an empty name is not a
    // leftover.
    const std::vector<std::string> leftovers = {
        "Qorvane.0123456789abcdef.qvpart",
        "资料/热门关键字.txt.fedcba9876543210.qvpart",
    };
    const std::vector<std::string> kept = {
        "RestartSoft.tmp",
        "UpGrade_New.xml.0123456789abcdef.tmp",  // a list being written, not a download
        "notes.qvpart",
        ".0123456789abcdef.qvpart",
        "a.0123456789ABCDEF.qvpart",
        "a.0123456789abcde.qvpart",
        "a.0123456789abcdef.qvpart.txt",
    };
    for (const auto& name : leftovers) {
        dir.Write("$tmpUpGrade/" + name, "part");
        // The same leftover is also put at the top level under its bare file name.
        dir.Write(std::filesystem::path(name).filename().string(), "part");
    }
    for (const auto& name : kept) {
        dir.Write("$tmpUpGrade/" + name, "kept");
    }
    // A link or a folder of that name is nothing a download left.
    std::filesystem::create_symlink(dir.path() / "Qorvane",
                                    dir.path() / "$tmpUpGrade" / "link.0123456789abcdef.qvpart");
    std::filesystem::create_directory(dir.path() / "$tmpUpGrade" / "dir.0123456789abcdef.qvpart");

    // The top-level pass removes the leftovers there and leaves $tmpUpGrade itself.
    EXPECT_TRUE(platform::RemoveDownloadLeftovers(dir.path(), /*withFolders=*/false));
    // With folders, leftovers inside the 资料 subfolder go too; the emptied folder itself stays.
    EXPECT_TRUE(platform::RemoveDownloadLeftovers(dir.path() / "$tmpUpGrade", true));
    // A directory that does not exist counts as success.
    EXPECT_TRUE(platform::RemoveDownloadLeftovers(dir.path() / "missing", true));

    EXPECT_EQ(Files(dir), (std::set<std::string>{"$tmpUpGrade", "Qorvane"}));
    std::set<std::string> left;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(dir.path() / "$tmpUpGrade")) {
        left.insert(entry.path().lexically_relative(dir.path() / "$tmpUpGrade").string());
    }
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({"资料", "link.0123456789abcdef.qvpart", "dir.0123456789abcdef.qvpart"});
    EXPECT_EQ(left, expected);
}

TEST(DownloadToFile, CreatesANewFileAndKeepsTheModeOfAReplacedOne) {
    const RawHttpServer server(
        [](const std::string&) { return RawHttpServer::Answer("200 OK", "new"); });
    const support::TempDir dir;
    dir.Write("Brannick", "old copier");
    // A plain mode, 0751, which must survive replacement.
    std::filesystem::permissions(dir.path() / "Brannick", std::filesystem::perms(0751));
    dir.Write("Qorvane", "old program");
    // 06755 adds set-user-ID and set-group-ID to 0755.
    ASSERT_EQ(chmod((dir.path() / "Qorvane").c_str(), 06755), 0);

    ASSERT_TRUE(platform::DownloadToFile(server.url("/a"), dir.dir() + "Brannick"));
    // Downloading to a name that does not exist yet creates it.
    ASSERT_TRUE(platform::DownloadToFile(server.url("/b"), dir.dir() + "UpGrade_New.xml"));
    ASSERT_TRUE(platform::DownloadToFile(server.url("/c"), dir.dir() + "Qorvane"));

    EXPECT_EQ(dir.Read("Brannick"), "new");
    EXPECT_EQ(dir.Read("UpGrade_New.xml"), "new");
    EXPECT_EQ(std::filesystem::status(dir.path() / "Brannick").permissions(),
              std::filesystem::perms(0751));
    // A downloaded program never inherits the right to run as the replaced one's owner.
    struct stat replaced {};
    ASSERT_EQ(stat((dir.path() / "Qorvane").c_str(), &replaced), 0);
    // The replacement keeps 0755 but loses the two special bits.
    EXPECT_EQ(replaced.st_mode & 07777, 0755u);
}

TEST(DownloadToFile, FailsIntoADirectoryThatDoesNotExist) {
    const RawHttpServer server(
        [](const std::string&) { return RawHttpServer::Answer("200 OK", "new"); });
    const support::TempDir dir;
    // The parent directory is missing, so the download must fail without creating it.
    const platform::Result result =
        platform::DownloadToFile(server.url("/a"), dir.dir() + "$tmpUpGrade/Qorvane");
    EXPECT_FALSE(result);
    EXPECT_TRUE(Files(dir).empty());
}

// A self-signed certificate for 127.0.0.1, held in memory and written to a PEM file.
class LocalCertificate {
  public:
    explicit LocalCertificate(const std::filesystem::path& pemFile)
        : key_(EVP_EC_gen("P-256"), EVP_PKEY_free), cert_(X509_new(), X509_free) {
        X509_set_version(cert_.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert_.get()), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert_.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert_.get()), 3600);
        X509_NAME* name = X509_get_subject_name(cert_.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert_.get(), name);
        X509_set_pubkey(cert_.get(), key_.get());
        X509V3_CTX context;
        X509V3_set_ctx(&context, cert_.get(), cert_.get(), nullptr, nullptr, 0);
        X509_EXTENSION* san =
            X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(cert_.get(), san, -1);
        X509_EXTENSION_free(san);
        X509_sign(cert_.get(), key_.get(), EVP_sha256());

        // The file is closed when this scope ends, so the PEM is complete once the constructor
        // returns.
        const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(pemFile.c_str(), "w"),
                                                         std::fclose);
        PEM_write_X509(file.get(), cert_.get());
    }
    // The returned pointers stay owned by this object.
    X509* cert() const { return cert_.get(); }
    EVP_PKEY* key() const { return key_.get(); }

  private:
    // Declared before cert_, so it is made first, as the initializer list expects.
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
    std::unique_ptr<X509, void (*)(X509*)> cert_;
};

TEST(DownloadToFile, FetchesOverHttpsOnlyFromAServerItsCertificatesTrust) {
    const support::TempDir certs;
    const LocalCertificate certificate(certs.path() / "local.pem");
    httplib::SSLServer server(certificate.cert(), certificate.key());
    server.Get("/file", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secure", "application/octet-stream");
    });
    const support::ServerThread serving(server);
    const std::string url = "https://127.0.0.1:" + std::to_string(serving.port()) + "/file";

    // Trusting the local PEM succeeds. An empty caFile means the system's store, which does not
    // hold this self-signed certificate, so the download fails and the old file stays.
    const struct {
        const char* trust;
        std::string caFile;
        bool ok;
    } cases[] = {
        {"the local certificate", (certs.path() / "local.pem").string(), true},
        {"the system's store", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trust);
        const support::TempDir dir;
        dir.Write("file", "old");
        platform::DownloadLimits limits;
        limits.caFile = c.caFile;
        const platform::Result result = platform::DownloadToFile(url, dir.dir() + "file", limits);
        EXPECT_EQ(result.ok(), c.ok) << result.error();
        EXPECT_EQ(dir.Read("file"), c.ok ? "secure" : "old");
        EXPECT_EQ(Files(dir), std::set<std::string>{"file"});
    }
}

// The https server redirects /file to a plain-HTTP server. The download must refuse the redirect
// before making any request there, and leave the target untouched.
TEST(DownloadToFile, RefusesARedirectFromHttpsToPlainHttp) {
    const support::TempDir certs;
    const LocalCertificate certificate(certs.path() / "local.pem");
    const RawHttpServer plain(
        [](const std::string&) { return RawHttpServer::Answer("200 OK", "anyone's copy"); });
    httplib::SSLServer server(certificate.cert(), certificate.key());
    server.Get("/file", [&plain](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(plain.url("/file"));
    });
    server.Get("/secure", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secure", "application/octet-stream");
    });
    server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/secure");
    });
    const support::ServerThread serving(server);
    const std::string base = "https://127.0.0.1:" + std::to_string(serving.port());
    platform::DownloadLimits limits;
    limits.caFile = (certs.path() / "local.pem").string();

    const support::TempDir dir;
    dir.Write("Qorvane", "old program");
    const platform::Result refused =
        platform::DownloadToFile(base + "/file", dir.dir() + "Qorvane", limits);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error().find("redirected it away from https"), std::string::npos)
        << refused.error();
    // An empty request list shows that the refusal came before any request was sent over plain
    // HTTP.
    EXPECT_TRUE(plain.requests().empty());
    EXPECT_EQ(dir.Read("Qorvane"), "old program");
    EXPECT_EQ(Files(dir), std::set<std::string>{"Qorvane"});

    // A redirect that stays on https is followed.
    const platform::Result followed =
        platform::DownloadToFile(base + "/moved", dir.dir() + "Qorvane", limits);
    EXPECT_TRUE(followed) << followed.error();
    EXPECT_EQ(dir.Read("Qorvane"), "secure");
}

}  // namespace
