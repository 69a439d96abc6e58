// Qt's image conversions may ask fontconfig for fonts, which keeps blocks it never frees; the leak
// checker of this test program ignores them, and still reports every leak of our own.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
