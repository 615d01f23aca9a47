// What OutputFile asks of the system, one file per system: output_file_posix.cpp and
// output_file_win32.cpp. output_file.cpp holds everything the two share.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace vorla::output {

class OutputFile;

namespace system {

// Checks that file's final name may be replaced (a regular file its owner may write, or nothing),
// sets target to what is replaced (the name, or the file a symbolic link there names) and creates
// the temporary file beside it, with the mode the final file should have. Returns its descriptor
// and sets temp to its name; throws through file.Fail when any of it cannot be done.
int CreateTemporary(const OutputFile& file, std::string& target, std::string& temp);

// The calls of the file's descriptor, each returning what the system's call returns, with errno
// set on a failure. WriteSome writes part of bytes, as much as one call takes.
long WriteSome(int fd, const char* bytes, size_t size);
FILE* OpenStream(int fd);
int Duplicate(int fd);
int SyncToDisk(int fd);
int Close(int fd);

// Removes a file by name; safe in a signal handler.
void Remove(const char* path);

// Moves temp over target in one step. Returns 0, an errno value, or -1 when the system gives none.
int Replace(const std::string& temp, const std::string& target);

// Makes the signals that end a process by default (that are not ignored) call handler.
void OnEndingSignals(void (*handler)(int));

} // namespace system
} // namespace vorla::output
