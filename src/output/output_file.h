// An output of vorla-render, written to a temporary file beside its final name and renamed into place
// only when every output is complete: a failure (a bad path, a full disk, a size limit) leaves the
// file that was there before, or no file, and never a partial one. The final name is not opened, so
// a FIFO or a device there cannot block or be written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace vorla::output {

// Why an output could not be written, as one line: "cannot write PATH: REASON".
struct OutputError : std::runtime_error {
    OutputError(const std::string& path, const std::string& reason);
};

class OutputFile {
  public:
    // Creates the temporary file. Throws OutputError when the directory cannot take it, or when the
    // name is taken by something other than a regular file (a directory, a FIFO, a device).
    explicit OutputFile(std::string path);
    ~OutputFile(); // removes the temporary file unless it was committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The name the user gave.
    const std::string& Path() const { return path_; }

    // Writes all of bytes; throws OutputError with the system's reason.
    void Write(const void* bytes, size_t size);
    // A stdio stream on the file, for libraries that write through one; Finish closes it.
    FILE* Stream();
    // A descriptor of the file that the caller owns and closes (for libraries that take one).
    int DuplicateDescriptor();
    // Flushes everything to the disk and closes the file; throws OutputError when that fails.
    void Finish();
    // Puts the finished file in place of its final name; throws OutputError when that fails.
    void Commit();

    // Throws OutputError for this file with the reason of error (an errno value), or with fallback
    // when error is 0.
    [[noreturn]] void Fail(int error, const char* fallback = "write failed") const;

  private:
    std::string path_;   // as given
    std::string target_; // what is replaced: the path, or the file a symbolic link names
    std::string temp_;
    int fd_ = -1;
    FILE* stream_ = nullptr;
    bool finished_ = false;
    bool committed_ = false;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of unfinished outputs before the
// process ends by the signal.
void RemoveTemporariesOnSignals();

} // namespace vorla::output
