// The one unit holding stb_vorbis's implementation for the data tests; it
// leaves single-letter macros defined, so nothing else lives here.
#include "stb_vorbis.h"
