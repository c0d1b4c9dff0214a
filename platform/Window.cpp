/*
 * Keeps a window's parent links and its registration with the GUI host, both undone by the
 * destructor.
 */
#include "platform/Window.h"

#include <algorithm>

#include "platform/AppContext.h"

namespace vq {

Window::~Window() {
    DestroyWindow();
    SetParent(nullptr);
    // Children are not owned; those still alive become top-level windows.
    for (Window* child : children_) child->parent_ = nullptr;
}

void Window::MoveTo(int x, int y) {
    placement_.x = x;
    placement_.y = y;
}

Rect Window::ScreenRect() const {
    Rect rect = placement_;
    for (const Window* p = parent_; p; p = p->parent_) {
        rect.x += p->placement_.x;
        rect.y += p->placement_.y;
    }
    return rect;
}

void Window::SetParent(Window* parent) {
    if (parent == parent_) return;
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
}

void Window::Activate() {
    if (host_) host_->ActivateWindow(*this);
}

void Window::Paint(DrawSurface&) {}

void Window::CreateWindow() {
    if (created_) return;
    created_ = true;
    // Looked up here and kept, so that DestroyWindow tells the same host.
    host_ = Context().Find<WindowHost>();
    if (host_) host_->WindowCreated(*this);
}

void Window::DestroyWindow() {
    if (!created_) return;
    // Cleared before the host is told, so that a nested call returns at once.
    created_ = false;
    visible_ = false;
    if (host_) host_->WindowDestroyed(*this);
    host_ = nullptr;
}

}  // namespace vq
