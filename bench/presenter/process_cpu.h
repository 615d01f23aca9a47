// The CPU time of another process, as the kernel accounts it to each of its threads
// (/proc/<pid>/task/*/schedstat, in nanoseconds), for the benchmarks that measure a process they
// started or an X server.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <string>

// CPU seconds of every thread of process pid so far; -1 when there is no such process.
inline double ProcessCpuSeconds(long pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return -1;
    double total = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (FILE* f = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
            unsigned long long ns = 0;
            if (std::fscanf(f, "%llu", &ns) == 1) total += static_cast<double>(ns) / 1e9;
            std::fclose(f);
        }
    }
    closedir(dir);
    return total;
}
