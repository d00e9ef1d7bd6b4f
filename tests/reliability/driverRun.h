#pragma once
// Runs the stand-alone driver build/tarvo as a child process on an input deck,
// with its console in a file and a time limit, and reports how it ended: the
// exit status, the signal that ended it, or that it had to be killed.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testDecks.h"
#include "testUtils.h"

namespace reliabilityTest {

/// The driver of this build tree.
inline std::string driverPath() {
    return std::string(TARVO_BINARY_DIR) + "/tarvo";
}

struct runResult {
    bool exited = false;   ///< ended by exit (status valid)
    int status = -1;       ///< exit status
    int signal = 0;        ///< signal that ended it (0: none)
    bool timedOut = false; ///< killed after the time limit
    std::string output;    ///< everything it wrote to stdout and stderr

    /// Exit status 1 and nothing else: the driver's clean fatal end.
    bool fatal() const { return exited && status == 1 && !timedOut; }
};

/// Limits of the child process; zero leaves a limit as it is.
struct runLimits {
    double seconds = 120.0;    ///< killed after this time
    long fileSize = 0;         ///< writes past this size [bytes] fail, as on a full disk
    long openFilesSoft = 0;    ///< soft limit on open files
    long openFilesHard = 0;    ///< hard limit on open files
    bool unprivileged = false; ///< started by root: run as user nobody, so that file modes hold
};

/// Starts the driver with args (argv[0] added) in directory cwd, its output going to
/// the file log of cwd; returns its process id (negative when it could not start).
inline pid_t startDriver(const std::vector<std::string>& args, const std::string& cwd,
                         const runLimits& limits = runLimits(),
                         const std::string& logName = "driver.log") {
    const std::string log = cwd + "/" + logName;
    std::vector<std::string> all{driverPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        if (limits.fileSize > 0) {
            // Writes past the limit then fail with EFBIG instead of ending the process.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit size{rlim_t(limits.fileSize), rlim_t(limits.fileSize)};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        if (limits.openFilesSoft > 0) {
            const rlimit files{rlim_t(limits.openFilesSoft), rlim_t(limits.openFilesHard)};
            if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(126);
        }
        if (limits.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(125);
        dup2(fd, 1);
        dup2(fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

/// Whether a child with runLimits::unprivileged can run the driver in cwd: always
/// for a user other than root; for root, whether user nobody may execute the driver
/// and write in cwd (a build tree under a private home directory denies it).
inline bool unprivilegedCanRun(const std::string& cwd) {
    if (geteuid() != 0) return true;
    const std::string driver = driverPath();
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(access(driver.c_str(), X_OK) == 0 && access(cwd.c_str(), W_OK | X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Waits for a driver started by startDriver (killed after the time limit).
inline runResult finishDriver(pid_t child, const std::string& cwd,
                              const runLimits& limits = runLimits(),
                              const std::string& logName = "driver.log") {
    runResult result;
    if (child < 0) return result;
    int status = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!result.timedOut && WIFEXITED(status)) {
        result.exited = true;
        result.status = WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.output = tarvoTest::readFile(cwd + "/" + logName);
    return result;
}

/// Runs the driver with args (argv[0] added) in directory cwd; output in a file of cwd.
inline runResult runDriver(const std::vector<std::string>& args, const std::string& cwd,
                           const runLimits& limits = runLimits()) {
    return finishDriver(startDriver(args, cwd, limits), cwd, limits);
}

using tarvoTest::buoyDeck;
using tarvoTest::fillPlaceholders;

/// Ends of a deck: "{FIRST}" stands at its top, so an assignment put there wins over
/// the deck's own assignment of the same key (the first assignment of a key counts).
/// A catenary line from an anchor on a spring-damper seabed to a surging fairlead,
/// under a regular wave.
inline const char* const lineDeck = R"({FIRST}
dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
waterLevel = 0.0;
ground.type = springDampGround;
ground.level = -100.0;
ground.stiffness = 3.0e6;
ground.dampingCoeff = 3.09;
ground.keepGravity = 1;
wave.type = regular;
wave.amplitude = 1.5;
wave.k = [0.0628319 0.0];
wave.depth = 100.0;
time.scheme = {SCHEME};
time.start = 0.0;
time.end = {END};
time.cfl = {CFL};
print.dt = {PRINT};
print.format = {FORMAT};
vertexLocations = [1, 0.0, 0.0, -100.0,
                   2, 320.0, 0.0, -10.0];
bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = sine;
bc2.vertex = 2;
bc2.amplitude = [5.0 0.0 0.0];
bc2.frequency = 0.1;
cableType1.gamma0 = 110.0;
cableType1.diameter = 0.14;
cableType1.CDn = 1.2;
cableType1.CDt = 0.2;
cableType1.CMn = 1.0;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 5.0e8;
cableType1.materialModel.xi = 2.0e5;
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 350.0;
cable1.mesh.N = 4;
cable1.IC.type = catenary;
)";

/// A deck with its placeholders filled: first is put at the top; the rest default to
/// a 0.2 s RK3 run at Courant factor 0.8 with text records every 0.1 s (the buoy's
/// line on 3 elements).
inline std::string deck(const char* templ, const std::string& first,
                        std::map<std::string, std::string> fields = {}) {
    const std::map<std::string, std::string> defaults{{"SCHEME", "RK3"},   {"END", "0.2"},
                                                      {"CFL", "0.8"},      {"PRINT", "0.1"},
                                                      {"FORMAT", "ascii"}, {"NEL", "3"}};
    for (const auto& d : defaults)
        fields.emplace(d.first, d.second);
    fields["FIRST"] = first;
    return fillPlaceholders(templ, fields);
}

} // namespace reliabilityTest
