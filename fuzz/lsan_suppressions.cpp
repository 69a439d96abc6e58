// Leaks LeakSanitizer reports in every program with a Qt application object and not ours: the
// offscreen platform's screen and fontconfig's parsed configuration are never freed.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libqoffscreen.so\n";
}
