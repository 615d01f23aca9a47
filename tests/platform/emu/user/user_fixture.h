// A clean USER emulation on a virtual clock for every test, and a log of the messages that reached
// the windows' procedures.
#pragma once

#include "platform/emu/kernel.h"
#include "platform/emu/user.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

struct LoggedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    bool operator==(const LoggedMessage&) const = default;
};

inline void PrintTo(const LoggedMessage& m, std::ostream* os) {
    *os << "{window " << static_cast<const void*>(m.window) << ", message 0x" << std::hex << m.message
        << std::dec << ", wParam " << m.wParam << "}";
}

inline std::vector<LoggedMessage>& MessageLog() {
    static std::vector<LoggedMessage> log;
    return log;
}

// Logs every message and hands it to DefWindowProcA.
inline LRESULT LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageLog().push_back(LoggedMessage{window, message, wParam});
    return vorla::emu::DefWindowProcA(window, message, wParam, lParam);
}

inline std::vector<LoggedMessage> LoggedOnly(UINT message) {
    std::vector<LoggedMessage> only;
    for (const LoggedMessage& m : MessageLog()) {
        if (m.message == message) only.push_back(m);
    }
    return only;
}

class UserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vorla::emu::ResetKernel();
        vorla::emu::ResetUser();
        vorla::emu::SetDesktopSize(0, 0);
        vorla::emu::UseVirtualClock(1000);
        MessageLog().clear();
    }
    void TearDown() override {
        vorla::emu::ResetUser();
        vorla::emu::ResetKernel();
    }
};
