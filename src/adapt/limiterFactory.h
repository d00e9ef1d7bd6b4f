#pragma once
// Creates the limiter named by "slopeLimiter.type": "minMod"/"generalisedMinMod"
// (theta from "slopeLimiter.theta", default 1), "bj"/"barthJespersen",
// "sin"/"sineLim"; absent or "empty" gives the base limiter (no limiting), and
// so does any other name, with a warning.

#include <memory>

class limiter;
class reader;

class limiterFactory {
public:
    /// New limiter.
    static std::unique_ptr<limiter> create(reader& in);
};
