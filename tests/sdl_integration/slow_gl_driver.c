// Preloaded into the saver by the OpenGL probe's tests, it stands in for an OpenGL driver that
// hangs while it loads (dlopen of libGL never returns), or with SLOW_GL_DRIVER_MS set, for one
// that takes that many milliseconds and then works.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

void* dlopen(const char* file, int mode) {
    static void* (*real)(const char*, int);
    if (!real) real = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
    if (file && strstr(file, "libGL.so")) {
        const char* ms = getenv("SLOW_GL_DRIVER_MS");
        if (!ms || !*ms)
            for (;;) pause();
        const long wait = atol(ms);
        struct timespec left = {wait / 1000, (wait % 1000) * 1000000L};
        while (nanosleep(&left, &left) != 0) {
        }
    }
    return real(file, mode);
}
