#pragma once
// Creates the time scheme named by "time.scheme" (or "timeStepScheme", which
// wins when both are given): eulerFwd, RK3, RK45 or AB3. Any other name, or
// none, gives RK3 with a warning.

#include <memory>

class reader;
class timeStepScheme;

class timeStepSchemeFactory {
public:
    /// New scheme read from the input.
    static std::unique_ptr<timeStepScheme> create(reader& in);
};
