/*
 * Turns GLSL source into a linked program and uploads matrix uniforms, working on whichever
 * context `f` belongs to, which must be current. buildProgram compiles the two stages in turn and
 * links them; a failure at any step deletes what was created so far, so the caller has nothing to
 * free when it gets 0.
 */
#include "Render/Renderers/GLShaders.h"

#include <vector>

namespace qm::gl {

namespace {

unsigned compile(QOpenGLExtraFunctions* f, GLenum type, const char* source, std::string* log)
{
    const GLuint shader = f->glCreateShader(type);
    f->glShaderSource(shader, 1, &source, nullptr);
    f->glCompileShader(shader);
    GLint ok = 0;
    f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        f->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte, so that text.data() is a valid empty string when the driver
        // reports no log.
        std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)));
        f->glGetShaderInfoLog(shader, length, nullptr, text.data());
        if (log)
            *log = text.data();
        f->glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

unsigned buildProgram(QOpenGLExtraFunctions* f, const char* vertex, const char* fragment, std::string* log)
{
    const GLuint vs = compile(f, GL_VERTEX_SHADER, vertex, log);
    if (!vs)
        return 0;
    const GLuint fs = compile(f, GL_FRAGMENT_SHADER, fragment, log);
    if (!fs) {
        f->glDeleteShader(vs);
        return 0;
    }
    const GLuint program = f->glCreateProgram();
    f->glAttachShader(program, vs);
    f->glAttachShader(program, fs);
    f->glLinkProgram(program);
    // An attached shader is only marked here and goes away with the program.
    f->glDeleteShader(vs);
    f->glDeleteShader(fs);
    GLint ok = 0;
    f->glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        f->glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)));
        f->glGetProgramInfoLog(program, length, nullptr, text.data());
        if (log)
            *log = text.data();
        f->glDeleteProgram(program);
        return 0;
    }
    return program;
}

void setMatrix(QOpenGLExtraFunctions* f, unsigned program, const char* name, const float* columnMajor)
{
    // glUniformMatrix4fv writes to the program in use, so `program` must already be bound with
    // glUseProgram.
    f->glUniformMatrix4fv(f->glGetUniformLocation(program, name), 1, GL_FALSE, columnMajor);
}

} // namespace qm::gl
