// Where the build put the program and where the checkout keeps the test songs. Apart from the
// bench's own code, which then compiles alike in every checkout and comes from the compiler cache.
#include "StartBenchPaths.h"

const char* const kBuiltProgram = KIV_BINARY_DIR "/app/kiv";
const char* const kTestSongsDir = KIV_SONGS_DIR;
