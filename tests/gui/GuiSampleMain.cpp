// The GUI host with the sample panel, to try every control kind by hand. With
// VARNQUIL_GUI_SNAPSHOT=frames:path it draws that many frames, writes the picture and ends.

#include <cstdio>
#include <exception>

#include "platform/AppContext.h"
#include "platform/gui/GuiHost.h"
#include "tests/gui/sample/SampleShell.h"

int main(int, char** argv) {
    vq::AppContext context;
    vq::ScopedContext scope(context);
    try {
        vq::GuiHost host(context, {"Varnquil GUI sample", 1024, 720, {argv[0]}});
        vqsample::SampleShell shell(host);
        return host.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "GuiSample: %s\n", e.what());
        return 1;
    }
}
