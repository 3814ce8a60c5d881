#pragma once

#include <QOpenGLExtraFunctions>
#include <string>

namespace qm::gl {

// Compiles and links a program from vertex and fragment GLSL; returns 0 and the log on failure.
unsigned buildProgram(QOpenGLExtraFunctions* f, const char* vertex, const char* fragment, std::string* log);

// Uploads a column-major 4×4 matrix uniform.
void setMatrix(QOpenGLExtraFunctions* f, unsigned program, const char* name, const float* columnMajor);

} // namespace qm::gl
