// A private X server for the window tests, so they run on machines without a
// display. The server picks a free display number itself.
#pragma once

#include <string>
#include <sys/types.h>

class xvfb_display {
  public:
    // Starts Xvfb with one screen of that size; `started()` tells whether it came up.
    explicit xvfb_display(int width = 1920, int height = 1080);
    ~xvfb_display();
    xvfb_display(const xvfb_display&) = delete;
    xvfb_display& operator=(const xvfb_display&) = delete;

    bool started() const { return !name_.empty(); }
    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    // Why the server is not there, when it is not.
    const std::string& problem() const { return problem_; }
    // Ends the server now, as a display that goes away under its clients.
    void stop();

  private:
    pid_t pid_ = -1;
    std::string name_;
    std::string problem_;
};
