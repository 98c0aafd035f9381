// platform/GlShader.h — the few OpenGL helpers the renderer shares: shader programs and a check that
// the context is the 3.3 core one the renderer was written for. Only platform/ includes this.
#pragma once
#include <epoxy/gl.h>

#include <string>

namespace lanehop {

// Compiles and links a vertex and a fragment shader (GLSL 330 core); 0 with the log in error.
GLuint BuildProgram(const char* vertex, const char* fragment, std::string& error);

// The current context's version as major × 10 + minor (33 for 3.3), 0 when there is none.
int GlVersion();

}  // namespace lanehop
