/*
 * Keeps one pointer to the installed context and answers lookups with it, or with a default
 * context built by the first lookup that finds none installed.
 */
#include "platform/AppContext.h"

namespace vq {
namespace {

AppContext*& Installed() {
    static AppContext* installed = nullptr;
    return installed;
}

}  // namespace

AppContext::AppContext() : clock_(&systemClock_), messages_(&batchMessages_) {}

AppContext& Context() {
    if (AppContext* installed = Installed()) return *installed;
    static AppContext fallback;
    return fallback;
}

// Nested scopes must end in reverse order, since each puts back the pointer it found.
ScopedContext::ScopedContext(AppContext& context) : previous_(Installed()) {
    Installed() = &context;
}

ScopedContext::~ScopedContext() {
    Installed() = previous_;
}

int ShowMessage(const std::string& text, unsigned type, const std::string& caption) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.type = type;
    return Context().Messages().Show(request);
}

}  // namespace vq
