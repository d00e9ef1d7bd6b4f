#pragma once
// libFuzzer entry support: the system ends the process on fatal input errors
// (std::exit). A fuzz binary links with -Wl,--wrap=exit, so that an exit while
// an input runs jumps back to the entry point instead, which then closes the
// files the abandoned run left open. Objects of the abandoned run are not
// freed; the fuzz binaries run without leak detection for that reason.
// Include in exactly one file of a fuzz binary.

#include <dirent.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdlib>
#include <iostream>
#include <set>
#include <streambuf>
#include <string>

extern "C" [[noreturn]] void __real_exit(int status);

namespace tarvoFuzz {

inline std::jmp_buf* jumpBack = nullptr;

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

/// Runs target on one input; a fatal exit inside it returns here.
template <class Target> void runGuarded(Target target) {
    static nullBuffer sink;
    std::cout.rdbuf(&sink);
    const std::set<int> before = openDescriptors();
    std::jmp_buf here;
    if (setjmp(here) == 0) {
        jumpBack = &here;
        target();
    }
    jumpBack = nullptr;
    for (int fd : openDescriptors())
        if (!before.count(fd)) close(fd);
}

} // namespace tarvoFuzz

extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (tarvoFuzz::jumpBack) std::longjmp(*tarvoFuzz::jumpBack, 1);
    __real_exit(status);
}
