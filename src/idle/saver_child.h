// The saver that the idle watcher starts: this same program (/proc/self/exe, no shell) with -s and
// the options given with --idle, one at a time.
#pragma once

#include "idle/idle_watch.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vorla::idle {

class SaverChild : public SaverStarter {
  public:
    // args: the saver's arguments after the program name ("-s", then the options given with --idle).
    explicit SaverChild(std::vector<std::string> args);

    // Starts the saver with the signals the watcher blocks unblocked and at their defaults; false
    // (said on stderr) when it could not be started.
    bool Start() override;
    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The saver's wait status once it has ended (reaped, not running any more); nullopt while it runs
    // or when none was started.
    std::optional<int> Reap();
    // Sends signal to a running saver and waits for it to end: SIGKILL after graceMs.
    void Stop(int signal, int graceMs);

  private:
    std::vector<std::string> args_;
    pid_t pid_ = 0;
};

// "exit 0", "signal 15 (Terminated)": how a saver's wait status reads in a message.
std::string DescribeWaitStatus(int status);

} // namespace vorla::idle
