// The host skeleton: the session's life around a host that fills SessionHost, on the emulated display
// with a scripted clock. The signals' cases each run in a child process of their own, since signal
// dispositions are the process's.
#include "loop/host_session.h"
#include "loop/session_signals.h"
#include "settings/saver_shell.h"
#include "support/reset_every_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vorla::loop::ClosePolicy;
using vorla::loop::HostSession;
using vorla::loop::SessionHost;
using vorla::loop::SessionOptions;
using vorla::loop::SessionStats;

// A host of the emulated display alone: it opens a 160 x 120 saver window, waits by moving the
// scripted clock on by the wait's timeout, starts the saver at its first update, and runs a script
// at each update (false ends the session).
struct ScriptedHost final : SessionHost {
    explicit ScriptedHost(DWORD& c) : clock(c) {}
    DWORD& clock;
    std::function<bool(HostSession&, int turn)> script;
    bool opens = true;
    bool startsSaver = true;
    int waits = 0, turns = 0, steps = 0, tornDown = 0, presents = 0;
    int wakeFd = -2;
    int wakesSeen = 0; // waits that found the signal pipe readable
    int timersWhenTornDown = -1;

    bool Open(HostSession& session) override {
        session.Loop().SetPresenter([this](const vorla::emu::ScreenChanges&) { ++presents; });
        return opens && session.OpenSaver(160, 120, POINT{0, 0});
    }
    bool Wait(HostSession&, int fd, DWORD timeoutMs) override {
        ++waits;
        wakeFd = fd;
        pollfd readable{fd, POLLIN, 0};
        if (fd >= 0 && poll(&readable, 1, 0) == 1) ++wakesSeen;
        clock += timeoutMs;
        return true;
    }
    bool Update(HostSession& session) override {
        ++turns;
        if (startsSaver) session.StartSaver("scripted");
        return script ? script(session, turns) : true;
    }
    bool Stepped(HostSession&) override {
        ++steps;
        return true;
    }
    void TornDown(HostSession&) override {
        ++tornDown;
        timersWhenTornDown = vorla::emu::ActiveTimerCount();
    }
    DWORD LongestWaitMs() const override { return 100; }
    SessionStats Stats() const override {
        SessionStats stats;
        stats.presenter = "scripted";
        stats.width = 160;
        stats.height = 120;
        stats.frames = presents;
        // Figures as wide as a long run's, so the line's last field shows whether it was cut.
        stats.rowsUploaded = 123456789012LL;
        stats.bytesUploaded = 987654321098765LL;
        stats.recolouredFrames = 4;
        stats.recolourSeconds = 0.006;
        return stats;
    }
};

class HostSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEveryModule();
        dir = ::testing::TempDir() + "vorla-host-session-" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        SetSettingsDirectory(dir);
    }
    void TearDown() override {
        ResetEveryModule();
        std::filesystem::remove_all(dir);
    }
    SessionOptions Options(vorla::loop::ClosePolicy policy, bool stats = false) {
        SessionOptions options;
        options.policy = policy;
        options.stats = stats;
        return options;
    }
    // Runs body in a child process; its wait status.
    static int InChild(const std::function<void()>& body) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            body();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    DWORD clockNow = 5000;
    std::string dir;
};

TEST_F(HostSessionTest, TheRulesOfThePolicyEndTheSessionAndTheTeardownRuns) {
    struct Case {
        vorla::loop::ClosePolicy policy;
        UINT message;
        WPARAM key;
        int turns; // updates until the session ends (the script ends it at 40 in any case)
    };
    const Case cases[] = {
        {vorla::loop::ClosePolicy::AnyInput, WM_KEYDOWN, 'A', 30},
        {vorla::loop::ClosePolicy::EscapeOrClick, WM_KEYDOWN, 'A', 40},
        {vorla::loop::ClosePolicy::EscapeOrClick, WM_KEYDOWN, 0x1B, 30},
        {vorla::loop::ClosePolicy::Never, WM_LBUTTONDOWN, 0, 40},
        {vorla::loop::ClosePolicy::Never, WM_CLOSE, 0, 30},
    };
    for (const Case& c : cases) {
        ResetEveryModule();
        SetSettingsDirectory(dir);
        ScriptedHost host(clockNow);
        bool animating = false;
        host.script = [&](HostSession& session, int turn) {
            if (turn == 30) {
                animating = SaverShell.AnimationTimer != 0;
                session.SendInput(c.message, c.key, 0);
            }
            return turn < 40;
        };
        {
            HostSession session(Options(c.policy), [this] { return clockNow; });
            session.Run(host);
        }
        EXPECT_EQ(host.turns, c.turns) << c.message;
        EXPECT_EQ(host.steps, c.turns - 1) << "no step after the turn that ends it";
        EXPECT_TRUE(animating) << "the saver ran its timers";
        EXPECT_GT(host.presents, 0);
        EXPECT_EQ(host.tornDown, 1);
        EXPECT_EQ(host.timersWhenTornDown, 0) << "the saver window was torn down first";
        EXPECT_EQ(vorla::emu::GetGdiCounters().liveDCs, 0);
        EXPECT_EQ(vorla::emu::GetGdiCounters().livePalettes, 0);
    }
}

TEST_F(HostSessionTest, TheSaverRunsOnlyOnceStartedAndAHostThatCannotOpenIsStillTornDown) {
    ScriptedHost idle(clockNow);
    idle.startsSaver = false;
    idle.script = [](HostSession&, int turn) { return turn < 20; };
    {
        HostSession session(Options(vorla::loop::ClosePolicy::AnyInput), [this] { return clockNow; });
        session.Run(idle);
    }
    EXPECT_EQ(idle.turns, 20);
    EXPECT_EQ(SaverShell.AnimationTimer, 0u) << "never started: no timer";
    EXPECT_EQ(idle.presents, 1) << "the black display once, nothing new after it";
    EXPECT_EQ(idle.tornDown, 1);

    ScriptedHost closed(clockNow);
    closed.opens = false;
    {
        HostSession session(Options(vorla::loop::ClosePolicy::AnyInput), [this] { return clockNow; });
        session.Run(closed);
    }
    EXPECT_EQ(closed.waits, 0);
    EXPECT_EQ(closed.turns, 0);
    EXPECT_EQ(closed.tornDown, 1);
}

// An end signal ends the loop at its next turn, after which the teardown runs and the process ends
// by the first end signal that came; an ignored one stays ignored.
TEST_F(HostSessionTest, EndSignalsEndTheSessionAndThenTheProcessByTheFirstOfThem) {
    struct Case {
        std::vector<int> raised; // at the 10th update
        int endsBy;              // 0: the script ends the session at 20, and the process exits 0
        bool ignoreSigint;
    };
    const Case cases[] = {
        {{SIGTERM}, SIGTERM, false},        {{SIGINT}, SIGINT, false}, {{SIGHUP}, SIGHUP, false},
        {{SIGHUP, SIGTERM}, SIGHUP, false}, {{SIGINT}, 0, true},
    };
    for (const Case& c : cases) {
        const int status = InChild([&] {
            if (c.ignoreSigint) std::signal(SIGINT, SIG_IGN);
            ScriptedHost host(clockNow);
            host.script = [&](HostSession&, int turn) {
                if (turn == 10)
                    for (const int s : c.raised) raise(s);
                return turn < 20;
            };
            {
                HostSession session(Options(vorla::loop::ClosePolicy::Never), [this] { return clockNow; });
                session.Run(host);
            }
            const int expectedTurns = c.endsBy ? 10 : 20;
            if (host.turns != expectedTurns || host.tornDown != 1 || host.wakeFd < 0) _exit(1);
            vorla::loop::EndByEndSignal();
        });
        if (c.endsBy) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << " after signal " << c.raised[0];
            EXPECT_EQ(WTERMSIG(status), c.endsBy);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
}

// SIGUSR1 asks for the stats line with --stats, and wakes the wait through the pipe; without
// --stats it keeps its default action.
TEST_F(HostSessionTest, SigusrOneAsksForTheStatsLineWhereStatsAreOn) {
    const std::string log = dir + "/stderr.txt";
    // SIGUSR1 at the 10th of 20 updates; the host, for what it saw.
    auto runWithStats = [this](bool stats) {
        ScriptedHost host(clockNow);
        host.script = [](HostSession&, int turn) {
            if (turn == 10) raise(SIGUSR1);
            return turn < 20;
        };
        HostSession session(Options(vorla::loop::ClosePolicy::Never, stats), [this] { return clockNow; });
        session.Run(host);
        return host;
    };
    const int status = InChild([&] {
        if (!std::freopen(log.c_str(), "w", stderr)) _exit(3);
        const ScriptedHost host = runWithStats(true);
        std::fflush(stderr);
        // One wake seen: the wait after the signal, and none after the pipe was drained.
        _exit(host.turns == 20 && host.wakesSeen == 1 ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string said = text.str();
    size_t lines = 0;
    for (size_t at = said.find("vorla stats: presenter scripted, display 160x120, frames ");
         at != std::string::npos; at = said.find("vorla stats: presenter scripted", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << said; // on SIGUSR1, and at the end
    EXPECT_NE(said.find(", recoloured frames 4, recolour ms per frame 1.500\n"), std::string::npos) << said;

    const int plain = InChild([&] { runWithStats(false); });
    ASSERT_TRUE(WIFSIGNALED(plain));
    EXPECT_EQ(WTERMSIG(plain), SIGUSR1);
}

} // namespace
