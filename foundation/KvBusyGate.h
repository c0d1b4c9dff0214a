#pragma once

// The gate of the long operations that pump window messages while they run (the calculation,
// imports, conversions). While one holds it, the commands that could change what the operation
// reads (panel buttons, menu commands, re-entrant starts) are refused; only redrawing and the
// operation's own cancel go on. The GUI host keeps the user's input away at the same time; the
// gate also stops the commands that code calls directly (another panel's start, a timer).
//
//     KvBusyGate::Hold hold(gate);          // for the operation's whole duration
//     ...
//     if (gate.IsBusy()) return;            // at the top of every command
//
// Holds nest: the gate is open again when the last one ends.

class KvBusyGate {
public:
    bool IsBusy() const { return depth_ > 0; }

    class Hold {
    public:
        explicit Hold(KvBusyGate& gate) : gate_(gate) { ++gate_.depth_; }
        ~Hold() { --gate_.depth_; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        KvBusyGate& gate_;
    };

private:
    int depth_ = 0;
};
