#pragma once
// Registry of the axial material laws: one process-wide ordered map from the
// exact (case-sensitive) law name to a maker, built on first use and filled
// while the library is loaded. The caller (the cable type) owns the law it gets.

#include <map>
#include <memory>
#include <string>

class reader;
class materialModel;

/// Maker of one law class: allocates it constructed from the reader, the key
/// prefix and the EA to use when the input gives none (0: EA is required).
template <class T> struct materialMaker {
    static std::unique_ptr<materialModel> create(reader& r, const std::string& prefix,
                                                 double defaultEA) {
        return std::make_unique<T>(r, prefix, defaultEA);
    }
};

class materialFactory {
public:
    using maker = std::unique_ptr<materialModel> (*)(reader&, const std::string&, double);

    /// New law named type reading its keys under prefix; fatal for an unknown or
    /// empty name. A positive defaultEA stands in for an absent prefix + ".EA".
    static std::unique_ptr<materialModel> create(reader& r, const std::string& type,
                                                 const std::string& prefix, double defaultEA = 0.0);
    /// The process-wide map from law name to maker.
    static std::map<std::string, maker>& getRegistry();
    /// Enters every law under all its names; returns true.
    static bool makeRegistry();
};
