/*
 * Converts a RUZ grid file into a Z-map on disk and settles which path is loaded.
 * PrepareProductShape derives the target by swapping the extension, and ConvertRuzToZmp looks for
 * that target before reading the source.
 */
#include "project/KvRuzConversion.h"

#include "foundation/KvMsgFormat.h"
#include "geometry/KvZmap2.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

namespace {

constexpr char kOverwriteZmp[] = "[ %s ] 同じ名称のファイルが存在します。上書きしますか";
constexpr char kKeptZmp[] = "[ %s ] が存在するため、変換せずにそのファイルを使います。";

}  // namespace

KvRuzConversion ConvertRuzToZmp(const std::string& source, const std::string& target) {
    if (vq::FileExists(target)) {
        // A batch box would take its default answer and overwrite: no box is asked there.
        if (vq::Context().batchMode) {
            vq::ShowMessage(FormatText(kKeptZmp, {target}), vq::MbOk);
            return KvRuzConversion::kKeptExisting;
        }
        const int answer =
            vq::ShowMessage(FormatText(kOverwriteZmp, {target}), vq::MbYesNo | vq::MbIconQuestion);
        // Any answer but Yes keeps the file, and the caller then loads that older Z-map.
        if (answer != vq::IdYes) return KvRuzConversion::kKeptExisting;
    }
    KvZmap2 map;
    // The save runs only after a successful load, so an unreadable grid leaves an existing target
    // untouched.
    if (map.LoadRuz(source) == 0 || map.Save(target) == 0) return KvRuzConversion::kFailed;
    return KvRuzConversion::kConverted;
}

std::string PrepareProductShape(const std::string& chosen) {
    vq::PathParts parts = vq::SplitPath(chosen);
    if (parts.ext != ".ruz" && parts.ext != ".RUZ") return chosen;
    parts.ext = ".zmp";
    const std::string target = vq::JoinPath(parts);
    return ConvertRuzToZmp(chosen, target) == KvRuzConversion::kFailed ? chosen : target;
}
