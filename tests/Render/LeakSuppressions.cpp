// fontconfig keeps its configuration for the life of the process (loaded once when Qt first
// lays out text); LeakSanitizer reports it at exit. Nothing of ours is suppressed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
