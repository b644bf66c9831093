// The GL function table: loading, fault shims and the call count.
#include "platform/gl/gl_api.h"

#include <array>

// Every GL(...) call reads its entry from this table. It is all null until GlApi_Load fills it,
// and GlApi_Unload nulls it again.
GlApi g_Gl = {};
// Raised by the GL macro on each call through the table and never reset, so PlatGl_CallCount
// counts calls across contexts.
uint64_t g_GlCalls = 0;

namespace {

// A fault stays armed until it fires once. `skip` is how many more calls of its kind still pass
// before it fires.
struct FaultState {
  bool armed = false;
  int32_t skip = 0;
};
// One slot per GlFault, indexed by the enum value; Count only sizes the array.
std::array<FaultState, size_t(GlFault::Count)> g_Faults;

// The real entries behind the shims.
GLenum (*g_RealResetStatus)() = nullptr;
void (*g_RealTexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                         const void*) = nullptr;
void (*g_RealCompileShader)(GLuint) = nullptr;
void (*g_RealGetShaderiv)(GLuint, GLenum, GLint*) = nullptr;
void (*g_RealReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
GLenum (*g_RealCheckFramebuffer)(GLenum) = nullptr;
GLenum (*g_RealGetError)() = nullptr;
const GLubyte* (*g_RealGetString)(GLenum) = nullptr;
// An error a shim made up, returned by the next GetError.
GLenum g_PendingError = GL_NO_ERROR;
// Shaders whose compile was made to fail.
GLuint g_FailedShader = 0;

// A made-up error is reported first. One entry is also taken off the real queue and discarded, and
// later calls return whatever else the driver queued.
GLenum ShimGetError() {
  if (g_PendingError != GL_NO_ERROR) {
    GLenum e = g_PendingError;
    g_PendingError = GL_NO_ERROR;
    g_RealGetError();  // the real queue is drained too
    return e;
  }
  return g_RealGetError();
}

// After loading, the table's reset entry always points here, even when the context has no real
// query. With no query it answers GL_NO_ERROR, meaning no reset. GlApi_HasResetQuery tells whether
// a real query exists.
GLenum ShimResetStatus() {
  if (GlApi_FaultFires(GlFault::ResetOnce)) return GL_UNKNOWN_CONTEXT_RESET;
  return g_RealResetStatus ? g_RealResetStatus() : GL_NO_ERROR;
}

// When the fault fires, no storage is made and GL_OUT_OF_MEMORY waits for the next GetError. The
// caller's error check then sees it as a real allocation failure.
void ShimTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h,
                    GLint border, GLenum format, GLenum type, const void* data) {
  if (GlApi_FaultFires(GlFault::TexImage)) {
    g_PendingError = GL_OUT_OF_MEMORY;
    return;
  }
  g_RealTexImage2D(target, level, internal, w, h, border, format, type, data);
}

// The real compile is skipped, and the shader is remembered so that its status query can report
// the failure.
void ShimCompileShader(GLuint shader) {
  if (GlApi_FaultFires(GlFault::Shader)) {
    g_FailedShader = shader;
    return;
  }
  g_RealCompileShader(shader);
}

// Only one failed shader is remembered. Its GL_COMPILE_STATUS answer is given once and then
// forgotten. Other queries about that shader, such as the info log, still go to the driver.
void ShimGetShaderiv(GLuint shader, GLenum what, GLint* v) {
  if (shader == g_FailedShader && what == GL_COMPILE_STATUS) {
    *v = GL_FALSE;
    g_FailedShader = 0;
    return;
  }
  g_RealGetShaderiv(shader, what, v);
}

// When the fault fires, nothing is written to `data`, and GL_INVALID_OPERATION waits for the next
// GetError.
void ShimReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                    void* data) {
  if (GlApi_FaultFires(GlFault::ReadPixels)) {
    g_PendingError = GL_INVALID_OPERATION;
    return;
  }
  g_RealReadPixels(x, y, w, h, format, type, data);
}

// The string is static so the returned pointer stays valid. The fault is tested only for the
// shading-language query, so other GetString calls never use up its skip count.
const GLubyte* ShimGetString(GLenum what) {
  static const GLubyte kOld[] = "1.20";
  if (what == GL_SHADING_LANGUAGE_VERSION && GlApi_FaultFires(GlFault::OldShading)) return kOld;
  return g_RealGetString(what);
}

GLenum ShimCheckFramebuffer(GLenum target) {
  // An incomplete status is reported without asking the driver.
  if (GlApi_FaultFires(GlFault::Target)) return GL_FRAMEBUFFER_UNSUPPORTED;
  return g_RealCheckFramebuffer(target);
}

}  // namespace

// Example: a fault injected with skip 2 returns false twice (skip 2, then 1, then 0). The third
// call returns true and disarms it, so the fourth returns false again.
bool GlApi_FaultFires(GlFault fault) {
  FaultState& f = g_Faults[size_t(fault)];
  if (!f.armed) return false;
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  f.armed = false;
  return true;
}

// Fault values at or past Count are ignored, and a negative skip counts as 0. Injecting again
// overwrites the earlier state of that fault.
void PlatGl_InjectFault(GlFault fault, int32_t skip) {
  if (fault >= GlFault::Count) return;
  g_Faults[size_t(fault)] = {true, skip < 0 ? 0 : skip};
}

// The pending error and the failed shader are dropped as well, so a fault that already fired
// leaves nothing behind.
void PlatGl_ClearFaults() {
  for (FaultState& f : g_Faults) f = {};
  g_PendingError = GL_NO_ERROR;
  g_FailedShader = 0;
}

uint64_t PlatGl_CallCount() { return g_GlCalls; }

// Needs a current context. Direct entries come from libepoxy; the real functions behind the shims
// are stored next, and the shims are placed in the table. Armed faults are kept, so they can be
// set before a context is made.
void GlApi_Load(bool es) {
  GlApi& t = g_Gl;
  t.GetIntegerv = epoxy_glGetIntegerv;
  t.GetFloatv = epoxy_glGetFloatv;
  t.GenTextures = epoxy_glGenTextures;
  t.DeleteTextures = epoxy_glDeleteTextures;
  t.BindTexture = epoxy_glBindTexture;
  t.ActiveTexture = epoxy_glActiveTexture;
  t.TexSubImage2D = epoxy_glTexSubImage2D;
  t.TexParameteri = epoxy_glTexParameteri;
  t.PixelStorei = epoxy_glPixelStorei;
  t.GenFramebuffers = epoxy_glGenFramebuffers;
  t.DeleteFramebuffers = epoxy_glDeleteFramebuffers;
  t.BindFramebuffer = epoxy_glBindFramebuffer;
  t.FramebufferTexture2D = epoxy_glFramebufferTexture2D;
  t.Viewport = epoxy_glViewport;
  t.ClearColor = epoxy_glClearColor;
  t.Clear = epoxy_glClear;
  t.CreateShader = epoxy_glCreateShader;
  t.ShaderSource = epoxy_glShaderSource;
  t.GetShaderInfoLog = epoxy_glGetShaderInfoLog;
  t.DeleteShader = epoxy_glDeleteShader;
  t.CreateProgram = epoxy_glCreateProgram;
  t.AttachShader = epoxy_glAttachShader;
  t.LinkProgram = epoxy_glLinkProgram;
  t.GetProgramiv = epoxy_glGetProgramiv;
  t.GetProgramInfoLog = epoxy_glGetProgramInfoLog;
  t.DeleteProgram = epoxy_glDeleteProgram;
  t.UseProgram = epoxy_glUseProgram;
  t.GetUniformLocation = epoxy_glGetUniformLocation;
  t.Uniform1i = epoxy_glUniform1i;
  t.Uniform1f = epoxy_glUniform1f;
  t.Uniform2f = epoxy_glUniform2f;
  t.GenVertexArrays = epoxy_glGenVertexArrays;
  t.DeleteVertexArrays = epoxy_glDeleteVertexArrays;
  t.BindVertexArray = epoxy_glBindVertexArray;
  t.GenBuffers = epoxy_glGenBuffers;
  t.DeleteBuffers = epoxy_glDeleteBuffers;
  t.BindBuffer = epoxy_glBindBuffer;
  t.BufferData = epoxy_glBufferData;
  t.EnableVertexAttribArray = epoxy_glEnableVertexAttribArray;
  t.VertexAttribPointer = epoxy_glVertexAttribPointer;
  t.DrawArrays = epoxy_glDrawArrays;
  t.Enable = epoxy_glEnable;
  t.Disable = epoxy_glDisable;
  t.DepthMask = epoxy_glDepthMask;
  t.BlendFuncSeparate = epoxy_glBlendFuncSeparate;
  t.BlendEquationSeparate = epoxy_glBlendEquationSeparate;
  t.GenSamplers = epoxy_glGenSamplers;
  t.DeleteSamplers = epoxy_glDeleteSamplers;
  t.BindSampler = epoxy_glBindSampler;
  t.SamplerParameteri = epoxy_glSamplerParameteri;
  t.SamplerParameterf = epoxy_glSamplerParameterf;

  // The reset query is core from desktop 4.5 and ES 3.2, else an extension.
  int version = epoxy_gl_version();
  // Cleared first so that a query from an earlier context does not survive a reload.
  // epoxy_gl_version gives major * 10 + minor, for example 45 for 4.5.
  g_RealResetStatus = nullptr;
  if ((!es && version >= 45) || (es && version >= 32))
    g_RealResetStatus = epoxy_glGetGraphicsResetStatus;
  else if (epoxy_has_gl_extension("GL_KHR_robustness"))
    g_RealResetStatus = epoxy_glGetGraphicsResetStatusKHR;
  else if (!es && epoxy_has_gl_extension("GL_ARB_robustness"))
    g_RealResetStatus = epoxy_glGetGraphicsResetStatusARB;
  else if (es && epoxy_has_gl_extension("GL_EXT_robustness"))
    g_RealResetStatus = epoxy_glGetGraphicsResetStatusEXT;

  g_RealGetError = epoxy_glGetError;
  g_RealTexImage2D = epoxy_glTexImage2D;
  g_RealCompileShader = epoxy_glCompileShader;
  g_RealGetShaderiv = epoxy_glGetShaderiv;
  g_RealReadPixels = epoxy_glReadPixels;
  g_RealCheckFramebuffer = epoxy_glCheckFramebufferStatus;
  g_RealGetString = epoxy_glGetString;
  t.GetString = ShimGetString;
  t.GetError = ShimGetError;
  t.GetGraphicsResetStatus = ShimResetStatus;
  t.TexImage2D = ShimTexImage2D;
  t.CompileShader = ShimCompileShader;
  t.GetShaderiv = ShimGetShaderiv;
  t.ReadPixels = ShimReadPixels;
  t.CheckFramebufferStatus = ShimCheckFramebuffer;
  // Leftover shim state from a previous context would otherwise fail the first GetError or shader
  // status of the new one.
  g_PendingError = GL_NO_ERROR;
  g_FailedShader = 0;
}

bool GlApi_HasResetQuery() { return g_RealResetStatus != nullptr; }

// Afterwards every table entry is null, so no GL(...) call may be made until the next GlApi_Load.
// Armed faults and the real function pointers other than the reset query are kept.
void GlApi_Unload() {
  g_Gl = {};
  g_RealResetStatus = nullptr;
  g_PendingError = GL_NO_ERROR;
  g_FailedShader = 0;
}
