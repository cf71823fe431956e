#pragma once
// Files may grow to `bytes` at most while the object lives; a write past it
// fails with EFBIG (the signal it would raise is ignored meanwhile). It cuts
// a write short part-way as a full disk does, and holds for root too.
#include <csignal>
#include <sys/resource.h>

namespace vel::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit() {
        if (set_) setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return set_; }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
    bool set_ = false;
};

} // namespace vel::test
