#pragma once

// The current project, as far as the NC interpreter reads it. The project layer implements it;
// the run environment (KvNCRunEnv) hands it to the interpreter. Without one, programs take no D
// offsets from a tool-changer table.

class KvAtcTable;

class KvNCProjectServices {
public:
    virtual ~KvNCProjectServices() = default;

    // The project's own tool-changer table, from which NC programs take their D offsets.
    virtual const KvAtcTable& GetAtcTable() const = 0;
};
