/*
 * Paints a picture in memory at the pixel size of the dialog's picture control, then registers it
 * under the image number that the control names.
 */
#include "setup/SetupBanner.h"

#include <algorithm>
#include <cstdint>

#include "platform/PixelPicture.h"

void RegisterSetupBanner(const vq::Dialog& dialog, int control) {
    const vq::Control& picture = dialog.Item(control);
    const vq::Rect size = vq::DialogUnitsToPixels(picture.Rectangle());
    vq::PixelPicture banner(size.width, size.height);
    // The band darkens from left to right; the pocket sits at its right end with three passes.
    for (int x = 0; x < size.width; ++x) {
        // The shade falls from 90 but stays above 40: at x = 0 the three colour bytes are 170, 120
        // and 90, at half width 145, 95 and 65.
        const std::uint32_t shade =
            static_cast<std::uint32_t>(90 - 50 * x / std::max(size.width, 1));
        banner.Fill(x, 0, 1, size.height,
                    vq::Opaque((shade + 80) << 16 | (shade + 30) << 8 | shade));
    }
    const int pocketWidth = size.width / 3;
    const int pocketLeft = size.width - pocketWidth - size.height / 4;
    const int pocketTop = size.height / 4;
    const int pocketHeight = size.height - 2 * pocketTop;
    banner.Fill(pocketLeft, pocketTop, pocketWidth, pocketHeight, vq::Opaque(0x8C6E5A));
    for (int pass = 1; pass <= 3; ++pass) {
        // In a banner 80 high the pocket runs from 20 to 60, which puts the passes at 30, 40 and
        // 50.
        const int y = pocketTop + pass * pocketHeight / 4;
        banner.Line(pocketLeft + 3, y, pocketLeft + pocketWidth - 4, y, vq::Opaque(0x283CE6));
    }
    banner.Register(picture.Image());
}
