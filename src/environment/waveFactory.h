#pragma once
// Creation of wave models by the name in "wave.type". The registry maps each
// name to a creation function; it is built on first use and "regular" is
// entered while the library is loaded.

#include <map>
#include <memory>
#include <string>

class reader;
class waveModel;

/// Creation function of one wave model type.
template <class T> struct waveMaker {
    static std::unique_ptr<waveModel> create(reader& input) { return std::make_unique<T>(input); }
};

class waveFactory {
public:
    using maker = std::unique_ptr<waveModel> (*)(reader&);

    /// The process-wide map from type name to creation function.
    static std::map<std::string, maker>& getRegistry();
    /// Enters the built-in types; returns true.
    static bool makeRegistry();
    /// A new wave model: the base model when "wave.type"
    /// is absent, otherwise the registered type; an unknown name is fatal.
    static std::unique_ptr<waveModel> create(reader& input);
};
