// window_clock: tells when a program's window has drawn something, watched through the X
// server's DAMAGE extension rather than by taking screenshots in a loop.
//
//   window_clock CLASS X,Y,WxH RRGGBB [-- COMMAND [ARG...]]
//
// Waits until a top-level window whose WM_CLASS names CLASS shows at least 20 pixels within 24
// (summed over the three channels) of the colour RRGGBB inside the rectangle X,Y,WxH of the
// window, and prints "painted SECONDS", the wall clock (seconds since the epoch) when it saw
// them. With a COMMAND, starts it once the watch is set up and prints "pid PID" and "started
// SECONDS" first. The windows are found anew as they are made, since Qt makes a window afresh
// when a page view first shows in it. Exit status 0 when seen, 1 when not within two minutes or
// on an error.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kEnoughPixels = 20;
constexpr int kTolerance = 24;
constexpr int kTimeoutMs = 120'000;

struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Colour {
    int r = 0;
    int g = 0;
    int b = 0;
};

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

double Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "window_clock: %s\n", why.c_str());
    std::exit(1);
}

class Watch {
  public:
    Watch(std::string className, Region region, Colour colour)
        : className_(std::move(className)), region_(region), colour_(colour) {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            Fail("cannot connect to the X server (DISPLAY)");
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (damage == nullptr || damage->present == 0) {
            Fail("the X server has no DAMAGE extension");
        }
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        Reply<xcb_damage_query_version_reply_t> version(
            xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1),
                                           nullptr),
            &std::free);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr),
            &std::free);
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                Follow(children[i]);
            }
        }
        xcb_flush(connection_);
        // Not handed on to the command.
        fcntl(xcb_get_file_descriptor(connection_), F_SETFD, FD_CLOEXEC);
    }

    ~Watch() { xcb_disconnect(connection_); }

    // Waits until the colour shows; the wall clock then.
    double AwaitColour() {
        // A window may have drawn before the watch began.
        for (const auto& entry : ours_) {
            if (IsOurs(entry.first) && Shows(entry.first)) {
                return Now();
            }
        }
        const double deadline = Now() + kTimeoutMs / 1000.0;
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (Now() < deadline) {
            xcb_generic_event_t* raw = xcb_poll_for_event(connection_);
            if (raw == nullptr) {
                if (xcb_connection_has_error(connection_) != 0) {
                    Fail("the X server closed the connection");
                }
                poll(&fd, 1, static_cast<int>((deadline - Now()) * 1000) + 1);
                continue;
            }
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(raw);
                if (created->parent == root_) {
                    Follow(created->window);
                    xcb_flush(connection_);
                }
            } else if (type == damageEvent_) {
                const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(raw);
                if (IsOurs(damage->drawable) && Shows(damage->drawable)) {
                    return Now();
                }
            }
        }
        Fail("the colour did not show within " + std::to_string(kTimeoutMs / 1000) + " s");
    }

  private:
    void Follow(xcb_window_t window) {
        const xcb_damage_damage_t damage = xcb_generate_id(connection_);
        xcb_damage_create(connection_, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        ours_[window] = std::nullopt;
    }

    // WM_CLASS is set after the window is made, so it is read when the window first draws.
    bool IsOurs(xcb_window_t window) {
        std::optional<bool>& known = ours_[window];
        if (known) {
            return *known;
        }
        Reply<xcb_get_property_reply_t> property(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS,
                                                    XCB_ATOM_STRING, 0, 256),
                                   nullptr),
            &std::free);
        if (!property) {
            return false;
        }
        const char* value = static_cast<const char*>(xcb_get_property_value(property.get()));
        const int length = xcb_get_property_value_length(property.get());
        // Two strings: the instance, then the class.
        const std::string both(value, static_cast<size_t>(length));
        const size_t split = both.find('\0');
        const std::string theClass =
            split == std::string::npos ? std::string() : both.substr(split + 1).c_str();
        if (!theClass.empty()) {
            known = theClass == className_;
        }
        return theClass == className_;
    }

    bool Shows(xcb_window_t window) {
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(
                connection_,
                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                              static_cast<int16_t>(region_.x), static_cast<int16_t>(region_.y),
                              static_cast<uint16_t>(region_.width),
                              static_cast<uint16_t>(region_.height), ~0u),
                nullptr),
            &std::free);
        // None while the window is unmapped or smaller than the region.
        if (!image || (image->depth != 24 && image->depth != 32)) {
            return false;
        }
        const uint8_t* pixels = xcb_get_image_data(image.get());
        const int bytes = xcb_get_image_data_length(image.get());
        int matching = 0;
        // 32 bits a pixel, blue first.
        for (int i = 0; i + 3 < bytes; i += 4) {
            const int distance = std::abs(pixels[i + 2] - colour_.r) +
                                 std::abs(pixels[i + 1] - colour_.g) +
                                 std::abs(pixels[i] - colour_.b);
            if (distance <= kTolerance && ++matching >= kEnoughPixels) {
                return true;
            }
        }
        return false;
    }

    std::string className_;
    Region region_;
    Colour colour_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    // Whether a window is the program's; unknown until its class is set.
    std::map<xcb_window_t, std::optional<bool>> ours_;
};

Region ParseRegion(const char* text) {
    Region region;
    if (std::sscanf(text, "%d,%d,%dx%d", &region.x, &region.y, &region.width, &region.height) !=
            4 ||
        region.width <= 0 || region.height <= 0) {
        Fail(std::string("not a region X,Y,WxH: ") + text);
    }
    return region;
}

Colour ParseColour(const char* text) {
    unsigned value = 0;
    if (std::strlen(text) != 6 || std::sscanf(text, "%6x", &value) != 1) {
        Fail(std::string("not a colour RRGGBB: ") + text);
    }
    return {static_cast<int>(value >> 16), static_cast<int>((value >> 8) & 0xff),
            static_cast<int>(value & 0xff)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (argc > 4 && (std::strcmp(argv[4], "--") != 0 || argc == 5))) {
        std::fprintf(stderr, "usage: window_clock CLASS X,Y,WxH RRGGBB [-- COMMAND [ARG...]]\n");
        return 1;
    }
    Watch watch(argv[1], ParseRegion(argv[2]), ParseColour(argv[3]));
    if (argc > 5) {
        std::fflush(stdout);
        const double started = Now();
        const pid_t child = fork();
        if (child < 0) {
            Fail("cannot start the command");
        }
        if (child == 0) {
            execvp(argv[5], argv + 5);
            std::perror(argv[5]);
            _exit(127);
        }
        std::printf("pid %d\nstarted %.6f\n", static_cast<int>(child), started);
        std::fflush(stdout);
    }
    std::printf("painted %.6f\n", watch.AwaitColour());
    return 0;
}
