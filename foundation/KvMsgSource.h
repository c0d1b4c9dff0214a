#pragma once

// The message catalogue as the texts of every layer reach it through the application context
// (IsMsgLoaded, GetMsgText). The catalogue (KvMsgCatalog) implements it and the main object
// provides it; without it every site takes its built-in text.

#include <string>

class KvMsgSource {
public:
    virtual ~KvMsgSource() = default;

    // The catalogue was read and is complete: its texts are used.
    virtual bool IsLoaded() const = 0;
    // The member's text, or the catalogue's error text.
    virtual std::string Text(int group, int member) const = 0;
};
