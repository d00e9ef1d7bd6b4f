#pragma once
// Registry of the rigid body kinds: one process-wide ordered map from the kind
// name (value of name + ".type") to a maker, built on first use and filled
// while the library is loaded ("point", "cylinder"). The caller owns the
// bodies it gets.

#include <map>
#include <memory>
#include <string>

class reader;
class dynamicRigidBody;

/// Maker of one body class: allocates it constructed from the reader and the body name.
template <class T> struct rbMaker {
    static std::unique_ptr<dynamicRigidBody> create(reader& input, const std::string& name) {
        return std::make_unique<T>(input, name);
    }
};

class rigidBodyFactory {
public:
    using maker = std::unique_ptr<dynamicRigidBody> (*)(reader&, const std::string&);

    /// The process-wide map from kind to maker.
    static std::map<std::string, maker>& getRegistry();
    /// Enters every kind; returns true.
    static bool makeRegistry();
    /// New body of the kind name + ".type" (default "point"); fatal with the list of
    /// kinds when it is not registered. The caller owns it.
    static std::unique_ptr<dynamicRigidBody> create(reader& input, const std::string& name);
};
