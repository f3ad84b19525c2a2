/*
 * Tests SendWindowMessage and WindowMessageListener. They pass a WindowMessage (msg, wParam,
 * lParam) to the one listener holding a class and title, through a Unix socket at wire::SocketPath
 * under a given directory. The helper's listen modes play the receiving process: they print
 * listening, then handling followed by the three fields when the handler runs, and end once given
 * input. The tests cover a send that returns true only after the handler has run, and sends that
 * find nothing: no listener, a dead one, one that does not answer in time, one run by another
 * user. They also cover the listener's own thread, one listener per name, and backing off when out
 * of descriptors.
 */
#include "platform/UniqueFd.h"
#include "platform/WindowMessageWire.h"
#include "platform/WindowMessages.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

using platform::kMainWindowClass;
using platform::kMainWindowTitle;
using platform::SendWindowMessage;
using platform::WindowMessage;
using platform::WindowMessageListener;
using platform::WM_CLOSEREQUEST;
using support::ChildProcess;

// The helper program (Helper.cpp) that plays the other process.
const std::string kHelper = PLATFORM_TEST_HELPER;

// A close request with both parameters zero; the helper's handling line echoes these three values.
constexpr WindowMessage kCloseRequest{WM_CLOSEREQUEST, 0, 0};
// Passed to the helper as an extra argument in the AnotherUser tests.
constexpr char kNobody[] = "65534";

TEST(WindowMessages, TheSenderReturnsOnlyAfterTheReceivingProcessHasEnded) {
    const support::TempDir dir;
    ChildProcess receiver({kHelper, "listen", dir.path(), kMainWindowClass, kMainWindowTitle});
    // Sending before listening is printed could find no socket yet.
    ASSERT_EQ(receiver.ReadLine(), "listening");

    auto sent = std::async(std::launch::async, [&] {
        return SendWindowMessage(kMainWindowClass, kMainWindowTitle, kCloseRequest, dir.path());
    });
    // The receiver prints the message's fields from inside its handler.
    EXPECT_EQ(receiver.ReadLine(), "handling 2029 0 0");
    // The receiver is inside its handler and still alive: the sender must still be waiting.
    EXPECT_EQ(sent.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    receiver.Write("x");  // lets the handler end the process
    // true means the message reached a handler.
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(receiver.Wait(), 0);
}

TEST(WindowMessages, NothingIsFoundWithoutAListenerOfTheSameClassAndTitle) {
    const support::TempDir dir;
    // With no listener in the directory, nothing is found.
    EXPECT_FALSE(SendWindowMessage(kMainWindowClass, kMainWindowTitle, kCloseRequest, dir.path()));

    std::atomic<int> handled = 0;
    const WindowMessageListener listener(
        kMainWindowClass, kMainWindowTitle, [&](const WindowMessage&) { ++handled; }, dir.path());
    const struct {
        const char* className;
        const char* title;
    } others[] = {{kMainWindowClass, "Tessaly"}, {"TfrmMain", kMainWindowTitle}, {"", ""}};
    for (const auto& other : others) {
        EXPECT_FALSE(SendWindowMessage(other.className, other.title, kCloseRequest, dir.path()))
            << other.className << " " << other.title;
    }
    // None of the mismatched sends reached the handler.
    EXPECT_EQ(handled, 0);
}

TEST(WindowMessages, ANameLeftByAKilledListenerIsNotFoundAndCanBeListenedOnAgain) {
    const support::TempDir dir;
    ChildProcess crashed({kHelper, "listen", dir.path(), kMainWindowClass, kMainWindowTitle});
    ASSERT_EQ(crashed.ReadLine(), "listening");
    crashed.Kill(SIGKILL);
    ASSERT_EQ(crashed.Wait(), 128 + SIGKILL);
    // The killed listener leaves its socket file behind, so a name cannot count as found just
    // because the file exists.
    ASSERT_TRUE(std::filesystem::exists(
        platform::wire::SocketPath(kMainWindowClass, kMainWindowTitle, dir.path())));

    // Nobody accepts on the stale socket, so the send returns false.
    EXPECT_FALSE(SendWindowMessage(kMainWindowClass, kMainWindowTitle, kCloseRequest, dir.path()));

    // A new listener takes the name despite the leftover file.
    ChildProcess next({kHelper, "listen", dir.path(), kMainWindowClass, kMainWindowTitle});
    ASSERT_EQ(next.ReadLine(), "listening");
    next.Write("x");  // its handler may end the process at once
    EXPECT_TRUE(SendWindowMessage(kMainWindowClass, kMainWindowTitle, kCloseRequest, dir.path()));
    EXPECT_EQ(next.ReadLine(), "handling 2029 0 0");
    EXPECT_EQ(next.Wait(), 0);
}

TEST(WindowMessages, ASenderWithATimeLimitFindsNothingInAListenerThatDoesNotAnswer) {
    constexpr auto kLimit = std::chrono::milliseconds(200);
    {
        // A stopped process: its socket takes the connection, but nobody reads the request.
        const support::TempDir dir;
        ChildProcess stopped({kHelper, "listen", dir.path(), kMainWindowClass, kMainWindowTitle});
        ASSERT_EQ(stopped.ReadLine(), "listening");
        stopped.Kill(SIGSTOP);
        // The stopped process's socket takes the connection, but nothing reads the request, so
        // only the time limit ends the send.
        EXPECT_FALSE(SendWindowMessage(kMainWindowClass, kMainWindowTitle, kCloseRequest,
                                       dir.path(), kLimit));
        // A stopped process still dies on SIGKILL without being continued.
        stopped.Kill(SIGKILL);
        EXPECT_EQ(stopped.Wait(), 128 + SIGKILL);
    }
    {
        // A handler that never returns: the request is taken and never handled.
        const support::TempDir dir;
        std::binary_semaphore release(0);
        // The handler blocks on the semaphore, so the send must run out its limit. The release
        // below lets the handler return before the listener and then the semaphore are destroyed.
        const WindowMessageListener hanging(
            kMainWindowClass, kMainWindowTitle, [&](const WindowMessage&) { release.acquire(); },
            dir.path());
        EXPECT_FALSE(SendWindowMessage(kMainWindowClass, kMainWindowTitle, kCloseRequest,
                                       dir.path(), kLimit));
        release.release();
    }
}

TEST(WindowMessageListener, CallsTheHandlerOnItsOwnThreadAndReleasesTheSenderWhenItReturns) {
    const support::TempDir dir;
    std::mutex mutex;
    std::vector<WindowMessage> received;
    std::thread::id handlerThread;
    const WindowMessageListener listener(
        kMainWindowClass, kMainWindowTitle,
        [&](const WindowMessage& message) {
            // The handler runs on the listener's thread while this thread reads received below,
            // hence the mutex.
            const std::lock_guard lock(mutex);
            received.push_back(message);
            handlerThread = std::this_thread::get_id();
        },
        dir.path());

    // The second message has a negative wParam and an lParam wider than 32 bits, to show both
    // arrive intact.
    const WindowMessage messages[] = {kCloseRequest, {7, -1, 0x123456789}};
    for (const WindowMessage& message : messages) {
        // Each send returns only after the handler has returned, so both messages are recorded by
        // the end of the loop with no further wait.
        EXPECT_TRUE(SendWindowMessage(kMainWindowClass, kMainWindowTitle, message, dir.path()));
    }
    const std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 2u);
    for (size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i].msg, messages[i].msg);
        EXPECT_EQ(received[i].wParam, messages[i].wParam);
        EXPECT_EQ(received[i].lParam, messages[i].lParam);
    }
    EXPECT_NE(handlerThread, std::this_thread::get_id());
}

TEST(WindowMessageListener, OnlyOneLiveListenerHoldsAName) {
    const support::TempDir dir;
    const auto listen = [&] {
        return std::make_unique<WindowMessageListener>(
            kMainWindowClass, kMainWindowTitle, [](const WindowMessage&) {}, dir.path());
    };
    auto first = listen();
    // A second listener on a live name throws runtime_error.
    EXPECT_THROW(listen(), std::runtime_error);
    EXPECT_TRUE(SendWindowMessage(kMainWindowClass, kMainWindowTitle, kCloseRequest, dir.path()));

    // Destroying the listener gives up the name: sends find nothing and a new listener may take
    // it.
    first.reset();
    EXPECT_FALSE(SendWindowMessage(kMainWindowClass, kMainWindowTitle, kCloseRequest, dir.path()));
    EXPECT_NO_THROW(listen());
}

TEST(WindowMessageListener, BacksOffWhileOutOfDescriptorsAndServesOnceOneIsFree) {
    const support::TempDir dir;
    ChildProcess receiver(
        {kHelper, "listen-starved", dir.path(), kMainWindowClass, kMainWindowTitle});
    // starved means the helper has used up its descriptors, so it cannot accept the connection
    // below.
    ASSERT_EQ(receiver.ReadLine(), "starved");

    // A sender waiting in the listener's backlog, which it cannot accept for want of a
    // descriptor; the socket stays readable all the while.
    const platform::UniqueFd sender(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = platform::wire::SocketAddress(
        platform::wire::SocketPath(kMainWindowClass, kMainWindowTitle, dir.path()));
    ASSERT_EQ(connect(sender.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
    // go starts the helper's one-second measuring window.
    receiver.Write("go\n");

    // A listener that retried at once would have burnt most of the helper's one-second window.
    const std::string cpu = receiver.ReadLine();
    ASSERT_TRUE(cpu.starts_with("cpu ")) << cpu;
    // Under 100 ms of CPU in that second shows the listener waits between retries instead of
    // spinning on the socket, which stays readable.
    EXPECT_LT(std::stol(cpu.substr(4)), 100) << "milliseconds of CPU in one second";

    // The request is written in the wire encoding on the waiting connection and should be handled
    // once the helper has a descriptor free.
    const platform::wire::Request request = platform::wire::Encode(kCloseRequest);
    ASSERT_EQ(send(sender.get(), request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    EXPECT_EQ(receiver.ReadLine(), "handling 2029 0 0");
    receiver.Write("x");
    EXPECT_EQ(receiver.Wait(), 0);
}

// The runtime directory keeps other users out; these tests open a directory to everyone to
// show that the credential checks hold on their own. Changing user needs root.
class AnotherUser : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to act as another user";
        }
        // With the directory open to everyone, its permissions no longer keep the other user out,
        // so any refusal comes from the credential checks.
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
    }
    void OpenSocketToAll() const {
        std::filesystem::permissions(
            platform::wire::SocketPath(kMainWindowClass, kMainWindowTitle, dir_.path()),
            std::filesystem::perms::all);
    }
    support::TempDir dir_;
};

TEST_F(AnotherUser, CannotMakeAListenerHandleAMessage) {
    std::atomic<int> handled = 0;
    const WindowMessageListener listener(
        kMainWindowClass, kMainWindowTitle, [&](const WindowMessage&) { ++handled; }, dir_.path());
    OpenSocketToAll();

    // raw-send is expected to see its connection closed, and send, which goes through
    // SendWindowMessage, to report not found.
    for (const char* mode : {"raw-send", "send"}) {
        ChildProcess stranger(
            {kHelper, mode, dir_.path(), kMainWindowClass, kMainWindowTitle, kNobody});
        EXPECT_EQ(stranger.ReadLine(), std::string(mode) == "send" ? "not found" : "closed");
        EXPECT_EQ(stranger.Wait(), 0);
    }
    EXPECT_EQ(handled, 0);
    // The owner's own send still succeeds, so the refusals came from the sender's identity.
    EXPECT_TRUE(SendWindowMessage(kMainWindowClass, kMainWindowTitle, kCloseRequest, dir_.path()));
    EXPECT_EQ(handled, 1);
}

TEST_F(AnotherUser, ListeningUnderTheNameIsNotFoundBySenders) {
    ChildProcess stranger(
        {kHelper, "listen", dir_.path(), kMainWindowClass, kMainWindowTitle, kNobody});
    ASSERT_EQ(stranger.ReadLine(), "listening");
    OpenSocketToAll();

    // A listener run by the other user is not found by the owner's send, even with its socket open
    // to all.
    EXPECT_FALSE(SendWindowMessage(kMainWindowClass, kMainWindowTitle, kCloseRequest, dir_.path()));
    stranger.Kill(SIGKILL);
    stranger.Wait();
    // An empty line after the kill means the stranger never printed handling.
    EXPECT_EQ(stranger.ReadLine(), "") << "the stranger's handler ran";
}

}  // namespace
