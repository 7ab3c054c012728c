// Defaults of the AddressSanitizer runtime, built into the programs of an
// address-sanitizer build; ASAN_OPTIONS in the environment still overrides them.
//
// intercept_tls_get_addr=0. GCC 12's runtime records each dynamic TLS block a
// thread first touches and works out its extent from the header glibc 2.19
// to 2.24 put before such blocks. Later glibc allocates the block with plain
// malloc, so when the block happens to start 16 bytes past a page boundary
// the runtime reads the allocator's own chunk header as that header, and at
// exit LeakSanitizer scans a nonsense range and dies ("Tracer caught signal
// 11"). Mesa's llvmpipe loads libLLVM, whose small thread-local block lands
// there in about one run in ten of some window tests. Without the
// interception the blocks are not scanned as roots: a block holding the only
// pointer to leaked memory would show that memory as a leak, a report to
// read rather than a crash that hides every report.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
