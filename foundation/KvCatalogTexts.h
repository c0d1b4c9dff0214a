#pragma once

// The message catalogue as the dialog framework's text hook, through which dialogs relabel
// their caption and controls when they open. The main object provides it beside the catalogue:
//
//     context.ProvideOwned<vq::TextCatalog>(std::make_unique<KvCatalogTexts>());
//
// An unknown group or key is a programming error and fails loudly.

#include "platform/TextCatalog.h"

class KvCatalogTexts : public vq::TextCatalog {
public:
    std::optional<std::string> Lookup(std::string_view group,
                                      std::string_view member) const override;
};
