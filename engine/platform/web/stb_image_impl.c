// Debian ships stb_image as a shared library for the native builds; a page links everything
// into its one module, so the decoder is compiled here from the same header.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
