// How soon the window program shows its main window (never run by the tests): the program is
// started with posix_spawn on the X display named by DISPLAY (a real X server: Xvfb, with a
// window manager such as openbox), and this client, watching the server, notes two moments of
// its first window that is larger than 1×1 and carries the program's process number
// (_NET_WM_PID): "mapped", when the server first asks it to paint (its first Expose, as it
// becomes visible), and "painted", when the program has first drawn into it (the DAMAGE
// extension's first report; the program's windows have no background the server would paint).
// Then the program is ended (SIGTERM) and waited for, and the next run starts. Prints every
// run and the medians, in milliseconds from just before the start:
//
//   DISPLAY=:N build/bench/fileslicer-window-start [--runs N] PROGRAM [ARGUMENT]...
//
// (default 7 runs, after one not counted that brings the program's files into the page cache).
// Last line: "median mapped MS painted MS".

#include "ProgramRuns.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

constexpr auto StartTimeout = std::chrono::seconds(30);

[[noreturn]] void Fail(const std::string& What) {
    std::fprintf(stderr, "fileslicer-window-start: %s\n", What.c_str());
    std::exit(1);
}

double Milliseconds(TClock::time_point From, TClock::time_point To) {
    return std::chrono::duration<double, std::milli>(To - From).count();
}

struct TFree {
    void operator()(void* Reply) const { std::free(Reply); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree>;

class TDisplay {
public:
    TDisplay() {
        FConnection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(FConnection)) {
            const char* display = std::getenv("DISPLAY");
            Fail("no X display (DISPLAY=" + std::string(display ? display : "") + ")");
        }
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(FConnection, &xcb_damage_id);
        if (!damage || !damage->present)
            Fail("the X server has no DAMAGE extension");
        FDamageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        TReply<xcb_damage_query_version_reply_t>(xcb_damage_query_version_reply(
            FConnection, xcb_damage_query_version(FConnection, 1, 1), nullptr));
        FPidAtom = Atom("_NET_WM_PID");
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(FConnection);
    }
    ~TDisplay() { xcb_disconnect(FConnection); }
    TDisplay(const TDisplay&) = delete;
    TDisplay& operator=(const TDisplay&) = delete;

    // The moments Pid's main window was first exposed and first drawn into; nothing for a
    // moment that did not come within StartTimeout.
    std::pair<std::optional<TClock::time_point>, std::optional<TClock::time_point>>
    WatchStart(pid_t Pid, TClock::time_point Start) {
        FPid = Pid;
        FWatched.clear();
        FMain = XCB_NONE;
        std::optional<TClock::time_point> mapped, painted;
        while (!painted && TClock::now() - Start < StartTimeout) {
            xcb_generic_event_t* raw = xcb_poll_for_event(FConnection);
            if (!raw) {
                if (xcb_connection_has_error(FConnection))
                    Fail("the X connection broke");
                pollfd fd{xcb_get_file_descriptor(FConnection), POLLIN, 0};
                ::poll(&fd, 1, 100);
                continue;
            }
            const TReply<xcb_generic_event_t> event(raw);
            const auto now = TClock::now();
            const int type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY)
                Watch(reinterpret_cast<xcb_create_notify_event_t*>(raw)->window);
            else if (type == XCB_EXPOSE && !mapped &&
                     IsMain(reinterpret_cast<xcb_expose_event_t*>(raw)->window))
                mapped = now;
            else if (type == FDamageEvent && mapped &&
                     reinterpret_cast<xcb_damage_notify_event_t*>(raw)->drawable == FMain)
                painted = now;
        }
        for (const auto& [window, damage] : FWatched)
            xcb_damage_destroy(FConnection, damage);
        xcb_flush(FConnection);
        return {mapped, painted};
    }

    // Waits until the server has handled every request so far and drops the events queued.
    void Settle() {
        std::free(
            xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection))
            std::free(event);
    }

private:
    xcb_atom_t Atom(const char* Name) {
        const TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            FConnection,
            xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(std::strlen(Name)), Name),
            nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    // A new top-level window: its exposures and drawing are watched from now on (before the
    // window manager can have mapped it: mapping goes through the manager).
    void Watch(xcb_window_t Window) {
        const std::uint32_t mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, Window, XCB_CW_EVENT_MASK, &mask);
        const xcb_damage_damage_t damage = xcb_generate_id(FConnection);
        xcb_damage_create(FConnection, damage, Window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(FConnection);
        FWatched.emplace_back(Window, damage);
    }

    // True when Window, just exposed, is the program's main window; it is remembered then.
    bool IsMain(xcb_window_t Window) {
        if (FMain != XCB_NONE)
            return Window == FMain;
        const TReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, Window), nullptr));
        const TReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
            FConnection,
            xcb_get_property(FConnection, 0, Window, FPidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!geometry || geometry->width <= 1 || geometry->height <= 1 || !pid ||
            xcb_get_property_value_length(pid.get()) != 4 ||
            *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get())) !=
                static_cast<std::uint32_t>(FPid))
            return false;
        FMain = Window;
        return true;
    }

    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = XCB_NONE;
    int FDamageEvent = 0;
    xcb_atom_t FPidAtom = XCB_NONE;
    pid_t FPid = 0;
    xcb_window_t FMain = XCB_NONE;
    std::vector<std::pair<xcb_window_t, xcb_damage_damage_t>> FWatched;
};

pid_t Spawn(const std::vector<char*>& Argv) {
    pid_t child = 0;
    if (const int error = posix_spawn(&child, Argv[0], nullptr, nullptr, Argv.data(), environ))
        Fail(std::string(Argv[0]) + ": " + std::strerror(error));
    return child;
}

void End(pid_t Child) {
    ::kill(Child, SIGTERM);
    int status = 0;
    while (::waitpid(Child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const std::optional<TProgramRuns> arguments =
        ReadProgramRuns(argc, argv, "fileslicer-window-start", 7);
    if (!arguments)
        return 2;
    const int runs = arguments->Runs;
    const std::vector<char*>& program = arguments->Argv;

    TDisplay display;
    std::vector<double> mapped, painted;
    for (int run = 0; run <= runs; ++run) {
        display.Settle();
        const auto start = TClock::now();
        const pid_t child = Spawn(program);
        const auto [shown, drawn] = display.WatchStart(child, start);
        End(child);
        if (!shown || !drawn)
            Fail("no main window came within 30 s");
        if (run == 0)
            continue; // brought the program's files into the page cache
        mapped.push_back(Milliseconds(start, *shown));
        painted.push_back(Milliseconds(start, *drawn));
        std::printf("run %d: mapped %.1f ms, painted %.1f ms\n", run, mapped.back(),
                    painted.back());
    }
    std::printf("median mapped %.1f painted %.1f\n", Median(mapped), Median(painted));
    return 0;
}
