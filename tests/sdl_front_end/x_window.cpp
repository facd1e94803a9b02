/*
 * Finds the Xlib functions by name at run time and uses them for two jobs. Reading a window
 * borrows SDL's X connection, syncs it and turns the server's image into a picture. Granting
 * fullscreen works on a second connection that the manager opens and closes itself: it collects
 * client messages sent to the root window, then resizes the windows that asked. Both jobs load the
 * library first and pass any problem on as text, which becomes the message of a failed assertion.
 */
#include "x_window.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <vector>

// SDL loads Xlib at run time instead of linking it, and so does the test.
struct xlib_calls {
    // The pointers below are valid only while this handle is open, so a connection opened through
    // them must be closed before this struct is destroyed.
    void* library = nullptr;
    Display* display = nullptr; // the connection the calls go to
    decltype(&XOpenDisplay) open_display = nullptr;
    decltype(&XCloseDisplay) close_display = nullptr;
    decltype(&XSelectInput) select_input = nullptr;
    decltype(&XPending) pending = nullptr;
    decltype(&XNextEvent) next_event = nullptr;
    decltype(&XInternAtom) intern_atom = nullptr;
    decltype(&XGetImage) get_image = nullptr;
    decltype(&XGetWindowAttributes) get_window_attributes = nullptr;
    decltype(&XMoveResizeWindow) move_resize_window = nullptr;
    decltype(&XSync) sync = nullptr;

    // Empty when every call was found.
    std::string load() {
        library = SDL_LoadObject("libX11.so.6");
        if (!library) return std::string("no Xlib: ") + SDL_GetError();
        std::string missing;
        find(open_display, "XOpenDisplay", &missing);
        find(close_display, "XCloseDisplay", &missing);
        find(select_input, "XSelectInput", &missing);
        find(pending, "XPending", &missing);
        find(next_event, "XNextEvent", &missing);
        find(intern_atom, "XInternAtom", &missing);
        find(get_image, "XGetImage", &missing);
        find(get_window_attributes, "XGetWindowAttributes", &missing);
        find(move_resize_window, "XMoveResizeWindow", &missing);
        find(sync, "XSync", &missing);
        // Each missing name brings its own leading space, so two failures give "Xlib lacks
        // XPending XSync".
        return missing.empty() ? missing : "Xlib lacks" + missing;
    }

    ~xlib_calls() {
        if (library) SDL_UnloadObject(library);
    }

  private:
    // The cast takes its type from the field, which has it from Xlib's own declaration. The search
    // goes on after a failure so that one message names every missing call.
    template <typename call> void find(call& to, const char* name, std::string* missing) {
        to = reinterpret_cast<call>(SDL_LoadFunction(library, name));
        if (!to) *missing += std::string(" ") + name;
    }
};

namespace {

std::string read_pixels(const xlib_calls& x, Window window, x_window_picture* picture) {
    XWindowAttributes attributes{};
    if (!x.get_window_attributes(x.display, window, &attributes)) return "no window attributes";
    XImage* image =
        x.get_image(x.display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return "XGetImage failed";
    // With these masks the low 24 bits of a pixel already are 0xRRGGBB, so the loop only has to
    // mask off the bits above. With other masks the picture stays untouched.
    const bool eight_bit_rgb =
        image->red_mask == 0xFF0000 && image->green_mask == 0x00FF00 && image->blue_mask == 0x0000FF;
    if (eight_bit_rgb) {
        picture->width = attributes.width;
        picture->height = attributes.height;
        // The cast comes before the product, so the multiplication is done in size_t and not in
        // int.
        picture->pixels.resize(size_t(attributes.width) * attributes.height);
        for (int y = 0; y < attributes.height; ++y)
            for (int x_pos = 0; x_pos < attributes.width; ++x_pos)
                picture->pixels[size_t(y) * attributes.width + x_pos] =
                    static_cast<uint32_t>(XGetPixel(image, x_pos, y) & 0xFFFFFF);
    }
    // Needed in both cases, as the image belongs to the caller. XDestroyImage and XGetPixel are
    // macros that call through pointers inside the image, so they need no entry in xlib_calls.
    XDestroyImage(image);
    return eight_bit_rgb ? "" : "the screen is not 8-bit RGB";
}

} // namespace

::testing::AssertionResult x_read_window(SDL_Window* window, x_window_picture* picture) {
    SDL_SysWMinfo info;
    // SDL checks this version before it fills in the rest, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return ::testing::AssertionFailure()
               << "the window is not on X11 but on SDL's "
               << (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "no") << " video driver";
    xlib_calls x;
    std::string problem = x.load();
    if (problem.empty()) {
        // SDL's own connection, so everything it sent is there before the read.
        x.display = info.info.x11.display;
        // False keeps the queued events. True would discard events that SDL has yet to read on
        // this connection.
        x.sync(x.display, False);
        problem = read_pixels(x, info.info.x11.window, picture);
    }
    if (!problem.empty()) return ::testing::AssertionFailure() << problem;
    return ::testing::AssertionSuccess();
}

x_fullscreen_manager::x_fullscreen_manager(const std::string& display_name) : x_(new xlib_calls) {
    problem_ = x_->load();
    if (!problem_.empty()) return;
    x_->display = x_->open_display(display_name.c_str());
    if (!x_->display) {
        problem_ = "cannot connect to " + display_name;
        return;
    }
    // Requests to a manager go to the root window as client messages.
    x_->select_input(x_->display, DefaultRootWindow(x_->display), SubstructureNotifyMask);
    // Waits until the server has handled the selection, so a request sent after the constructor
    // returns is not missed.
    x_->sync(x_->display, False);
}

x_fullscreen_manager::~x_fullscreen_manager() {
    // Runs before x_ is destroyed, while the library is still loaded. A null display means that no
    // connection was opened, and close_display may be null too.
    if (x_->display) x_->close_display(x_->display);
}

::testing::AssertionResult x_fullscreen_manager::listening() const {
    if (problem_.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problem_;
}

int x_fullscreen_manager::grant_requests() {
    if (!x_->display) return 0;
    Display* display = x_->display;
    const Atom state = x_->intern_atom(display, "_NET_WM_STATE", False);
    const Atom fullscreen = x_->intern_atom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // In a _NET_WM_STATE message the first value is the action, where 1 means add, and the next
    // two name up to two states to change.
    constexpr long add = 1;
    // The round trip brings in the events the server has already sent to this connection, so the
    // loop below can drain them without blocking.
    x_->sync(display, False);
    // Only windows still there at the end: SDL may replace its window once it
    // knows the renderer, and the first one asked too.
    std::vector<Window> asking;
    while (x_->pending(display) > 0) {
        XEvent event;
        x_->next_event(display, &event);
        if (event.type == DestroyNotify) std::erase(asking, event.xdestroywindow.window);
        if (event.type != ClientMessage || event.xclient.message_type != state) continue;
        const long* data = event.xclient.data.l;
        if (data[0] == add && (Atom(data[1]) == fullscreen || Atom(data[2]) == fullscreen))
            asking.push_back(event.xclient.window);
    }
    for (const Window window : asking)
        x_->move_resize_window(display, window, 0, 0,
                               static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display))),
                               static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display))));
    // The new sizes are in force on the server before the caller goes on.
    x_->sync(display, False);
    return static_cast<int>(asking.size());
}
