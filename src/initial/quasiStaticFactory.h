#pragma once
// Creates the quasi-static state named by the cable's ".IC.type" key. The
// names form a fixed list; an unknown or absent name is fatal.

#include <memory>

class cable;
class environment;
class quasiStaticState;
class reader;

class quasiStaticFactory {
public:
    /// New state for the cable; its constructor already applied the shape.
    static std::unique_ptr<quasiStaticState> newQuasiStaticState(reader& r, cable* c,
                                                                 environment& env);
};
