#pragma once

// The one application context: the live implementations of the services that lower layers
// need from higher ones (message boxes, the clock, the message pump, the project, the shell's
// panels). The main object creates it at start-up and installs it; tests install their own with
// fakes. A lower layer that needs something of a higher one declares a small interface of exactly
// that and looks it up here by type; the higher layer provides the implementation.

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/Clock.h"
#include "platform/MessageService.h"

namespace vq {

class AppContext {
public:
    AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // Services owned elsewhere; the context keeps a pointer.
    void SetClock(const Clock* clock) { clock_ = clock ? clock : &systemClock_; }
    void SetMessages(MessageService* messages) {
        messages_ = messages ? messages : &batchMessages_;
    }
    // Dispatches waiting window messages; installed by the GUI host.
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }

    const Clock& GetClock() const { return *clock_; }
    MessageService& Messages() const { return *messages_; }
    const std::function<void()>& Pump() const { return pump_; }

    // Batch mode: a project run from the command line, no window and no blocking message box.
    bool batchMode = false;
    // The running program's four-part file version, written into report headers.
    std::array<int, 4> programVersion{0, 0, 0, 0};
    // The primary screen's size in pixels, taken once at start-up (0 when there is no screen).
    int screenWidth = 0;
    int screenHeight = 0;
    // The primary screen's vertical resolution in dots per inch, set by the GUI host; 96 (the
    // size panels are laid out for) when there is no screen.
    int screenDpi = 96;
    // The dialog font's base units in pixels, which dialog units are quarters (across) and eighths
    // (down) of: the average width of its half-width characters and the height of its character
    // cell, measured by the GUI host with the font it draws. Zero without a host; then the 96-DPI
    // dialog font's 6 x 13 pixels, grown by screenDpi / 96, stand in.
    struct BaseUnits {
        int x = 0;
        int y = 0;
    } dialogBaseUnits;

    // Services declared by the layer that calls them, found by their interface type.
    template <class Interface>
    void Provide(Interface* impl) {
        if (impl) {
            services_[typeid(Interface)] = impl;
        } else {
            services_.erase(typeid(Interface));
        }
    }
    // Like Provide, and the context keeps the object until it is replaced or the context ends.
    template <class Interface>
    Interface& ProvideOwned(std::unique_ptr<Interface> impl) {
        Interface* raw = impl.get();
        owned_[typeid(Interface)] = std::shared_ptr<void>(std::move(impl));
        Provide<Interface>(raw);
        return *raw;
    }
    template <class Interface>
    Interface* Find() const {
        auto it = services_.find(typeid(Interface));
        return it == services_.end() ? nullptr : static_cast<Interface*>(it->second);
    }
    // Like Find, but a missing service is a programming error of the start-up and fails loudly.
    template <class Interface>
    Interface& Get() const {
        if (Interface* impl = Find<Interface>()) return *impl;
        throw std::logic_error(std::string("no service provides ") + typeid(Interface).name());
    }
    // How many services are provided: lets a composition prove it provides nothing beyond what
    // its callers look up.
    std::size_t ProvidedCount() const { return services_.size(); }

private:
    SystemClock systemClock_;
    BatchMessageService batchMessages_;
    const Clock* clock_;
    MessageService* messages_;
    std::function<void()> pump_;
    std::unordered_map<std::type_index, void*> services_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> owned_;
};

// The installed context; a default one (system clock, batch messages to stderr) until one is
// installed.
AppContext& Context();

// Installs a context for a scope and restores the previous one at its end.
class ScopedContext {
public:
    explicit ScopedContext(AppContext& context);
    ~ScopedContext();
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;

private:
    AppContext* previous_;
};

// Shows a message box through the installed context's message service.
int ShowMessage(const std::string& text, unsigned type = MbOk, const std::string& caption = {});

}  // namespace vq
