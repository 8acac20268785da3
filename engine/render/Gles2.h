#pragma once

// What the renderer's files share (engine/render/Gles2*.cpp); no one else includes it.
#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

namespace engine::gles2 {

constexpr const char* kTag = "gles2";

enum Attribute : GLuint { kPosition = 0, kTexCoord = 1, kColor = 2 };

// The program for a FrameBatcher::Fill; 0 (with a log line) when it does not build.
GLuint linkProgram(size_t fill);

// A picture of straight RGBA pixels with the sampling every picture here gets.
GLuint makeTexture(int width, int height, const uint8_t* rgba);

}  // namespace engine::gles2
