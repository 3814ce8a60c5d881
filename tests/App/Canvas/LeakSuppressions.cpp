// Libraries that keep allocations for the life of the process and free them only partly at
// exit: the Mesa GL driver, D-Bus (the xcb platform's accessibility bridge) and qpdf.
// LeakSanitizer reports them at exit. Nothing of ours is suppressed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqpdf.so\nleak:swrast_dri.so\nleak:libgallium\n"
           "leak:libGLX_mesa.so\nleak:libglapi.so\nleak:libLLVM\n";
}
