// Program: compiles and links GL ES 2 shader programs, from asset files or
// from embedded sources (the engine's default textured and colour programs).
// Failures are logged under "render" with the compiler's message and leave
// the program unusable; drawing code skips unusable programs.
#include "engine/render/Program.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {

// The reported length counts the terminating null and is 0 when there is no log. The buffer
// therefore has at least one zeroed byte, and the result is then an empty string.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(size_t(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, GLsizei(text.size()), nullptr, text.data());
    return text.data();
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(size_t(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, GLsizei(text.size()), nullptr, text.data());
    return text.data();
}

// Returns 0 and fills `log` when the source does not compile.
GLuint compile(GLenum type, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    // With null lengths GL reads the source up to its first null byte.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        log = shaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Built on first use, so a Program constructed during static initialisation finds it ready. It
// holds plain pointers and owns nothing; the constructor and destructor keep it in step with the
// live objects.
std::unordered_set<Program*>& allPrograms() {
    static std::unordered_set<Program*> programs;
    return programs;
}

}  // namespace

Program::Program() {
    allPrograms().insert(this);
}

// Leaves the registry before the early return, or restoreAll() would follow a dangling pointer.
// Handles from another context are not deleted, since the same numbers may name other objects in
// the current one. A shader handle is still non-zero here only when link() never ran, for example
// when the vertex shader compiled and the fragment shader did not.
Program::~Program() {
    allPrograms().erase(this);
    if (m_generation == 0 || m_generation != renderctx::generation()) return;
    if (m_vertex) glDeleteShader(m_vertex);
    if (m_fragment) glDeleteShader(m_fragment);
    if (m_program) glDeleteProgram(m_program);
}

void Program::restoreAll() {
    const unsigned now = renderctx::generation();
    if (now == 0) return;
    for (Program* p : allPrograms()) {
        // Skips programs already made in this context and those that never received sources. The
        // loop relies on the set staying unchanged: constructing a Program in here could rehash it
        // and invalidate the iteration.
        if (p->m_generation == now || p->m_vertexSource.empty()) continue;
        // The old handles died with their context.
        p->m_program = p->m_vertex = p->m_fragment = 0;
        // Copies, because initWithSources() assigns to the very members these come from.
        const std::string vertex = p->m_vertexSource, fragment = p->m_fragmentSource;
        // The same steps as the first time: sources, attributes, link, uniforms.
        if (p->m_standard) {
            p->buildFromSources(vertex, fragment);
        } else if (p->initWithSources(vertex, fragment) && p->link()) {
            // Also finds the new locations of the program's own vec4 uniforms, whose values
            // survived in m_uniforms.
            p->updateUniforms();
        }
    }
}

size_t Program::liveCount() {
    return allPrograms().size();
}

Program* Program::getDefault() {
    Renderer* renderer = renderctx::current();
    return renderer ? renderer->defaultProgram() : nullptr;
}

Program* Program::getDefaultColor() {
    Renderer* renderer = renderctx::current();
    return renderer ? renderer->defaultColorProgram() : nullptr;
}

Program* Program::createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    // An unusable program is still returned: a sprite given it draws nothing, as documented.
    return createRef<Program>([&](Program& p) {
        p.buildFromFiles(vertexFile, fragmentFile);
        return true;
    });
}

Program* Program::createWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    return createRef<Program>([&](Program& p) {
        p.buildFromSources(vertexSource, fragmentSource);
        return true;
    });
}

bool Program::buildFromFiles(const std::string& vertexFile, const std::string& fragmentFile) {
    return initWithFilenames(vertexFile, fragmentFile) && linkStandard();
}

bool Program::buildFromSources(const std::string& vertexSource, const std::string& fragmentSource) {
    return initWithSources(vertexSource, fragmentSource) && linkStandard();
}

// The order matters: attribute locations take effect only at the next link, and uniform locations
// exist only after one.
bool Program::linkStandard() {
    bindStandardAttribs();
    if (!link()) return false;
    updateUniforms();
    return true;
}

bool Program::initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    FileUtils* files = FileUtils::getInstance();
    // Both files are looked up before any state but the log changes, so a new program that lacks
    // one keeps empty sources and restoreAll() passes it over.
    for (const std::string* name : {&vertexFile, &fragmentFile}) {
        if (files->fullPathForFilename(*name).empty()) {
            m_log = "shader source not found: " + *name;
            logLine(LogLevel::Error, "render", m_log);
            return false;
        }
    }
    // Set before initWithSources(), which names a program "embedded program" only when it has no
    // name yet.
    m_name = vertexFile + " + " + fragmentFile;
    return initWithSources(files->getStringFromFile(vertexFile), files->getStringFromFile(fragmentFile));
}

bool Program::initWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    m_linked = false;
    // Stored ahead of the context check, so a program requested without GL still has sources for
    // restoreAll() to find.
    m_vertexSource = vertexSource;
    m_fragmentSource = fragmentSource;
    // Recorded before compiling, so even a failed build counts as tried in this context, and the
    // destructor knows where a leftover shader belongs.
    m_generation = renderctx::generation();
    if (m_generation == 0) {
        m_log = "no GL context";
        logLine(LogLevel::Debug, "render", "program not built: no GL context");
        return false;
    }
    if (m_name.empty()) m_name = "embedded program";
    std::string log;
    m_vertex = compile(GL_VERTEX_SHADER, vertexSource, log);
    if (!m_vertex) {
        m_log = "vertex shader of " + m_name + " failed to compile: " + log;
        logLine(LogLevel::Error, "render", m_log);
        return false;
    }
    m_fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!m_fragment) {
        m_log = "fragment shader of " + m_name + " failed to compile: " + log;
        logLine(LogLevel::Error, "render", m_log);
        return false;
    }
    m_program = glCreateProgram();
    glAttachShader(m_program, m_vertex);
    glAttachShader(m_program, m_fragment);
    return true;
}

// A program linked in generation 1 stops being usable once the generation is 2, or 0 without a
// context, although m_linked is still true.
bool Program::isUsable() const {
    return m_linked && m_generation == renderctx::generation();
}

void Program::bindStandardAttribs() {
    // Remembered even without a program object, because restoreAll() chooses its rebuild steps by
    // it.
    m_standard = true;
    if (!m_program) return;
    glBindAttribLocation(m_program, kAttribPosition, "a_position");
    glBindAttribLocation(m_program, kAttribColor, "a_color");
    glBindAttribLocation(m_program, kAttribTexCoord, "a_texCoord");
}

bool Program::link() {
    if (!m_program) return false;
    glLinkProgram(m_program);
    GLint ok = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    // The shaders are no longer needed once the program is linked (or has failed to).
    glDetachShader(m_program, m_vertex);
    glDetachShader(m_program, m_fragment);
    // GL only flags an attached shader for deletion; after the detach it can be freed at once.
    glDeleteShader(m_vertex);
    glDeleteShader(m_fragment);
    m_vertex = m_fragment = 0;
    if (ok != GL_TRUE) {
        // The failed program object is kept: its log is read here, and the destructor deletes it.
        m_log = "program " + m_name + " failed to link: " + programLog(m_program);
        logLine(LogLevel::Error, "render", m_log);
        m_linked = false;
        return false;
    }
    m_linked = true;
    // Recorded frames compare programs by pointer, so a relinked one would look unchanged without
    // this.
    renderctx::contentChanged();
    return true;
}

void Program::updateUniforms() {
    if (!m_linked) return;
    m_mvp = glGetUniformLocation(m_program, "u_MVPMatrix");
    m_sampler = glGetUniformLocation(m_program, "u_texture");
    m_sampler1 = glGetUniformLocation(m_program, "u_texture1");
    for (Uniform4& u : m_uniforms) u.location = glGetUniformLocation(m_program, u.name.c_str());
    // glUniform1i acts on the program in use. The sampler units never change afterwards, and a
    // location of -1 means the shader has no such active uniform.
    glUseProgram(m_program);
    if (m_sampler >= 0) glUniform1i(m_sampler, 0);
    if (m_sampler1 >= 0) glUniform1i(m_sampler1, 1);
}

void Program::setTexture1(Texture2D* texture) {
    if (texture == m_texture1.get()) return;
    m_texture1 = texture;
    // The second texture is not part of a recorded quad, so the frame comparison cannot notice the
    // change itself.
    renderctx::contentChanged();
}

// Only stores the value; applyExtras() sends it when the recorded quads are drawn. Quads of one
// frame that share this program therefore all get the last value set before drawing, not the one
// current when each was submitted.
void Program::setUniform4f(const std::string& name, float x, float y, float z, float w) {
    const float value[4] = {x, y, z, w};
    for (Uniform4& u : m_uniforms) {
        if (u.name != name) continue;
        // Setting an equal value again each frame does not force a redraw.
        if (std::equal(value, value + 4, u.value)) return;
        std::copy(value, value + 4, u.value);
        renderctx::contentChanged();
        return;
    }
    // Before a successful link the location stays -1, and updateUniforms() looks it up later by
    // name.
    const int location = isUsable() ? glGetUniformLocation(m_program, name.c_str()) : -1;
    m_uniforms.push_back(Uniform4{name, {x, y, z, w}, location});
    renderctx::contentChanged();
}

// Needs this program in use, as glUniform4fv writes to the current one; flushList() calls it right
// after glUseProgram.
void Program::applyExtras() {
    for (const Uniform4& u : m_uniforms)
        if (u.location >= 0) glUniform4fv(u.location, 1, u.value);
    if (m_sampler1 < 0) return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_texture1 ? m_texture1->getName() : 0);
    // Unit 0 is made active again, so that later texture binds do not replace the second texture.
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace eng
