// Preloaded into the app by the end-to-end tests: what the app loads at run time (the GL driver,
// the X libraries SDL opens) stays mapped until the process ends. What those libraries keep in
// their globals is then still reachable when LeakSanitizer looks at exit, and a leak it does
// report is named by its module instead of an address in memory already unmapped.
extern "C" int dlclose(void*) {
    return 0;
}
