// Writes the two Z-maps of the sample project into a folder: the stock it is machined from
// (work.zmp) and the part it is to become (product.zmp).
//
// The stock is a block of S50C, 100 x 80 x 40 mm, its corner at the origin and its top at
// Z 40. The part has
//   - a step 8 mm deep along the front edge (Y below 9): roughed by the sub-program that the
//     main program calls, its wall finished by the main program itself;
//   - a pocket X 20..80, Y 15..65 whose floor rises as a half sine wave along X from Z 31 at
//     the walls to Z 35 in the middle: roughed flat by the D10 end mill, finished by the D6 ball
//     raster;
//   - four holes of 8 mm to Z 22 with the drill's 118 degree point.
//
//     SampleMaps <folder>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>

#include "geometry/KvZmap2.h"
#include "platform/Path.h"

namespace {

constexpr float kPitch = 0.25f;
constexpr float kLengthX = 100, kLengthY = 80, kHeight = 40;

// The part's height at (x, y); the stock's top where nothing is cut.
float PartHeight(float x, float y) {
    float z = kHeight;
    if (y < 9) z = 32;
    if (x > 20 && x < 80 && y > 15 && y < 65) {
        z = 31 + 4 * static_cast<float>(std::sin(std::numbers::pi * (x - 20) / 60));
    }
    // The drill's point: a cone of 118 degrees below the hole's full diameter.
    const float pointSlope = 1 / static_cast<float>(std::tan(59 * std::numbers::pi / 180));
    for (const auto& [hx, hy] : {std::pair{10.f, 15.f}, {90.f, 15.f}, {90.f, 70.f}, {10.f, 70.f}}) {
        const float r = std::hypot(x - hx, y - hy);
        if (r <= 4) z = std::min(z, 22 + r * pointSlope);
    }
    return z;
}

bool MakeStock(KvZmap2& map) {
    if (!map.CreateBox(ZmapCode::kStock, kLengthX, kLengthY, kHeight, kPitch, 0, 0, 0, 0)) {
        return false;
    }
    map.SetMaterialName("S50C");
    map.UpdateMinMax();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: SampleMaps <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    KvZmap2 work, product;
    if (!MakeStock(work) || !MakeStock(product)) {
        std::fprintf(stderr, "SampleMaps: the stock grid cannot be made\n");
        return 1;
    }
    const KvZmapHeader& h = product.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const float x = h.originX + ix * h.pitchX, y = h.originY + iy * h.pitchY;
            product.Heights()[product.Index(ix, iy)] = PartHeight(x, y);
        }
    }
    product.UpdateMinMax();
    for (const auto& [map, name] : {std::pair{&work, "work.zmp"}, {&product, "product.zmp"}}) {
        const std::string path = vq::AppendPath(folder, name);
        if (!map->Save(path)) {
            std::fprintf(stderr, "SampleMaps: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
