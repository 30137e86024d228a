// The sanitizers' own defaults for the programs that load modules at run
// time (the test programs and the server), in the sanitizer build only;
// ASAN_OPTIONS still overrides them.
//
// intercept_tls_get_addr=0: clang 14's LeakSanitizer records the block of
// thread-local storage that the C library allocates for a module loaded by
// dlopen (the spell bundle's libhunspell). When that block happens to start
// 16 bytes into a page, the runtime takes it for an old C library's layout
// and reads a start and a size from the 16 bytes before it, which are
// AddressSanitizer's chunk header; the leak check at exit then scans that
// range (a start near 0, a size near 2^40) and its tracer dies ("Tracer
// caught signal 11"; 4 times in about 500 runs of one test program that loads
// the bundle), depending only on where the allocator puts the block. In every
// other case the runtime cannot tell the size of such a block with this C
// library and records none (verbosity=2 says "Can't guess glibc version"),
// so the interception never adds anything to scan: turning it off loses no
// root and hides no leak.
#if defined(Q7_SANITIZE)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
