// A fresh directory per test, removed afterwards, with helpers to plant and read files byte for byte.
#pragma once

#include "platform/emu/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vorla::testing {

// Owns one directory on disk for as long as the object lives. Copying is ruled out because the
// first copy destroyed would delete the directory under the other.
class ScratchDir {
  public:
    // mkdtemp replaces the X's in the string itself, so after success the pattern holds the real
    // path.
    ScratchDir() {
        std::string pattern = ::testing::TempDir() + "vorla-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    // Owner permissions come back first, as a test may have taken them away and removal would then
    // fail. Errors go into the code object and do not throw out of the destructor.
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Writes by length, so NUL bytes are kept, and binary mode leaves line endings alone. The stream
// closes on return, which makes the bytes visible to the next reader.
inline void PlantFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives nullopt, which keeps it apart from an empty file.
inline std::optional<std::string> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in directory dir, sorted.
inline std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so without the sort comparisons with a list would
    // depend on the file system.
    std::sort(names.begin(), names.end());
    return names;
}

// Follows symlinks and drops the file type bits; a failed stat gives 0.
inline unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

// Sets or removes an environment variable for one test and puts it back afterwards.
class EnvGuard {
  public:
    // An optional keeps "was not set" apart from "was set to nothing", so the destructor restores
    // either one correctly.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~EnvGuard() { Set(saved_ ? saved_->c_str() : nullptr); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    void Set(const char* value) const {
        if (value != nullptr)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

// A fresh kernel whose settings directory is a scratch directory of the test's own.
class ProfileFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        vorla::emu::ResetKernel();
        vorla::emu::SetSettingsDirectory(dir.path());
    }
    void TearDown() override { vorla::emu::ResetKernel(); }
    // The file that the bare name "control.ini" resolves to while the settings directory is dir.
    std::string File() const { return dir / "control.ini"; }
    // As a member it exists before SetUp and outlives TearDown, so the kernel is reset while the
    // directory is still there.
    ScratchDir dir;
};

} // namespace vorla::testing
