// Fontconfig keeps blocks it never frees once Qt has asked it for fonts; the leak checker of this
// test program ignores them, and still reports every leak of our own.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
