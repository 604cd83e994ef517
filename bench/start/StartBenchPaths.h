#pragma once

// The program this build made, and the test songs of the checkout it was built from.
extern const char* const kBuiltProgram;
extern const char* const kTestSongsDir;
