/*
 * Fetches a text from the catalogue registered in the application context, or nullopt when none is
 * registered.
 */
#include "platform/TextCatalog.h"

#include "platform/AppContext.h"

namespace vq {

std::optional<std::string> CatalogText(std::string_view group, std::string_view member) {
    if (const TextCatalog* catalog = Context().Find<TextCatalog>()) {
        return catalog->Lookup(group, member);
    }
    return std::nullopt;
}

}  // namespace vq
