#pragma once

// The section rows a holder or a holder set becomes for the tool assembly, in a table of fixed
// capacity (the calculation run allows 200 rows per step). Rows that do not fit are never
// written: they are counted, so that the run can report a holder it had to cut off.

#include <span>
#include <vector>

#include "geometry/KvHolderSection.h"

class KvSectionRows {
public:
    explicit KvSectionRows(int capacity);

    int Capacity() const { return capacity_; }
    int Count() const { return static_cast<int>(rows_.size()); }
    bool IsFull() const { return Count() >= capacity_; }
    // Rows that belonged to the shape but found no room.
    int CutOff() const { return cutOff_; }

    std::span<const KvHolderSection> Rows() const { return rows_; }
    const KvHolderSection& Back() const { return rows_.back(); }

    // Appends the row; false (and one more row cut off) when the table is full.
    bool Add(KvHolderSection row);
    // Empties the table and forgets the cut-off rows.
    void Clear();

private:
    int capacity_;
    std::vector<KvHolderSection> rows_;
    int cutOff_ = 0;
};
