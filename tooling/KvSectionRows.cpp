/*
 * Collects rows up to a capacity fixed at construction; a negative capacity becomes 0, so each Add
 * is refused and counted.
 */
#include "tooling/KvSectionRows.h"

#include <algorithm>

KvSectionRows::KvSectionRows(int capacity) : capacity_(std::max(capacity, 0)) {
    rows_.reserve(static_cast<std::size_t>(capacity_));
}

bool KvSectionRows::Add(KvHolderSection row) {
    if (IsFull()) {
        ++cutOff_;
        return false;
    }
    rows_.push_back(std::move(row));
    return true;
}

void KvSectionRows::Clear() {
    rows_.clear();
    cutOff_ = 0;
}
