/*
 * Drives one saver session from taking the clock to the final stats line. Run alternates the
 * host's wait and update with the saver loop's step, and the host calls back into the same object
 * to open and start the saver and to send input. window_ and started_ tie these calls together: a
 * start needs an open window and happens once for each window. TearDown runs however the loop
 * ended.
 */
#include "loop/host_session.h"

#include "loop/debug_log.h"
#include "loop/saver_window_cycle.h"
#include "loop/session_signals.h"
#include "platform/win32.h"
#include "settings/saver_shell.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace vorla::loop {

HostSession::HostSession(const SessionOptions& options, ClockSource clock)
    : options_(options), loop_(std::move(clock)), closing_(options.policy) {}

HostSession::~HostSession() {
    // TearDown leaves window_ null, so this acts only on a window that no TearDown has destroyed.
    if (window_) DestroyWindow(window_);
}

bool HostSession::Ending() const {
    return closing_.CloseRequested() || EndSignal() != 0;
}

bool HostSession::OpenSaver(int width, int height, POINT cursor) {
    if (window_) CloseSaver();
    width_ = width;
    height_ = height;
    window_ = loop::OpenSaverWindow(width, height, cursor);
    // Cleared even if opening failed; StartSaver then returns because there is no window.
    started_ = false;
    return window_ != nullptr;
}

void HostSession::StartSaver(const std::string& presenterName) {
    // A host may call this on every update: only the first call with a window has an effect.
    if (started_ || !window_) return;
    started_ = true;
    loop::StartSaver(window_, loop_);
    Debug("started: " + std::to_string(width_) + "x" + std::to_string(height_) + ", presenter " +
          presenterName);
    // Debug checks this itself; asking here avoids building the list for nothing.
    if (DebugEnabled()) {
        std::string values;
        for (const SettingDescription& s : Settings)
            values += std::string(" ") + s.key + "=" + std::to_string(SettingValue(s.id));
        Debug("settings:" + values + options_.settingsNote);
    }
}

void HostSession::CloseSaver() {
    loop::CloseSaverWindow(window_);
    window_ = nullptr;
    started_ = false;
}

void HostSession::SendInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (window_)
        SendMessageA(window_, message, wParam, lParam);
    else
        closing_.Handle(nullptr, message, wParam, lParam);
}

void HostSession::Run(SessionHost& host) {
    // Comes first because it selects the tick source behind loop_.Now() and resets the loop's
    // delivery and present times to it.
    loop_.TakeClock();
    CatchSessionSignals(options_.stats);
    closing_.Install();
    if (host.Open(*this)) {
        // The first turn does not wait: whatever the host opened is looked at at once.
        StepResult step;
        step.wakes = true;
        step.wakeAt = loop_.Now();
        while (!Ending()) {
            // A wake at 1040 seen at 1000 waits 40 ms, or less if the host's longest wait is
            // shorter. Without a wake the host's limit applies.
            const DWORD wait = SaverLoop::WaitMs(step, loop_.Now(), host.LongestWaitMs());
            const bool goesOn = host.Wait(*this, SignalWakeFd(), wait);
            // Done after every wait: bytes left in the pipe would make the next wait return at
            // once.
            DrainSignalWakes();
            if (!goesOn || Ending()) break;
            if (!host.Update(*this)) break;
            // Update may have passed on input that closes the session, so this is asked again and
            // the saver gets no further step.
            if (Ending()) break;
            step = loop_.Step();
            if (!host.Stepped(*this)) break;
            if (TakeStatsRequest()) PrintStats(host);
        }
    }
    // Also reached when Open failed, so TearDown has to work without a saver window.
    TearDown(host);
}

void HostSession::TearDown(SessionHost& host) {
    // Read before the window is destroyed; afterwards the timer is gone and the log would say "not
    // needed".
    const bool started = SaverShell.AnimationTimer != 0;
    // WM_DESTROY: the saver stops its timer and tears everything down.
    if (window_) DestroyWindow(window_);
    // Cleared before host.TornDown, so the host sees no saver window and the destructor does not
    // destroy it twice.
    window_ = nullptr;
    // Taken after the destruction, so the counts show what the saver did not release.
    const emu::GdiCounters counters = emu::GetGdiCounters();
    Debug(std::string(host.WindowGone() ? "window gone" : "closing") + "; teardown " +
          (started ? "ran" : "not needed") + ": " + std::to_string(counters.liveDCs) +
          " device contexts and " + std::to_string(counters.livePalettes) + " palettes left");
    if (!host.WindowGone()) host.TornDown(*this);
    if (options_.stats) PrintStats(host);
}

void HostSession::PrintStats(const SessionHost& host) const {
    const SessionStats s = host.Stats();
    if (s.presenter.empty()) return; // nothing presents yet
    std::timespec cpu{};
    // CPU time of the whole process, all threads included.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const double uptime = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count();
    std::string line = "vorla stats: presenter " + s.presenter + ", display " + std::to_string(s.width) +
                       "x" + std::to_string(s.height) + ", frames " + std::to_string(s.frames);
    char text[512]; // room for every field at its widest: a cut line would lose the last figures
    if (s.paletteUploads) line += ", palette uploads " + std::to_string(*s.paletteUploads);
    // Averages print 0 when there are no frames instead of dividing by zero; 1200000 bytes over
    // 600 frames print 2000.
    std::snprintf(
        text, sizeof text,
        ", rows uploaded %lld, bytes uploaded %lld, bytes per frame %.0f, process cpu %.3f s, uptime "
        "%.3f s, recoloured frames %ld, recolour ms per frame %.3f",
        s.rowsUploaded, s.bytesUploaded, s.frames ? static_cast<double>(s.bytesUploaded) / s.frames : 0.0,
        static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9, uptime, s.recolouredFrames,
        s.recolouredFrames ? 1000 * s.recolourSeconds / s.recolouredFrames : 0.0);
    line += text;
    if (s.copies) {
        // Copies have their own frame count: 0.5 s over 250 copied frames prints 2.000.
        std::snprintf(text, sizeof text, ", memcpy ms per frame %.3f",
                      s.copies->frames ? 1000 * s.copies->seconds / s.copies->frames : 0.0);
        line += text;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace vorla::loop
