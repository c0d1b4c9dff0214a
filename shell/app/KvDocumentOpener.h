#pragma once

// Opening a document for the user (the manual, a saved text) in the program the desktop has for
// it. The main object owns the desktop's opener and hands it to the dialogs that open documents;
// tests hand them a recorder.

#include <string>

class KvDocumentOpener {
public:
    virtual ~KvDocumentOpener() = default;
    // False when the document could not be handed to a program.
    virtual bool Open(const std::string& path) = 0;
    // Whether there is a program to hand documents to at all (what to tell when Open fails).
    virtual bool Installed() const { return true; }
};

// The desktop's opener (xdg-open), started from an argument vector and left running, never
// through a shell, so no file name can change what is run. False when there is none or it
// could not be started.
class KvDesktopOpener final : public KvDocumentOpener {
public:
    bool Open(const std::string& path) override;
    bool Installed() const override;
};
