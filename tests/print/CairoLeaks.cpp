// cairo 1.16 keeps a few hundred bytes for good when a PDF with embedded font subsets is finished
// (inside cairo_surface_finish, nothing of ours holds them). LeakSanitizer reads these at start
// in every test program that prints.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcairo.so\n";
}
