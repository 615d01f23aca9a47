// IdleWatch on a simulated desktop that behaves as a compositor does: an idle watch fires once when
// the user has been idle for its span since it was given, input moves it on, and the first input
// after it fired is reported as activity when asked. Input ends a running saver, as the saver does.
#include "idle/idle_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorla::idle {
namespace {

using Spans = std::vector<std::pair<Millis, Millis>>; // [from, to)

bool Within(const Spans& spans, Millis t) {
    for (const auto& [from, to] : spans)
        if (t >= from && t < to) return true;
    return false;
}

bool Among(const std::vector<Millis>& times, Millis t) {
    for (Millis at : times)
        if (at == t) return true;
    return false;
}

class SimulatedDesktop : public IdleSource, public SessionState, public SaverStarter {
  public:
    Millis now = 0;
    Spans inhibited, locked;
    bool startWorks = true;
    std::vector<Millis> starts; // every Start, whether it worked or not
    bool running = false;

    void WatchIdle(Millis span) override {
        span_ = span;
        due_ = now + span;
        fired_ = false;
        activeWanted_ = false;
    }
    void WatchActive() override { activeWanted_ = true; }
    bool Inhibited() override { return Within(inhibited, now); }
    bool Locked() override { return Within(locked, now); }
    bool Start() override {
        starts.push_back(now);
        running = startWorks;
        return startWorks;
    }

    // The user's input at now: what the watch hears of it.
    bool Input() {
        const bool active = fired_ && activeWanted_;
        if (fired_) activeWanted_ = false;
        fired_ = false;
        if (span_ > 0) due_ = now + span_;
        return active;
    }
    bool IdleDue() {
        if (span_ == 0 || fired_ || now < due_) return false;
        fired_ = true;
        return true;
    }

  private:
    Millis span_ = 0;
    Millis due_ = 0;
    bool fired_ = false;
    bool activeWanted_ = false;
};

struct Case {
    std::string name;
    std::vector<Millis> inputs;    // the user's input
    Spans inhibited;               // an inhibitor is held
    Spans locked;                  // the session is locked
    std::vector<Millis> saverEnds; // the saver ends by itself
    bool startWorks;
    std::vector<Millis> starts; // expected: when the saver is started, up to 20 s
};

constexpr Millis Delay = 2000;
constexpr Millis Step = 10;

std::vector<Millis> Simulate(const Case& c) {
    SimulatedDesktop desktop;
    desktop.inhibited = c.inhibited;
    desktop.locked = c.locked;
    desktop.startWorks = c.startWorks;
    IdleWatch watch(Delay, desktop, desktop, desktop);
    watch.Begin(0);
    for (Millis t = 0; t <= 20000; t += Step) {
        desktop.now = t;
        if (Among(c.inputs, t)) {
            if (desktop.Input()) watch.Active(t);
            if (desktop.running) { // input ends the saver
                desktop.running = false;
                watch.SaverEnded(t);
            }
        }
        if (Among(c.saverEnds, t) && desktop.running) {
            desktop.running = false;
            watch.SaverEnded(t);
        }
        if (desktop.IdleDue()) watch.Idle(t);
        if (const auto tick = watch.NextTick(); tick && *tick <= t) watch.Tick(t);
    }
    return desktop.starts;
}

std::string Times(const std::vector<Millis>& times) {
    std::string text;
    for (Millis t : times) text += (text.empty() ? "" : " ") + std::to_string(t);
    return "{" + text + "}";
}

TEST(IdleWatch, StartsTheSaverAtTheRightTimes) {
    const std::vector<Case> cases = {
        {"idle for the delay starts the saver, once", {}, {}, {}, {}, true, {2000}},
        {"input before the delay counts it from the input", {1500}, {}, {}, {}, true, {3500}},
        {"input ends the saver; the next idle stretch starts it again",
         {3000},
         {},
         {},
         {},
         true,
         {2000, 5000}},
        {"a saver that ends by itself is started again a delay later",
         {},
         {},
         {},
         {3000},
         true,
         {2000, 5000}},
        {"an inhibitor held at idleness: a delay of idleness after it ends",
         {},
         {{0, 6000}},
         {},
         {},
         true,
         {8000}},
        {"input after the inhibitor ended counts the delay from the input",
         {7000},
         {{0, 6000}},
         {},
         {},
         true,
         {9000}},
        {"an inhibitor held again while settling waits for its end",
         {},
         {{0, 3000}, {4000, 4500}},
         {},
         {},
         true,
         {7000}},
        {"an inhibitor that ends and input meanwhile: as after input",
         {4500},
         {{0, 4000}},
         {},
         {},
         true,
         {6500}},
        {"a locked session never gets the saver; input arms the watch again",
         {5000},
         {},
         {{0, 5000}},
         {},
         true,
         {7000}},
        {"locked and idle again: still nothing", {}, {}, {{0, 20001}}, {}, true, {}},
        {"a saver that cannot start is tried again after input and a delay",
         {4000},
         {},
         {},
         {},
         false,
         {2000, 6000}},
    };
    for (const Case& c : cases) EXPECT_EQ(Times(Simulate(c)), Times(c.starts)) << c.name;
}

// What the watch asks of the desktop: one idle watch at a time, armed again after the saver.
class CountingDesktop : public IdleSource, public SessionState, public SaverStarter {
  public:
    std::vector<Millis> spans;
    int activeWatches = 0, starts = 0;
    void WatchIdle(Millis span) override { spans.push_back(span); }
    void WatchActive() override { ++activeWatches; }
    bool Inhibited() override { return false; }
    bool Locked() override { return false; }
    bool Start() override { return ++starts > 0; }
};

TEST(IdleWatch, StaleReportsChangeNothing) {
    CountingDesktop desktop;
    IdleWatch watch(Delay, desktop, desktop, desktop);
    watch.Begin(0);
    watch.Active(100);     // input nobody asked about
    watch.SaverEnded(200); // no saver runs
    watch.Tick(300);
    EXPECT_EQ(watch.State(), WatchState::Armed);
    watch.Idle(2000);
    watch.Idle(2100); // a second report of the same stretch
    EXPECT_EQ(desktop.starts, 1);
    EXPECT_EQ(watch.State(), WatchState::Running);
    EXPECT_FALSE(watch.NextTick());
    watch.SaverEnded(5000);
    EXPECT_EQ(desktop.spans, (std::vector<Millis>{Delay, Delay}));
    EXPECT_EQ(desktop.activeWatches, 0);
}

} // namespace
} // namespace vorla::idle
