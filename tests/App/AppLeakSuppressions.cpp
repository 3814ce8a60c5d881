#include <dlfcn.h>

// Libraries that keep allocations for the life of the process and free them only partly at
// exit: the Mesa GL driver, D-Bus (the xcb platform's accessibility bridge) and qpdf.
// LeakSanitizer reports them at exit. Nothing of ours is suppressed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqpdf.so\nleak:swrast_dri.so\nleak:libGLX_mesa.so\n"
           "leak:libglapi.so\nleak:libLLVM\nleak:libqxcb-glx-integration.so\n";
}

namespace {

// The application closes its display when it ends, and the GL driver and Qt's GLX plugin are
// unloaded before the leak check runs; the check could then no longer name them. Loaded once
// more with RTLD_NODELETE they stay mapped, so the suppressions above match.
const bool kept = [] {
    for (const char* library : {"libGLX_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                                "/usr/lib/x86_64-linux-gnu/qt6/plugins/xcbglintegrations/libqxcb-glx-integration.so"})
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    return true;
}();

} // namespace
