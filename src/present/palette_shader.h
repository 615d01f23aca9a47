// The palette lookup on the GPU, shared by every OpenGL / OpenGL ES presenter: the framebuffer is an
// 8-bit luminance texture of system-palette indices, the system palette a 256 x 1 RGBA texture, and
// the fragment shader looks each pixel up. The vertex shader takes the corners of a full-window quad
// (x and y in -1..1) and flips y, so row 0 of the index texture is the top of the window.
#pragma once

namespace vorla::present {

// GLSL 1.10 / GLSL ES 1.00: the index texture's value (0..1) picks the centre of a palette texel.
inline constexpr const char* PaletteVertexShader = R"(
attribute vec2 position;
varying vec2 uv;
void main() {
    uv = vec2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);
    gl_Position = vec4(position, 0.0, 1.0);
})";

// Samples "indices" (texture unit of the index image) and "palette" (the 256 x 1 palette).
inline constexpr const char* PaletteFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D indices;
uniform sampler2D palette;
varying vec2 uv;
void main() {
    float index = texture2D(indices, uv).r;
    gl_FragColor = vec4(texture2D(palette, vec2(index * (255.0 / 256.0) + 0.5 / 256.0, 0.5)).rgb, 1.0);
})";

} // namespace vorla::present
