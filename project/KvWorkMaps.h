#pragma once

class KvZmap2;

// The main object's Z-maps.
struct KvWorkMaps {
    KvZmap2* work = nullptr;
    KvZmap2* product = nullptr;
    KvZmap2* reference = nullptr;  // the reverse-side work (ALTER-ZMP)
    KvZmap2* variant = nullptr;    // the product's "S" companion
};
