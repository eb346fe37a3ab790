// Pango and fontconfig keep font-matching results that leak checkers report as leaks at exit
// (they are process-lifetime caches, some owned by pango's matching thread). Builds with
// LeakSanitizer pick these suppressions up through the runtime's default-suppression hook.
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n"
         "leak:libcairo.so\nleak:libharfbuzz.so\nleak:libglib-2.0.so\n"
         // The display's D-Bus connection (Qt on X11) keeps its buffers for the process's life.
         "leak:libdbus-1.so\n";
}
#endif
