/*
 * Turns a map's load problem into one sentence and puts it on a second line under the caller's
 * message. An empty reason means there is nothing to add, and the message then comes back
 * unchanged.
 */
#include "nc/simulation/KvZmapLoadText.h"

#include "foundation/KvTextLimits.h"
#include "geometry/KvZmap2.h"

std::string ZmapLoadProblemText(const KvZmap2& map) {
    using Problem = KvZmap2::LoadProblem;
    switch (map.GetLoadProblem()) {
        case Problem::kNone:
            return {};
        case Problem::kNotOpened:
            if (map.OpenKind() == vq::InputKind::kMissing) return {};
            return NotReadReason(map.OpenKind());
        case Problem::kNotZmap:
            return "Z マップのファイルではありません。";
        case Problem::kBadGrid:
            return "セルの数かピッチが正しくありません。";
        case Problem::kNotFinite:
            return "原点、基準 Z、最低 Z または最高 Z が有限の数値ではありません。";
        case Problem::kShort:
            return "ファイルがヘッダのセルの数より短くなっています。";
        case Problem::kBadHeight:
            return "有限の数値でないセルの高さがあります。";
        case Problem::kNoMemory:
            return "メモリが不足したため読み込めません。";
    }
    // Reached only by a value that matches no case; with no default label, compilers can warn of
    // an enumerator left out.
    return {};
}

std::string WithZmapLoadProblem(const std::string& message, const KvZmap2& map) {
    const std::string why = ZmapLoadProblemText(map);
    return why.empty() ? message : message + "\n" + why;
}
