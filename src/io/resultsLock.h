#pragma once
// Exclusive use of a results directory for the whole of a run: an flock on the
// file "tarvo.lock" in it, which holds the process id and start time of the
// holder. A second run (another process, or another instance of this process)
// on the same directory stops at once, naming the holder. The lock is released
// by the destructor (or by the system when the process ends, however it ends).

#include <string>

class resultsLock {
public:
    /// Holds no lock.
    resultsLock() = default;
    ~resultsLock();
    resultsLock(resultsLock&& other) noexcept;
    resultsLock& operator=(resultsLock&& other) noexcept;
    resultsLock(const resultsLock&) = delete;
    resultsLock& operator=(const resultsLock&) = delete;

    /// Takes the lock of the existing directory; fatal when another run holds it
    /// or the lock file cannot be made. Releases a lock held before.
    void acquire(const std::string& directory);
    /// Gives the lock back and removes the lock file; nothing when none is held.
    void release();
    bool held() const { return m_fd >= 0; }

    /// Name of the lock file in a results directory.
    static const char* const fileName;

private:
    int m_fd = -1;
    std::string m_path;
};
