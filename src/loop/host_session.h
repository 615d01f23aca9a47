// The host skeleton: the life of one saver session that every live host off Windows shares, written
// once, the way a hack's function table is driven by one loop. A host (SDL/X11, Wayland) fills in
// SessionHost (its surfaces, its wait, its input and what can be seen, its counters) and hands it
// to HostSession::Run, which does the rest:
//
//   1. the signals: SIGTERM, SIGINT and SIGHUP end the session, SIGUSR1 asks for the stats line,
//      SIGCONT for a fresh frame; the handlers only note them (session_signals.h), and the host's
//      wait watches the self-pipe they write to;
//   2. the closing rules of the session's policy as the library's default procedure;
//   3. host.Open: the host's window or surfaces, and the saver window on them (OpenSaver);
//   4. the loop: host.Wait (at most until the saver loop's next step), host.Update (input through
//      SendInput, visibility and frames for the loop, the saver's start with StartSaver once its
//      window can be seen), SaverLoop::Step, host.Stepped, the stats line when asked; until the
//      rules close it, an end signal came, or the host cannot go on;
//   5. the teardown: the saver window destroyed (the saver stops its timer and tears down), the
//      debug log's account of what was left, host.TornDown, the stats line with --stats.
//
// The caller then releases the host's connections and calls EndByEndSignal (session_signals.h), so
// a session ended by a signal ends the process by it. The settings given for the run are profile
// overrides before the session starts (settings_overrides.h).
#pragma once

#include "loop/closing_rules.h"
#include "loop/saver_loop.h"

#include <chrono>
#include <optional>
#include <string>

namespace vorla::loop {

class HostSession;

// The presenter's counters for the stats line (a benchmark reads two of these lines to count the
// frames presented between them). The optional ones are left out where the host does not measure them.
struct SessionStats {
    std::string presenter;
    int width = 0;
    int height = 0;
    long frames = 0;
    std::optional<long> paletteUploads;
    long long rowsUploaded = 0;
    long long bytesUploaded = 0;
    long recolouredFrames = 0;
    double recolourSeconds = 0;
    struct Copies {
        long frames = 0;
        double seconds = 0;
    };
    std::optional<Copies> copies; // the copy of the looked-up picture into the window's memory
};

// What a host supplies. Each call returns false when the host cannot go on (it keeps why, and its
// exit code, for its caller): the session then ends as when it is closed.
class SessionHost {
  public:
    virtual ~SessionHost() = default;
    // Makes the host's window or surfaces and opens the saver window on them.
    virtual bool Open(HostSession& session) = 0;
    // Waits until input comes, timeoutMs pass, or wakeFd (the session's signals) is readable.
    virtual bool Wait(HostSession& session, int wakeFd, DWORD timeoutMs) = 0;
    // Takes in what came and tells the loop what can be seen. May close the session (Closing()).
    virtual bool Update(HostSession& session) = 0;
    // After each step of the loop.
    virtual bool Stepped(HostSession&) { return true; }
    // The saver window is gone and torn down: the host may show what it left (a black picture).
    virtual void TornDown(HostSession&) {}
    // The longest wait without a timer due (a host that looks at something now and then).
    virtual DWORD LongestWaitMs() const = 0;
    virtual SessionStats Stats() const = 0;
    // The host's window went away under it (the teardown's debug line says so, and nothing is shown).
    virtual bool WindowGone() const { return false; }
};

struct SessionOptions {
    loop::ClosePolicy policy = loop::ClosePolicy::Never;
    bool stats = false; // --stats: the stats line at the end and on SIGUSR1
    // Said after the settings in the debug log's start line (where they come from, when unusual).
    std::string settingsNote;
};

class HostSession {
  public:
    explicit HostSession(const SessionOptions& options, ClockSource clock = {});
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // The whole session, as above.
    void Run(SessionHost& host);

    SaverLoop& Loop() { return loop_; }
    const SaverLoop& Loop() const { return loop_; }
    loop::ClosingRules& Closing() { return closing_; }
    // The session ends at the next turn of its loop: closed by the rules, or by a signal.
    bool Ending() const;

    // ---- the saver window
    // The emulated display at width x height and the saver window over it (closing the one before);
    // false when the saver refused to start (the cursor in the hot corner). The start waits for
    // StartSaver.
    bool OpenSaver(int width, int height, POINT cursor);
    // The saver's start-up at its window's first erase-background request, once: the timers run
    // from then on. The debug log says where and with which presenter (presenterName).
    void StartSaver(const std::string& presenterName);
    bool SaverStarted() const { return started_; }
    bool HasSaverWindow() const { return window_ != nullptr; }
    // Closes the saver window for a restart (a new size): the saver tears down, and the next
    // OpenSaver starts it as a new process would.
    void CloseSaver();
    // Input to the saver window, and through it to the closing rules; straight to the rules while
    // there is no saver window (a window too small to start in).
    void SendInput(UINT message, WPARAM wParam, LPARAM lParam);

    void PrintStats(const SessionHost& host) const;

  private:
    void TearDown(SessionHost& host);

    SessionOptions options_;
    SaverLoop loop_;
    loop::ClosingRules closing_;
    HWND window_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool started_ = false;
    std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
};

} // namespace vorla::loop
