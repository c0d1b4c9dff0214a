#include "foundation/ScaleDpi.h"

#include "platform/AppContext.h"

int ScaleDpi(int pixels) {
    int dpi = vq::Context().screenDpi;
    // A host that could not ask the screen leaves the layout as drawn.
    if (dpi <= 0) dpi = 96;
    return static_cast<int>(static_cast<long long>(pixels) * dpi / 96);
}
