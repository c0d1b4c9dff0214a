/*
 * Answers the dialog framework's text lookups by passing group and member unchanged to
 * LookupCatalogText.
 */
#include "foundation/KvCatalogTexts.h"

#include "foundation/KvMsgCatalog.h"

std::optional<std::string> KvCatalogTexts::Lookup(std::string_view group,
                                                  std::string_view member) const {
    return LookupCatalogText(group, member);
}
