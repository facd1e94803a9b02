/*
 * Finds a top-level window by its title on a named X display and sends it a synthetic key press,
 * with Xlib's functions looked up at run time. All the lookups are checked before any function is
 * called, and the connection is closed before the library is unloaded. What goes wrong comes back
 * as text, and an empty string means success.
 */
#include "tests/runtime/x_key_press.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

namespace {

// Owns the library handle. If dlopen fails the handle is null, so each lookup gives null too and
// the caller has one check to make.
struct xlib {
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    ~xlib() {
        if (library) dlclose(library);
    }
    template <typename call> call find(const char* name) const {
        return library ? reinterpret_cast<call>(dlsym(library, name)) : nullptr;
    }
};

} // namespace

std::string x_press_key(const std::string& display_name, const std::string& title, unsigned long keysym) {
    const xlib x;
    const auto open_display = x.find<decltype(&XOpenDisplay)>("XOpenDisplay");
    const auto close_display = x.find<decltype(&XCloseDisplay)>("XCloseDisplay");
    const auto query_tree = x.find<decltype(&XQueryTree)>("XQueryTree");
    const auto fetch_name = x.find<decltype(&XFetchName)>("XFetchName");
    const auto free_data = x.find<decltype(&XFree)>("XFree");
    const auto keycode_of = x.find<decltype(&XKeysymToKeycode)>("XKeysymToKeycode");
    const auto send_event = x.find<decltype(&XSendEvent)>("XSendEvent");
    const auto sync = x.find<decltype(&XSync)>("XSync");
    if (!open_display || !close_display || !query_tree || !fetch_name || !free_data || !keycode_of ||
        !send_event || !sync)
        return "no Xlib";
    Display* display = open_display(display_name.c_str());
    if (!display) return "cannot open the display " + display_name;

    const Window root = DefaultRootWindow(display);
    Window unused_root = 0, unused_parent = 0, target = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (query_tree(display, root, &unused_root, &unused_parent, &children, &count)) {
        // Only direct children of the root are searched, and the first exact title match ends the
        // loop.
        for (unsigned i = 0; i < count && !target; ++i) {
            char* name = nullptr;
            if (fetch_name(display, children[i], &name) && name) {
                if (title == name) target = children[i];
                free_data(name);
            }
        }
        if (children) free_data(children);
    }
    std::string problem;
    if (target) {
        XEvent event;
        // Zeroing leaves no modifier keys set in the event.
        std::memset(&event, 0, sizeof event);
        event.xkey.type = KeyPress;
        event.xkey.display = display;
        event.xkey.window = target;
        event.xkey.root = root;
        event.xkey.keycode = keycode_of(display, keysym);
        event.xkey.same_screen = True;
        if (!send_event(display, target, True, KeyPressMask, &event)) problem = "XSendEvent failed";
        // Flushes the request and waits until the server has processed it, before the connection
        // goes away.
        sync(display, False);
    } else {
        problem = "no window titled " + title;
    }
    close_display(display);
    return problem;
}
