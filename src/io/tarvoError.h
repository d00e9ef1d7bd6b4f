#pragma once
// The one exception type of the library's fatal errors. The message has
// already been printed on the console when the error is thrown; the text is
// kept for callers that report it in their own way (the C interface's
// tarvoGetLastError). The status is the exit status a stand-alone run ends
// with.

#include <stdexcept>
#include <string>

class tarvoError : public std::runtime_error {
public:
    explicit tarvoError(const std::string& message, int status = 1)
        : std::runtime_error(message), m_status(status) {}

    /// Exit status of the driver for this error (1 for every fatal error).
    int status() const noexcept { return m_status; }

private:
    int m_status;
};
