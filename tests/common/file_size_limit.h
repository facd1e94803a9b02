// A full disk on demand: while the object lives, a write past `bytes` into any
// file fails with EFBIG (SIGXFSZ is ignored meanwhile), as on a full disk.
#pragma once

#include <csignal>
#include <sys/resource.h>

struct file_size_limit {
    rlimit saved{};
    struct sigaction saved_action {};
    explicit file_size_limit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &saved_action);
        getrlimit(RLIMIT_FSIZE, &saved);
        const rlimit lower{bytes, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &saved_action, nullptr);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
};
