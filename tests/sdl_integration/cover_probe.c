// Preloaded into the saver by cover_first_test.sh: as the saver calls SDL_Init, it asks the X server
// on a connection of its own whether a window named "Kel Vorla" is on the screen already, and says
// so on stderr ("cover probe: mapped" or "cover probe: none") before SDL's start goes on. It also
// says what XCOMPOSEFILE is during SDL_Init and afterwards, as SDL takes or makes the window
// ("compose file: during D, after A"; "(unset)" for none).
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int SaverWindowViewable(Display* display) {
    Window root = 0, parent = 0, *children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    int found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = NULL;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name && strcmp(name, "Kel Vorla") == 0 &&
            XGetWindowAttributes(display, children[i], &attributes))
            found = attributes.map_state == IsViewable;
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

static const char* ComposeFile(void) {
    const char* value = getenv("XCOMPOSEFILE");
    return value ? value : "(unset)";
}

static char composeDuringInit[256];

static void SayComposeFileAfterInit(void) {
    static int said;
    if (said) return;
    said = 1;
    fprintf(stderr, "compose file: during %s, after %s\n", composeDuringInit, ComposeFile());
}

void* SDL_CreateWindowFrom(const void* data) {
    static void* (*real)(const void*);
    if (!real) real = (void* (*)(const void*))dlsym(RTLD_NEXT, "SDL_CreateWindowFrom");
    SayComposeFileAfterInit();
    return real(data);
}

void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags) {
    static void* (*real)(const char*, int, int, int, int, uint32_t);
    if (!real) real = (void* (*)(const char*, int, int, int, int, uint32_t))dlsym(RTLD_NEXT, "SDL_CreateWindow");
    SayComposeFileAfterInit();
    return real(title, x, y, w, h, flags);
}

int SDL_Init(uint32_t flags) {
    snprintf(composeDuringInit, sizeof composeDuringInit, "%s", ComposeFile());
    static int (*real)(uint32_t);
    if (!real) real = (int (*)(uint32_t))dlsym(RTLD_NEXT, "SDL_Init");
    Display* display = XOpenDisplay(NULL);
    if (display) {
        fprintf(stderr, "cover probe: %s\n", SaverWindowViewable(display) ? "mapped" : "none");
        XCloseDisplay(display);
    } else {
        fprintf(stderr, "cover probe: no display\n");
    }
    return real(flags);
}
