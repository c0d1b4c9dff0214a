#pragma once

// What every maker of box and cylinder stock shares: where the footprint's first cell centre lies
// for the point of the footprint the home point is, and the cells of the stock in a grid whose
// header is already set (origin, pitches, min z at the bottom, max z at the top).

#include <array>

class KvZmap2;

// Which point of the footprint the home point is.
enum KvStockAnchor {
    kStockLeftBottom = 0,
    kStockCentre = 1,
    kStockLeftTop = 2,
    kStockRightTop = 3,
    kStockRightBottom = 4,
};

// The centre of cell (0, 0) of a footprint of the extents; any other anchor counts as left-bottom.
std::array<double, 2> AnchoredOrigin(int anchor, double homeX, double homeY, double extentX,
                                     double extentY);

// Every cell of the grid at max z, code stock.
void FillBoxCells(KvZmap2& map);
// The cells whose centres (in single precision, as the grid holds them) lie on the disc of the
// diameter that touches the grid's first row and column at max z, code stock; the others empty at
// min z.
void FillCylinderCells(KvZmap2& map, double diameter);
