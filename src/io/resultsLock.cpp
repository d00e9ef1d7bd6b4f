#include "io/resultsLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <utility>

#include "io/printer.h"

const char* const resultsLock::fileName = "tarvo.lock";

namespace {

// Holder line of the lock file, such as "process 4711, started 2026-12-25 13:20:05 UTC".
std::string holderText() {
    char when[64] = "an unknown time";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return "process " + std::to_string(long(getpid())) + ", started " + when;
}

std::string readHolder(int fd) {
    char text[256];
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, n > 0 ? size_t(n) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r'))
        holder.pop_back();
    return holder.empty() ? "a run that has not yet written its name" : holder;
}

} // namespace

resultsLock::~resultsLock() {
    release();
}

resultsLock::resultsLock(resultsLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

resultsLock& resultsLock::operator=(resultsLock&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

void resultsLock::acquire(const std::string& directory) {
    release();
    const std::string path =
        directory + (!directory.empty() && directory.back() == '/' ? "" : "/") + fileName;
    // A holder removes the file when it is done; a lock taken on a file that was
    // removed meanwhile is no lock on the directory, so the file is opened again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            printer::fatalError("Cannot create the lock file " + path +
                                " of the results directory: " + std::strerror(errno) + ".");
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const std::string holder = readHolder(fd);
            if (error == EWOULDBLOCK) {
                ::close(fd);
                printer::fatalError("The results directory " + directory +
                                    " is in use by another run (" + holder + "; lock file " + path +
                                    "). Two runs on one directory would overwrite each "
                                    "other's results: wait for it to end, or choose another "
                                    "results directory with -o (API.output).");
            }
            // A file system without locks (some network file systems): the run goes
            // on unguarded rather than not at all.
            std::cout << "WARNING: Cannot lock the results directory " << directory << " ("
                      << std::strerror(error)
                      << "): nothing keeps a second run from writing into it at the same time."
                      << std::endl;
            m_fd = fd;
            m_path = path;
            return;
        }
        struct stat opened, named;
        if (fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            const std::string holder = holderText() + "\n";
            m_fd = fd;
            m_path = path;
            if (ftruncate(fd, 0) != 0 ||
                pwrite(fd, holder.data(), holder.size(), 0) != ssize_t(holder.size()))
                printer::fatalError("Cannot write the lock file " + path + ".");
            return;
        }
        ::close(fd);
    }
    printer::fatalError("Cannot lock the results directory " + directory +
                        ": its lock file keeps being replaced.");
}

void resultsLock::release() {
    if (m_fd < 0) return;
    // Removed while still held, so that no other run can take a lock on a file
    // that is about to disappear.
    unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}
