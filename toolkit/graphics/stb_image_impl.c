/* The one translation unit that compiles the PNG decoder. */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_THREAD_LOCALS
#include <stb_image.h>

/* The decoder keeps the reason of its last failure, and sets none when some of its allocations
   fail: cleared before each call, a missing reason is that. */
void fennrake_stbi_clear_failure(void) { stbi__g_failure_reason = 0; }
