#pragma once
// Registry of the axial material laws: one process-wide ordered map from the
// exact (case-sensitive) law name to a maker, built on first use and filled
// while the library is loaded. The caller (the cable type) owns the law it gets.

#include <map>
#include <memory>
#include <string>

class reader;
class materialModel;

/// Maker of one law class: allocates it constructed from the reader and the key prefix.
template <class T> struct materialMaker {
    static std::unique_ptr<materialModel> create(reader& r, const std::string& prefix) {
        return std::make_unique<T>(r, prefix);
    }
};

class materialFactory {
public:
    typedef std::unique_ptr<materialModel> (*maker)(reader&, const std::string&);

    /// New law named type reading its keys under prefix; fatal for an unknown or empty name.
    static std::unique_ptr<materialModel> create(reader& r, const std::string& type,
                                                 const std::string& prefix);
    /// The process-wide map from law name to maker.
    static std::map<std::string, maker>& getRegistry();
    /// Enters every law under all its names; returns true.
    static bool makeRegistry();
};
