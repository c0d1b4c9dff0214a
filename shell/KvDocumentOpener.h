#pragma once

// Opening a document for the user (the manual, a saved text) in the program the desktop has for
// it: the desktop's opener is started from an argument vector and left running, never through a
// shell, so no file name can change what is run. Tests provide their own opener in the context.

#include <string>

class KvDocumentOpener {
public:
    virtual ~KvDocumentOpener() = default;
    // False when the document could not be handed to a program.
    virtual bool Open(const std::string& path) = 0;
};

// The context's opener when one is provided, else the desktop's (xdg-open). False when neither
// could take the document.
bool OpenDocument(const std::string& path);
