#pragma once
// The registry of the C interface: one driver per instance number. Entry i of
// every list belongs to instance i; all four lists have the length of the
// number of instances ever created. A closed instance's entry holds no driver
// any more and is never used again.
//
// The lists are double-ended queues, so that appending an instance leaves the
// entries of the others where they are: a solve on one thread keeps working on
// its instance's entries while another thread creates an instance. Every access
// to the lists goes through the registry mutex; a driver itself is used by one
// thread at a time (the caller's).

#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

// The public C header (include/tarvo.h), not the driver class header api/tarvo.h.
#include <tarvo.h>

#include "io/tarvoError.h"

class tarvo;

extern std::deque<std::unique_ptr<tarvo>> globalTarvoPtr;
extern std::deque<bool> globalTarvosOpen;
extern std::deque<std::vector<double>> globalInVals;
extern std::deque<std::vector<double>> globalForces;

/// Option list of a coupled instance built from its input file ("-f", the
/// file, then "-o" from "API.output" and "-startState" from "API.reboot");
/// names receives "API.bcNames" (empty if absent).
std::vector<std::string> tarvoApiOptions(const std::string& inputFile,
                                         std::vector<std::string>& names);

/// The failure of a status-returning call on instance index (-1: none): keeps
/// message for tarvoGetLastError (printed first when it was not yet, foreign
/// true) and closes the instance if it is open (its result files finalised).
/// Returns TARVO_ERROR.
int tarvoCallFailed(int index, const char* function, const char* message, bool foreign);

/// Runs body for a status-returning call on instance index: TARVO_OK when it
/// returns, tarvoCallFailed's status when it throws. A template, so that a
/// call that succeeds allocates nothing.
template <class Body> int tarvoGuardedCall(int index, const char* function, Body&& body) {
    try {
        body();
        return TARVO_OK;
    } catch (const tarvoError& error) {
        return tarvoCallFailed(index, function, error.what(), false);
    } catch (const std::exception& error) {
        // Not one of the system's own errors (a failed allocation, a stream error).
        return tarvoCallFailed(index, function, error.what(), true);
    }
}
