#pragma once
// The numerical treatment shared by all cables of a mooring system: the slope
// limiter chosen by "slopeLimiter.type" and the adaptivity controller. Keeps a
// non-owning pointer to the system's cable list, which must outlive it; owns
// the limiter.

#include <memory>
#include <vector>

#include "adapt/adaptiveControl.h"

class cable;
class limiter;
class reader;

class numericalSettings {
public:
    /// No cables, the base limiter (no limiting), default adaptivity settings.
    numericalSettings();
    /// initialise(in, cables).
    numericalSettings(reader& in, std::vector<cable*>& cables);
    ~numericalSettings();

    numericalSettings(const numericalSettings&) = delete;
    numericalSettings& operator=(const numericalSettings&) = delete;

    /// Keeps the cable list, creates the limiter and reads the adaptivity settings.
    void initialise(reader& in, std::vector<cable*>& cables);
    /// Limits every cable (stage m_k) and refreshes its point values; true when any
    /// slope was reduced. False at once when the limiter is off.
    bool limit();
    /// Tension magnitudes, then one adaptation of every cable.
    void adapt();

    std::vector<cable*>* m_cables;
    int m_nCables;
    std::unique_ptr<limiter> m_limiter;
    adaptiveControl m_control;
};
