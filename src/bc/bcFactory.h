#pragma once
// Registry of the boundary condition kinds: one process-wide ordered map from
// the kind name (value of name + ".mode") to a maker, built on first use and
// filled while the library is loaded. The caller owns the conditions it
// gets.

#include <map>
#include <memory>
#include <string>
#include <vector>

class reader;
class boundaryCondition;

/// Maker of one condition class: allocates it constructed from the reader and the condition name.
template <class T> struct bcMaker {
    static std::unique_ptr<boundaryCondition> create(reader& r, const std::string& name) {
        return std::make_unique<T>(r, name);
    }
};

class bcFactory {
public:
    using maker = std::unique_ptr<boundaryCondition> (*)(reader&, const std::string&);

    /// One condition per "bc" object of the input, in the order of the keys.
    static std::vector<std::unique_ptr<boundaryCondition>> initiateBCs(reader& r);
    /// New condition of the given kind; fatal with the list of kinds when it is not registered.
    static std::unique_ptr<boundaryCondition> createBC(reader& r, const std::string& kind,
                                                       const std::string& name);
    /// The process-wide map from kind to maker.
    static std::map<std::string, maker>& getRegistry();
    /// Enters every kind; returns true.
    static bool makeRegistry();
};
