/*
 * Tests PageMayLoad, which decides from the address text alone whether a page may load it: http
 * and https addresses in any case pass, and a file address passes only when its host is empty or
 * localhost and its decoded, normalised path lies strictly below the absolute work directory;
 * every other scheme, spelling or path is refused.
 */
#include "base/PageAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One address and the verdict expected for it.
struct AddressCase {
    const char* address;
    bool mayLoad;
};

TEST(PageMayLoad, LetsWebAddressesAndFilesBelowTheWorkDirectoryThrough) {
    // Among those that pass: percent escapes of plain letters, runs of slashes, "." and ".." that
    // stay below the directory, and ".." only in the query or fragment. Among those refused: the
    // directory itself, escaped dots or slashes that leave it, NUL, broken escapes, backslashes, a
    // sibling sharing the prefix ("workshop"), a remote host, relative forms, blanks and tabs.
    const AddressCase cases[] = {
        {"http://127.0.0.1:8080/pic/1.jpg", true},
        {"https://img.example/a.jpg?size=96#top", true},
        {"HTTP://img.example/a.jpg", true},
        {"file:///work/Commend.html", true},
        {"file:///work/img/20.jpg", true},
        {"FILE://LocalHost/work/img/0.jpg", true},
        {"file:/work/Help.html", true},
        {"file:///work//img///0.jpg", true},
        {"file:///work/./img/../Help.html", true},
        {"file:///wor%6B/img/%30.jpg", true},
        {"file:///work/Commend.html?x=/../../etc#../..", true},

        {"file:///dev/zero", false},
        {"file:///work", false},
        {"file:///work/", false},
        {"file:///work/..", false},
        {"file:///work/img/../../etc/passwd", false},
        {"file:///work/%2e%2e/etc/passwd", false},
        {"file:///work/img/%2E%2E/%2e%2E/etc/passwd", false},
        {"file:///workshop/img/0.jpg", false},
        {"file:///work/a%2F..%2F..%2Fetc/passwd", false},
        {"file:///work/a%00.jpg", false},
        {"file:///work/%zz.jpg", false},
        {"file:///work/%4", false},
        {"file:///work/..\\..\\etc\\passwd", false},
        {"file://evil.example/work/img/0.jpg", false},
        {"file:work/img/0.jpg", false},
        {"file://", false},
        {"/work/img/0.jpg", false},
        {"img/0.jpg", false},
        {" file:///work/img/0.jpg", false},
        {"file:///work/a b.jpg", false},
        {"fi\tle:///work/img/0.jpg", false},
        {"data:image/gif;base64,R0lGODlhAQABAAAAACw=", false},
        {"smb://host/share/a.jpg", false},
        {"ftp://host/a.jpg", false},
        {"javascript:alert(1)", false},
        {"about:blank", false},
        {"filesystem:file:///work/img/0.jpg", false},
        {"blob:file:///work/1", false},
        {"qrc:/window/Icon.png", false},
        {":///work/img/0.jpg", false},
        {"", false},
    };
    // Three spellings of one work directory must give the same verdict for every address, so the
    // directory is normalised like the path.
    for (const std::string workDir : {"/work/", "/work", "//work/./"}) {
        for (const AddressCase& c : cases) {
            EXPECT_EQ(base::PageMayLoad(c.address, workDir), c.mayLoad)
                << c.address << " with the work directory " << workDir;
        }
    }
}

// Nothing here exists on disk; the verdicts come from the text alone.
TEST(PageMayLoad, TakesPathsAsWrittenWithoutAskingTheFileSystem) {
    // The work directory's own name escaped; a link inside it is judged by where it lies.
    EXPECT_TRUE(
        base::PageMayLoad("file:///home/%E7%94%A8%E6%88%B7%20a/img/7.jpg", "/home/用户 a/"));
    EXPECT_FALSE(base::PageMayLoad("file:///home/%E7%94%A8%E6%88%B7/img/7.jpg", "/home/用户 a/"));
    // Started from the root, every file lies below the work directory.
    EXPECT_TRUE(base::PageMayLoad("file:///etc/passwd", "/"));
    // A work directory that is no absolute path lets no file through.
    EXPECT_FALSE(base::PageMayLoad("file:///work/img/0.jpg", "work/"));
    EXPECT_FALSE(base::PageMayLoad("file:///work/img/0.jpg", ""));
}

}  // namespace
