// The renderer's GL calls: textures, off-screen targets, programs, the
// vertex stream, blend states and samplers. Desktop GL takes and gives BGRA
// directly; ES takes RGBA, so 32-bit textures swap red and blue by swizzle
// and read-backs swap them on the processor.
#include <string>
#include <vector>

#include "platform/gl/gl_api.h"
#include "platform/gl/gpu.h"

namespace {

// Set by PlatGl_InitObjects. It selects the texture and read-back formats and the shader version
// header.
bool g_Es = false;
// One sampler for every pair of filters: [magnification][minification].
constexpr int kFilterCount = 3;
// Indexed by the GlFilter values (Nearest 0, Linear 1, Anisotropic 2). PlatGl_BindTexture picks
// one sampler directly by the two filters.
GLuint g_Samplers[kFilterCount][kFilterCount] = {};
// The single vertex stream that every draw uses.
GLuint g_Vao = 0, g_Vbo = 0;
// Kept so that PlatGl_UploadVertices can size the buffer from a vertex count.
GLsizei g_Stride = 0;

// Drains the error queue; true when it held an error.
bool Failed() {
  bool failed = false;
  // The loop is bounded at 8, so a driver that keeps reporting errors cannot hold it forever. Shim
  // errors arrive through the same GetError, so injected faults count as failures.
  for (int i = 0; i < 8; ++i) {
    if (GL(GetError)() == GL_NO_ERROR) break;
    failed = true;
  }
  return failed;
}

// Both tables are indexed by the enum values, so their order must match GlBlendEq and
// GlBlendFactor.
constexpr GLenum kEq[] = {GL_FUNC_ADD, GL_FUNC_REVERSE_SUBTRACT, GL_MAX, GL_MIN};
constexpr GLenum kFactor[] = {GL_ZERO,      GL_ONE,       GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                              GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_COLOR};

// 8-bit BGRA to 16-bit R4G4B4A4 (red in the top bits), rounded.
void To4444(const uint8_t* src, int32_t pitchPx, int32_t w, int32_t h, std::vector<uint16_t>* out) {
  out->resize(size_t(w) * size_t(h));
  // Scales 0..255 to 0..15 with rounding. For example, 128 gives (1920 + 127) / 255 = 8, 255 gives
  // 15, and 0 gives 0.
  auto q = [](uint8_t v) { return uint16_t((v * 15 + 127) / 255); };
  for (int32_t y = 0; y < h; ++y) {
    // Source rows are `pitchPx` pixels of 4 bytes apart, while output rows are packed `w` entries
    // apart.
    const uint8_t* s = src + size_t(y) * size_t(pitchPx) * 4;
    uint16_t* d = out->data() + size_t(y) * size_t(w);
    // Red (s[2]) goes to bits 12-15, then green, blue, and alpha in bits 0-3, which is the
    // GL_UNSIGNED_SHORT_4_4_4_4 order. For example, opaque pure red BGRA (0,0,255,255) becomes
    // 0xF00F.
    for (int32_t x = 0; x < w; ++x, s += 4)
      d[x] = uint16_t(q(s[2]) << 12 | q(s[1]) << 8 | q(s[0]) << 4 | q(s[3]));
  }
}

}  // namespace

// Needs a loaded table and a current context. Nine samplers are made, one per filter pair. Without
// anisotropy `maxAniso` stays 1, and the Anisotropic minification filter then samples as plain
// linear.
int PlatGl_InitObjects(bool es, bool anisotropic) {
  g_Es = es;
  GL(GenSamplers)(kFilterCount * kFilterCount, &g_Samplers[0][0]);
  float maxAniso = 1.0f;
  if (anisotropic) GL(GetFloatv)(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
  for (int mag = 0; mag < kFilterCount; ++mag) {
    for (int min = 0; min < kFilterCount; ++min) {
      GLuint s = g_Samplers[mag][min];
      GL(SamplerParameteri)(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      GL(SamplerParameteri)(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // GL magnifies by nearest or linear only; anisotropy is a property
      // of the whole sampler and only changes minified samples.
      GL(SamplerParameteri)(s, GL_TEXTURE_MAG_FILTER, mag == 0 ? GL_NEAREST : GL_LINEAR);
      GL(SamplerParameteri)(s, GL_TEXTURE_MIN_FILTER, min == 0 ? GL_NEAREST : GL_LINEAR);
      // Only the samplers whose minification is Anisotropic get the anisotropy value. A
      // magnification index of 2 behaves as linear, since only index 0 gives GL_NEAREST.
      if (min == int(GlFilter::Anisotropic) && anisotropic)
        GL(SamplerParameterf)(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAniso);
    }
  }
  // An error anywhere in the setup gives -1. The samplers already made are not deleted here.
  return Failed() ? -1 : 0;
}

// For a context that is already gone, only the handles are zeroed. Without this,
// PlatGl_DeleteVertexStream in a later context would delete stale names.
void PlatGl_ForgetObjects() {
  for (auto& row : g_Samplers)
    for (GLuint& s : row) s = 0;
  g_Vao = g_Vbo = 0;
  g_Stride = 0;
}

uint32_t PlatGl_CreateTexture(int32_t w, int32_t h, GlTexFormat format) {
  // A non-positive size returns 0 without any GL call.
  if (w <= 0 || h <= 0) return 0;
  // Drains errors left by earlier calls, so they are not blamed on this texture.
  Failed();
  GLuint tex = 0;
  GL(GenTextures)(1, &tex);
  GL(BindTexture)(GL_TEXTURE_2D, tex);
  // One level only: a mip filter on a texture without mips would sample black.
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  if (format == GlTexFormat::Rgba4) {
    GL(TexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA4, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, nullptr);
  } else if (g_Es) {
    GL(TexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // ES stores uploaded BGRA bytes with blue in the red channel. The swizzle swaps red and blue
    // back when the texture is sampled. 16-bit textures need no swizzle because To4444 already
    // reorders the channels.
    GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
    GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
  } else {
    GL(TexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                   nullptr);
  }
  GL(BindTexture)(GL_TEXTURE_2D, 0);
  // This also catches the injected GL_OUT_OF_MEMORY. The texture name is deleted so that a failure
  // leaves nothing behind.
  if (Failed()) {
    GL(DeleteTextures)(1, &tex);
    return 0;
  }
  return tex;
}

int PlatGl_UploadTexture(uint32_t tex, GlTexFormat format, const uint8_t* bgra, int32_t pitchPx,
                         int32_t w, int32_t h) {
  // Invalid arguments give -1 without GL calls. The format must match the one the texture was made
  // with; this is not checked.
  if (!tex || w <= 0 || h <= 0) return -1;
  GL(BindTexture)(GL_TEXTURE_2D, tex);
  if (format == GlTexFormat::Rgba4) {
    std::vector<uint16_t> packed;
    To4444(bgra, pitchPx, w, h, &packed);
    // Converted rows are packed `w` entries of 2 bytes each, so the alignment is 2 and no row
    // length is needed.
    GL(PixelStorei)(GL_UNPACK_ALIGNMENT, 2);
    GL(PixelStorei)(GL_UNPACK_ROW_LENGTH, 0);
    GL(TexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4,
                      packed.data());
  } else {
    GL(PixelStorei)(GL_UNPACK_ALIGNMENT, 4);
    // Lets GL step over the caller's row padding. It is reset afterwards because the unpack state
    // is global and would distort later uploads.
    GL(PixelStorei)(GL_UNPACK_ROW_LENGTH, pitchPx);
    if (g_Es)
      GL(TexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bgra);
    else
      GL(TexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bgra);
    GL(PixelStorei)(GL_UNPACK_ROW_LENGTH, 0);
  }
  GL(BindTexture)(GL_TEXTURE_2D, 0);
  return Failed() ? -1 : 0;
}

void PlatGl_DeleteTexture(uint32_t tex) {
  if (tex) GL(DeleteTextures)(1, &tex);
}

int PlatGl_CreateTarget(GlTarget* t, int32_t w, int32_t h) {
  *t = GlTarget();
  uint32_t tex = PlatGl_CreateTexture(w, h, GlTexFormat::Rgba8);
  if (!tex) return -1;
  GLuint fbo = 0;
  GL(GenFramebuffers)(1, &fbo);
  GL(BindFramebuffer)(GL_FRAMEBUFFER, fbo);
  GL(FramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  GLenum status = GL(CheckFramebufferStatus)(GL_FRAMEBUFFER);
  GL(BindFramebuffer)(GL_FRAMEBUFFER, 0);
  // Covers both an incomplete framebuffer (including the injected Target fault) and GL errors from
  // the calls above. Both the framebuffer and the texture are deleted then.
  if (status != GL_FRAMEBUFFER_COMPLETE || Failed()) {
    GL(DeleteFramebuffers)(1, &fbo);
    PlatGl_DeleteTexture(tex);
    return -1;
  }
  *t = GlTarget{fbo, tex, w, h};
  return 0;
}

void PlatGl_DeleteTarget(GlTarget* t) {
  // An empty target makes no GL calls and is left zeroed.
  if (t->fbo) GL(DeleteFramebuffers)(1, &t->fbo);
  PlatGl_DeleteTexture(t->tex);
  *t = GlTarget();
}

void PlatGl_BindTarget(const GlTarget& t) {
  // The viewport follows the target's size. A zeroed target binds framebuffer 0.
  GL(BindFramebuffer)(GL_FRAMEBUFFER, t.fbo);
  GL(Viewport)(0, 0, t.w, t.h);
}

int PlatGl_Clear(float r, float g, float b, float a) {
  GL(ClearColor)(r, g, b, a);
  GL(Clear)(GL_COLOR_BUFFER_BIT);
  return Failed() ? -1 : 0;
}

int PlatGl_ReadPixels(const GlTarget& t, uint8_t* bgra, size_t pitch) {
  // The row length is given to GL in pixels, so `pitch` must be a multiple of 4. For example, a
  // pitch of 2560 gives 640 pixels per row.
  if (!t.fbo || pitch % 4 != 0) return -1;
  // Clears older errors, so that only this read-back's own errors (including the injected one)
  // decide the result.
  Failed();
  GL(BindFramebuffer)(GL_FRAMEBUFFER, t.fbo);
  GL(PixelStorei)(GL_PACK_ALIGNMENT, 4);
  GL(PixelStorei)(GL_PACK_ROW_LENGTH, GLint(pitch / 4));
  if (g_Es)
    GL(ReadPixels)(0, 0, t.w, t.h, GL_RGBA, GL_UNSIGNED_BYTE, bgra);
  else
    GL(ReadPixels)(0, 0, t.w, t.h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bgra);
  GL(PixelStorei)(GL_PACK_ROW_LENGTH, 0);
  if (Failed()) return -1;
  // ES hands back RGBA, so red and blue are swapped per pixel. The padding bytes between rows are
  // left as they were.
  if (g_Es) {
    for (int32_t y = 0; y < t.h; ++y) {
      uint8_t* p = bgra + size_t(y) * pitch;
      for (int32_t x = 0; x < t.w; ++x, p += 4) std::swap(p[0], p[2]);
    }
  }
  return 0;
}

// ---- Programs ----------------------------------------------------------------

namespace {

GLuint Compile(GLenum kind, const char* body, std::string* log) {
  // The header goes in as a separate source string, so shader bodies carry no #version line of
  // their own.
  const char* header = g_Es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                            : "#version 330 core\n";
  const char* parts[2] = {header, body};
  GLuint s = GL(CreateShader)(kind);
  GL(ShaderSource)(s, 2, parts, nullptr);
  GL(CompileShader)(s);
  GLint ok = GL_FALSE;
  GL(GetShaderiv)(s, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return s;
  char text[1024] = {};
  // The log is cut at 1023 characters. An empty log is replaced by fixed text, so the caller
  // always gets a message.
  GL(GetShaderInfoLog)(s, sizeof text - 1, nullptr, text);
  if (log) *log = text[0] ? text : "compile failed";
  GL(DeleteShader)(s);
  return 0;
}

}  // namespace

uint32_t PlatGl_BuildProgram(const char* vertex, const char* fragment, std::string* log) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
  if (!fs) {
    GL(DeleteShader)(vs);
    return 0;
  }
  GLuint p = GL(CreateProgram)();
  GL(AttachShader)(p, vs);
  GL(AttachShader)(p, fs);
  GL(LinkProgram)(p);
  // Deleting the shaders right after linking is allowed: the program keeps what it needs. It also
  // means no shader handles remain on either the success or the failure path.
  GL(DeleteShader)(vs);
  GL(DeleteShader)(fs);
  GLint ok = GL_FALSE;
  GL(GetProgramiv)(p, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char text[1024] = {};
    GL(GetProgramInfoLog)(p, sizeof text - 1, nullptr, text);
    if (log) *log = text[0] ? text : "link failed";
    GL(DeleteProgram)(p);
    return 0;
  }
  return p;
}

void PlatGl_DeleteProgram(uint32_t prog) {
  if (prog) GL(DeleteProgram)(prog);
}
void PlatGl_UseProgram(uint32_t prog) { GL(UseProgram)(prog); }
int32_t PlatGl_UniformLocation(uint32_t prog, const char* name) {
  return GL(GetUniformLocation)(prog, name);
}
void PlatGl_Uniform1i(int32_t loc, int32_t v) {
  // A location of -1 (a uniform the program lacks) is skipped silently instead of being passed to
  // GL.
  if (loc >= 0) GL(Uniform1i)(loc, v);
}
void PlatGl_Uniform1f(int32_t loc, float v) {
  if (loc >= 0) GL(Uniform1f)(loc, v);
}
void PlatGl_Uniform2f(int32_t loc, float x, float y) {
  if (loc >= 0) GL(Uniform2f)(loc, x, y);
}

// ---- Vertices, states, samplers ------------------------------------------------

int PlatGl_CreateVertexStream(int32_t stride) {
  // Any earlier stream is deleted first, so at most one exists. The colour attribute reads 4
  // normalised bytes at offset 16 as 0..1.
  PlatGl_DeleteVertexStream();
  GL(GenVertexArrays)(1, &g_Vao);
  GL(GenBuffers)(1, &g_Vbo);
  GL(BindVertexArray)(g_Vao);
  GL(BindBuffer)(GL_ARRAY_BUFFER, g_Vbo);
  GL(EnableVertexAttribArray)(0);
  GL(VertexAttribPointer)(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  GL(EnableVertexAttribArray)(1);
  GL(VertexAttribPointer)(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
  GL(EnableVertexAttribArray)(2);
  GL(VertexAttribPointer)(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
  // UploadVertices sizes the buffer from this stride.
  g_Stride = stride;
  return Failed() ? -1 : 0;
}

void PlatGl_DeleteVertexStream() {
  if (g_Vbo) GL(DeleteBuffers)(1, &g_Vbo);
  if (g_Vao) GL(DeleteVertexArrays)(1, &g_Vao);
  g_Vao = g_Vbo = 0;
}

int PlatGl_UploadVertices(const void* vertices, int32_t count) {
  if (!g_Vbo || count <= 0) return -1;
  GL(BindBuffer)(GL_ARRAY_BUFFER, g_Vbo);
  // The buffer is reallocated with each upload. For example, 4 vertices of 28 bytes take 112
  // bytes. No error check is made here; a failure is found by the next draw's check.
  GL(BufferData)(GL_ARRAY_BUFFER, GLsizeiptr(count) * g_Stride, vertices, GL_STREAM_DRAW);
  return 0;
}

int PlatGl_DrawStrip(int32_t first, int32_t count) {
  // The stream's vertex array is bound on each draw, so the draw does not depend on what was bound
  // before.
  GL(BindVertexArray)(g_Vao);
  GL(DrawArrays)(GL_TRIANGLE_STRIP, first, count);
  return Failed() ? -1 : 0;
}

void PlatGl_SetBlend(GlBlendEq eq, GlBlendFactor src, GlBlendFactor dst) {
  // Alpha is coverage in every mode: the fragment's alpha is how much of
  // the layer lies over the target, so the target's alpha becomes
  // a + d * (1 - a). Blending it with the colour's factors (a * a under
  // normal, a max or min under lighten and darken) would leave holes in an
  // opaque frame, and the read-back copies that alpha into the transfer
  // layer, which the compositor then lays over the black of window 0.
  GL(BlendEquationSeparate)(kEq[size_t(eq)], GL_FUNC_ADD);
  // Alpha uses one and one minus the source alpha. For example, a = 0.5 over an opaque d = 1 gives
  // 0.5 + 1 * 0.5 = 1, so the target stays opaque.
  GL(BlendFuncSeparate)(kFactor[size_t(src)], kFactor[size_t(dst)], GL_ONE,
                        GL_ONE_MINUS_SRC_ALPHA);
}

int PlatGl_SetDefaultStates() {
  GL(Disable)(GL_CULL_FACE);
  GL(Disable)(GL_DEPTH_TEST);
  GL(DepthMask)(GL_FALSE);
  // Blending is only enabled here. The mode comes from PlatGl_SetBlend, which must be called
  // before the first draw.
  GL(Enable)(GL_BLEND);
  // Dithering is on by default in GL and would move the low bits.
  GL(Disable)(GL_DITHER);
  return Failed() ? -1 : 0;
}

int PlatGl_BindTexture(int32_t unit, uint32_t tex, GlFilter mag, GlFilter min) {
  // The unit is added to GL_TEXTURE0, and that unit stays active afterwards.
  GL(ActiveTexture)(GL_TEXTURE0 + GLenum(unit));
  GL(BindTexture)(GL_TEXTURE_2D, tex);
  // The sampler overrides the texture's own filter and wrap parameters. Texture 0 also unbinds the
  // sampler from the unit.
  GL(BindSampler)(GLuint(unit), tex ? g_Samplers[size_t(mag)][size_t(min)] : 0);
  return Failed() ? -1 : 0;
}
