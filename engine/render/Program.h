// Program: a GL ES 2 shader program built from GLSL sources (asset files).
// Attributes: a_position (0), a_color (1), a_texCoord (2). Uniforms set by the
// renderer when present: u_MVPMatrix (mat4), u_texture (sampler2D, unit 0).
// A missing or failing source logs the compiler's message under "render" and
// leaves the program unusable; sprites using it then draw nothing.
// A program keeps its sources, so that a new GL context (the old one and its
// programs destroyed, as on a phone sent to the background) builds it again
// with the same handle-free object: restoreAll() does that for every program.
//
//     Program* gray = Program::createWithFilenames("raw/vertex.vsh", "raw/gray.fsh");
//     sprite->setProgram(gray);
#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace eng {

class Program : public Ref {
public:
    static constexpr unsigned kAttribPosition = 0, kAttribColor = 1, kAttribTexCoord = 2;

    // The engine's standard textured program (position, colour, texture),
    // owned by the current renderer; null without GL.
    static Program* getDefault();
    // Standard program for untextured (solid colour) quads; null without GL.
    static Program* getDefaultColor();

    // initWithFilenames + bindAttribs + link + updateUniforms in one step.
    // Never null: a program whose sources are missing or broken is returned
    // unusable (isUsable() false, the reason in getLog()).
    static Program* createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);
    static Program* createWithSources(const std::string& vertexSource, const std::string& fragmentSource);

    // A new context is current: every program with sources is built again in it.
    static void restoreAll();
    static size_t liveCount();

    Program();
    ~Program() override;
    bool initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);
    bool initWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    void bindStandardAttribs();  // position 0, colour 1, texture coordinate 2
    bool link();
    void updateUniforms();  // looks up the standard uniforms

    // Linked, in the GL context that is current now.
    bool isUsable() const;
    const std::string& getLog() const { return m_log; }
    unsigned getHandle() const { return m_program; }
    int getMVPLocation() const { return m_mvp; }
    int getSamplerLocation() const { return m_sampler; }

private:
    unsigned m_program = 0, m_vertex = 0, m_fragment = 0;
    unsigned m_generation = 0;                     // the GL context the program was made in
    std::string m_name;                            // source file names, for log lines
    std::string m_vertexSource, m_fragmentSource;  // kept to build the program again
    bool m_standard = false;                       // bindStandardAttribs was called
    bool m_linked = false;
    int m_mvp = -1, m_sampler = -1;
    std::string m_log;
};

}  // namespace eng
