#pragma once
// Registry of the rigid body kinds: one process-wide ordered map from the kind
// name (value of name + ".type") to a maker, built on first use and filled
// while the library is loaded ("point", "cylinder"). Bodies are created with
// new; the caller owns them and deletes them.

#include <map>
#include <string>

class reader;
class dynamicRigidBody;

/// Maker of one body class: allocates it constructed from the reader and the body name.
template <class T> struct rbMaker {
    static dynamicRigidBody* create(reader& input, const std::string& name) {
        return new T(input, name);
    }
};

class rigidBodyFactory {
public:
    typedef dynamicRigidBody* (*maker)(reader&, const std::string&);

    /// The process-wide map from kind to maker.
    static std::map<std::string, maker>& getRegistry();
    /// Enters every kind; returns true.
    static bool makeRegistry();
    /// New body of the kind name + ".type" (default "point"); fatal with the list of
    /// kinds when it is not registered. The caller owns it.
    static dynamicRigidBody* create(reader& input, const std::string& name);
};
