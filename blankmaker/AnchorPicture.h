#pragma once

// The picture beside the dialog's anchor choice: the stock's footprint seen from above, with a
// mark at each of the five points the home point may be (corners and centre).

#include <cstdint>
#include <vector>

struct AnchorPicture {
    static constexpr int kWidth = 90;
    static constexpr int kHeight = 66;
    // kWidth * kHeight pixels, rows from the top, bytes R, G, B, A.
    std::vector<std::uint32_t> pixels;

    static AnchorPicture Make();
};
