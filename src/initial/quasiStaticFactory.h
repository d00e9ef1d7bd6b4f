#pragma once
// Creates the quasi-static state named by the cable's ".IC.type" key. The
// names form a fixed list; an unknown or absent name is fatal.

class cable;
class environment;
class quasiStaticState;
class reader;

class quasiStaticFactory {
public:
    /// New state (owned by the caller) for the cable; its constructor already applied the shape.
    static quasiStaticState* newQuasiStaticState(reader& r, cable* c, environment& env);
};
