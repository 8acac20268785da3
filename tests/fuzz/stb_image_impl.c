// The picture decoder's implementation compiled into the fuzz build itself, so that the
// fuzzer sees coverage inside the decoder and not only in our thin wrapper around it.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
