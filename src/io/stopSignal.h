#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a stand-alone run: the handler only notes
// the signal; the time loop looks at the note at the end of each step and ends
// the run there, with every record written so far complete. Only the
// stand-alone driver installs the handler: in coupled use the host's signals
// stay the host's.

class stopSignal {
public:
    /// Installs the handler for SIGINT and SIGTERM. A second signal of the same
    /// kind ends the process at once, as it would without the handler.
    static void install();
    /// The signal received (SIGINT or SIGTERM), or 0.
    static int received();
    /// Forgets a received signal.
    static void clear();
};
