// A desktop session has one name however its display is spelt: the X screen by its canonical
// number and screen, the Wayland compositor by its socket's device and inode.
#include "loop/session_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using vorla::loop::WaylandSessionName;
using vorla::loop::X11SessionName;

namespace {

TEST(X11SessionName, EverySpellingOfOneScreenIsOneName) {
    for (const char* display : {":340", ":0340", "unix:340", "unix:340.0", ":340.0", "unix/:340", ":340.00"})
        EXPECT_EQ(X11SessionName(display), "x11-:340.0") << display;
    struct Case {
        const char* display;
        const char* name;
    };
    for (const Case& c :
         {Case{":340.1", "x11-:340.1"}, Case{":0", "x11-:0.0"}, Case{":00", "x11-:0.0"},
          // Over TCP, even to this machine, another server may answer (ssh's forwarding).
          Case{"localhost:10", "x11-localhost:10.0"}, Case{"LocalHost:010.0", "x11-localhost:10.0"},
          Case{"tcp/localhost:10", "x11-localhost:10.0"},
          // What does not parse keeps its text (the display cannot be opened anyway).
          Case{"nonsense", "x11-nonsense"}, Case{":x", "x11-:x"}, Case{":1.x", "x11-:1.x"}, Case{"", "x11-"}})
        EXPECT_EQ(X11SessionName(c.display), c.name) << c.display;
}

class WaylandSessionNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorla-session-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top_ = pattern;
        runtime_ = top_ + "/rt";
        std::filesystem::create_directory(runtime_);
        Listen(runtime_ + "/wayland-1");
        Listen(runtime_ + "/wayland-2");
    }
    void TearDown() override {
        for (int fd : sockets_) close(fd);
        std::filesystem::remove_all(top_);
    }
    void Listen(const std::string& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        sockets_.push_back(fd);
    }
    std::string top_, runtime_;
    std::vector<int> sockets_;
};

TEST_F(WaylandSessionNameTest, EverySpellingOfOneSocketIsOneName) {
    const std::string name = WaylandSessionName("wayland-1", runtime_);
    EXPECT_EQ(name.rfind("wayland-", 0), 0u);
    EXPECT_NE(name, "wayland-wayland-1");
    for (const std::string& display :
         {std::string("./wayland-1"), runtime_ + "/wayland-1", runtime_ + "//wayland-1",
          runtime_ + "/./wayland-1", std::string("../rt/wayland-1")})
        EXPECT_EQ(WaylandSessionName(display, runtime_), name) << display;
    // The runtime directory spelt with a trailing '/' finds the same socket.
    EXPECT_EQ(WaylandSessionName("wayland-1", runtime_ + "/"), name);
    EXPECT_NE(WaylandSessionName("wayland-2", runtime_), name);
    // A socket that is not there: the name as given (no compositor answers there anyway).
    EXPECT_EQ(WaylandSessionName("wayland-9", runtime_), "wayland-wayland-9");
}

} // namespace
