/*
 * Loads the input as a message catalogue, then looks up and formats texts through the context that
 * holds it.
 */
#include <string_view>

#include "foundation/KvMsgCatalog.h"
#include "foundation/KvMsgText.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    auto catalog = std::make_unique<KvMsgCatalog>();
    catalog->LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    // The context takes ownership, so each input gets its own context and catalogue.
    vq::Context().ProvideOwned<KvMsgCatalog>(std::move(catalog));
    // Texts with placeholders filled from the loaded catalogue.
    FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {std::string("x.tld")});
    GetMsgText(MsgOf("TOOL-MSG", "LIMIT-TOOLNUM"));
    return 0;
}
