#pragma once

// The GL calls of the 3-D view's context as the objects that draw into it hold them. The view
// owns the context (KvGLContext) and clears it when it goes, so an object that outlives the
// window (a project's programs and shapes deleting their display lists) then calls nothing
// instead of a context that is gone. A default handle has no context: batch mode, and tests
// without a window.

#include <memory>

#include "foundation/KvGLCalls.h"

class KvGLHandle {
public:
    KvGLHandle() = default;
    // Null when there is no context, or no longer one.
    KvGLCalls* Get() const { return slot_ ? *slot_ : nullptr; }

private:
    friend class KvGLContext;
    explicit KvGLHandle(std::shared_ptr<KvGLCalls* const> slot) : slot_(std::move(slot)) {}

    std::shared_ptr<KvGLCalls* const> slot_;
};

// The owner's side: the calls are reachable through its handles from its construction to its
// end.
class KvGLContext {
public:
    explicit KvGLContext(KvGLCalls& calls) : slot_(std::make_shared<KvGLCalls*>(&calls)) {}
    ~KvGLContext() { *slot_ = nullptr; }
    KvGLContext(const KvGLContext&) = delete;
    KvGLContext& operator=(const KvGLContext&) = delete;

    // Not named Handle: the CAD kernel's headers define a macro of that name.
    KvGLHandle MakeHandle() const { return KvGLHandle(slot_); }

private:
    std::shared_ptr<KvGLCalls*> slot_;
};
