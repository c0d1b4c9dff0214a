#pragma once

// The hook through which dialogs and messages take their texts from the message catalogue: a
// text is addressed by group and member. The catalogue provides the hook through the
// application context while it is loaded; without it every place keeps its built-in text.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vq {

class TextCatalog {
public:
    virtual ~TextCatalog() = default;
    // The catalogue's text of group/member; nullopt keeps the built-in text.
    virtual std::optional<std::string> Lookup(std::string_view group,
                                              std::string_view member) const = 0;
};

// A catalogue given as a function (wiring and tests).
class FunctionCatalog : public TextCatalog {
public:
    using Function =
        std::function<std::optional<std::string>(std::string_view group, std::string_view member)>;
    explicit FunctionCatalog(Function lookup) : lookup_(std::move(lookup)) {}
    std::optional<std::string> Lookup(std::string_view group,
                                      std::string_view member) const override {
        return lookup_(group, member);
    }

private:
    Function lookup_;
};

// The catalogue text through the installed context; nullopt without a catalogue.
std::optional<std::string> CatalogText(std::string_view group, std::string_view member);

}  // namespace vq
