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
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The public C header (include/tarvo.h), not the driver class header api/tarvo.h.
#include <tarvo.h>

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

/// Runs body for a status-returning call on instance index (-1: none yet):
/// TARVO_OK when it returns; TARVO_ERROR when it throws, after the message is
/// kept for tarvoGetLastError and the instance, if open, is closed (its result
/// files finalised). Errors other than tarvoError are printed first.
int tarvoGuardedCall(int index, const char* function, const std::function<void()>& body);
