// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, no file of this process grows beyond Bytes: a write past it fails with
// EFBIG as on a full disk, for root as well (which ignores a folder's mode). Files already
// larger stay readable and unchanged.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        fHandler = std::signal(SIGXFSZ, SIG_IGN);
        fHave = getrlimit(RLIMIT_FSIZE, &fOld) == 0;
        rlimit r = fOld;
        r.rlim_cur = Bytes;
        fActive = fHave && setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    ~TFileSizeLimit() {
        if (fHave) setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Active() const { return fActive; }

private:
    rlimit fOld{};
    bool fHave = false, fActive = false;
    void (*fHandler)(int) = SIG_DFL;
};
