#pragma once
// Registry of the boundary condition kinds: one process-wide ordered map from
// the kind name (value of name + ".mode") to a maker, built on first use and
// filled while the library is loaded. Conditions are created with new; the
// caller owns them and deletes them.

#include <map>
#include <string>
#include <vector>

class reader;
class boundaryCondition;

/// Maker of one condition class: allocates it constructed from the reader and the condition name.
template <class T> struct bcMaker {
    static boundaryCondition* create(reader& r, const std::string& name) { return new T(r, name); }
};

class bcFactory {
public:
    typedef boundaryCondition* (*maker)(reader&, const std::string&);

    /// One condition per "bc" object of the input, in the order of the keys; caller owns them.
    static std::vector<boundaryCondition*> initiateBCs(reader& r);
    /// New condition of the given kind; fatal with the list of kinds when it is not registered.
    static boundaryCondition* createBC(reader& r, const std::string& kind, const std::string& name);
    /// The process-wide map from kind to maker.
    static std::map<std::string, maker>& getRegistry();
    /// Enters every kind; returns true.
    static bool makeRegistry();
};
