// LeakSanitizer reads this hook at exit. Fontconfig, which Qt uses to find fonts, keeps its
// pattern caches for the life of the process and frees them only in FcFini, which Qt never
// calls; those blocks are the toolkit's, not ours.

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
