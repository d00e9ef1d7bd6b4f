#pragma once
// libFuzzer entry support: a fatal input error throws tarvoError, which the
// entry point catches; the objects of the abandoned run are destroyed on the
// way out, and any descriptor it still left open is closed.
// Include in exactly one file of a fuzz binary.

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <streambuf>
#include <string>

#include "io/tarvoError.h"

namespace tarvoFuzz {

/// Console output discarded: the fatal messages would dominate the run time.
class nullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline std::set<int> openDescriptors() {
    std::set<int> fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        for (dirent* e = readdir(dir); e; e = readdir(dir))
            if (e->d_name[0] != '.' && std::atoi(e->d_name) != own)
                fds.insert(std::atoi(e->d_name));
        closedir(dir);
    }
    return fds;
}

/// A writable directory of this process for the files of the targets.
inline const std::string& workDirectory() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string path = std::string(base && *base ? base : "/tmp") + "/tarvoFuzz.XXXXXX";
        return std::string(mkdtemp(path.data()) ? path : ".");
    }();
    return dir;
}

/// Runs target on one input; a fatal error inside it returns here.
template <class Target> void runGuarded(Target target) {
    static nullBuffer sink;
    std::cout.rdbuf(&sink);
    const std::set<int> before = openDescriptors();
    try {
        target();
    } catch (const tarvoError&) {
    }
    for (int fd : openDescriptors())
        if (!before.count(fd)) close(fd);
}

} // namespace tarvoFuzz
