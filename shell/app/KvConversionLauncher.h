#pragma once

// The two buttons of the data conversion page that turn this computer into a conversion server
// (Meshrelay) or a conversion client (Meshrequest), both programs beside the main program.
//
// The server runs as long as the user keeps it: it is started detached and nothing waits for
// it, so the windows of the main program stay alive. The client is waited for with the windows
// redrawn meanwhile and for a limited time only. Both are started from an argument vector.

#include <functional>
#include <string>

// The program of the name in the folder of the main program's path.
std::string KvCompanionProgram(const std::string& mainProgram, const std::string& name);

// "サーバー": asks, starts Meshrelay detached, reports a start failure. True when started.
bool KvStartConversionServer(const std::string& mainProgram);

// "クライアント": asks, starts Meshrequest and waits for it at most timeoutMs, calling pump
// meanwhile; a client still running after that is ended and reported. True when it ran and
// ended by itself.
bool KvRunConversionClient(const std::string& mainProgram, int timeoutMs,
                           const std::function<void()>& pump);

// The converter program (TRANS-EXE) the user picked: only an existing executable file is taken;
// anything else is reported and false returned.
bool KvCheckConverterProgram(const std::string& path);
