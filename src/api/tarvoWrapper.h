#pragma once
// The registry of the C interface: one driver per instance number. Entry i of
// every list belongs to instance i; all four lists have the length of the
// number of instances ever created. A closed instance keeps its (deleted)
// pointer, which is never used again.

#include <string>
#include <vector>

// The public C header (include/tarvo.h), not the driver class header api/tarvo.h.
#include <tarvo.h>

class tarvo;

extern std::vector<tarvo*> globalTarvoPtr;
extern std::vector<bool> globalTarvosOpen;
extern std::vector<std::vector<double>> globalInVals;
extern std::vector<std::vector<double>> globalForces;

/// Option list of a coupled instance built from its input file ("-f", the
/// file, then "-o" from "API.output" and "-startState" from "API.reboot");
/// names receives "API.bcNames" (empty if absent).
std::vector<std::string> tarvoApiOptions(const std::string& inputFile,
                                         std::vector<std::string>& names);
