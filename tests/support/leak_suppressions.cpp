// The font configuration library, which the display module loads to lay
// out the dialogs' texts, keeps a few blocks of its configuration for the
// rest of the process without a pointer to them; the leak checker of the
// sanitizer builds is told to leave those alone, and nothing else.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
