#pragma once

// The pictures of the tool side's dialogs, drawn here: the tool list page's eight mark buttons
// (images 202 to 209), the holder input aid's drawing of a holder row (182) and the cut-volume
// calculator's drawing of a cut (183). Each dialog hands its pictures to the window when it opens.

#include "platform/PixelPicture.h"

namespace KvToolPictures {

constexpr int kFirstMarkButton = 202;
constexpr int kLastMarkButton = 209;
constexpr int kHolderRow = 182;
constexpr int kCutVolume = 183;

// 202 mark-on mode, 203 mark-off mode, 204 all on, 205 all off, 206 end of the mark modes,
// 207 only marked shown, 208 only unmarked shown, 209 all shown.
vq::PixelPicture MarkButton(int image);
// A holder row seen from the side: its Z position and height, its diameter, and the taper down
// to the tip diameter.
vq::PixelPicture HolderRow();
// An end mill in a cut: the axial and radial depth and the feed per tooth.
vq::PixelPicture CutVolume();

}  // namespace KvToolPictures
