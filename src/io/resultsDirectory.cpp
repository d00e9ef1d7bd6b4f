#include "io/resultsDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/printer.h"

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& what) {
    printer::fatalError("The result file " + path + " " + what +
                        ". tarvo writes only regular files of a results directory and never "
                        "through a link, which could make it overwrite a file elsewhere: "
                        "remove it, or choose another results directory.");
}

enum class opening { done, failed, link, special };

// Opens path as a regular file without following a link in its last part and
// hands the stream an open of that very file: /proc/self/fd/N names the open
// file itself, so no link swapped in between the check and the stream's own
// open can redirect it.
template <class Stream>
opening openNoFollow(Stream& file, const std::string& path, std::ios::openmode mode) {
    const bool writes = (mode & (std::ios::out | std::ios::app)) != 0;
    const int flags = (writes ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        if (errno == ELOOP) return opening::link;
        if (errno == EISDIR || errno == ENXIO) return opening::special;
        // No permission, no directory: the stream stays closed; the reader's
        // result files then stop the run, naming the file.
        return opening::failed;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return opening::special;
    }
    file.open("/proc/self/fd/" + std::to_string(fd), mode);
    // Without /proc the path is opened; its last part was a regular file a moment ago.
    if (!file.is_open()) file.open(path, mode);
    ::close(fd);
    return file.is_open() ? opening::done : opening::failed;
}

void refuseUnsafe(opening result, const std::string& path) {
    if (result == opening::link) refuse(path, "is a symbolic link");
    if (result == opening::special) refuse(path, "is not a regular file");
}

} // namespace

bool resultsDirectory::sameDirectory(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat first, second;
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    return S_ISDIR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void resultsDirectory::create(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0) return;
    int error = errno;
    if (error == ENOENT) {
        // Missing parents are made as well (-o results/case in a fresh checkout).
        for (std::size_t at = path.find('/', 1); at != std::string::npos;
             at = path.find('/', at + 1)) {
            const std::string parent = path.substr(0, at);
            if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) break;
        }
        if (mkdir(path.c_str(), 0755) == 0) return;
        error = errno;
    }
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
    if (error == EEXIST)
        printer::fatalError(
            "The results directory " + path +
            " exists but is not a directory. Choose another name (-o, or API.output of a "
            "coupled run).");
    printer::fatalError("Cannot create the results directory " + path + ": " +
                        std::strerror(error) + ".");
}

void resultsDirectory::open(std::fstream& file, const std::string& path, std::ios::openmode mode) {
    refuseUnsafe(openNoFollow(file, path, mode), path);
}

void resultsDirectory::open(std::ofstream& file, const std::string& path, std::ios::openmode mode) {
    refuseUnsafe(openNoFollow(file, path, mode | std::ios::out), path);
}

bool resultsDirectory::tryOpen(std::ofstream& file, const std::string& path,
                               std::ios::openmode mode) {
    return openNoFollow(file, path, mode | std::ios::out) == opening::done;
}

bool resultsDirectory::cut(const std::string& path, long length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT; // nothing to cut
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok && info.st_size > length) ok = ftruncate(fd, off_t(length)) == 0;
    ::close(fd);
    return ok;
}

std::string resultsDirectory::temporaryName(const std::string& name) {
    return "tmp_" + std::to_string(long(getpid())) + "_" + name;
}
