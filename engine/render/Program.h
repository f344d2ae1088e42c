// Program: a GL ES 2 shader program built from GLSL sources (asset files).
// Attributes: a_position (0), a_color (1), a_texCoord (2). Uniforms set by the
// renderer when present: u_MVPMatrix (mat4), u_texture (sampler2D, unit 0).
// A program that combines two images in one pass may also hold a second
// texture (u_texture1, unit 1) and vec4 uniforms of its own; the renderer
// gives them to GL whenever it draws with the program.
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
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/Texture2D.h"

namespace eng {

class Program : public Ref {
public:
    static constexpr unsigned kAttribPosition = 0, kAttribColor = 1, kAttribTexCoord = 2;

    // The engine's standard textured program (position, colour, texture),
    // owned by the current renderer; null without GL.
    static Program* getDefault();
    // Standard program for untextured (solid colour) quads; null without GL.
    static Program* getDefaultColor();

    // buildFromFiles / buildFromSources of a new program.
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
    // init + bindStandardAttribs + link + updateUniforms; false when a step fails.
    bool buildFromFiles(const std::string& vertexFile, const std::string& fragmentFile);
    bool buildFromSources(const std::string& vertexSource, const std::string& fragmentSource);
    void updateUniforms();  // looks up the standard uniforms

    // Linked, in the GL context that is current now.
    bool isUsable() const;
    const std::string& getLog() const { return m_log; }
    unsigned getHandle() const { return m_program; }
    int getMVPLocation() const { return m_mvp; }
    int getSamplerLocation() const { return m_sampler; }

    // The second texture (null for none). A different one, or a changed
    // uniform value, makes the renderer draw its next frame.
    void setTexture1(Texture2D* texture);
    Texture2D* getTexture1() const { return m_texture1.get(); }
    void setUniform4f(const std::string& name, float x, float y, float z, float w);
    // Every pixel the program writes is opaque, whatever the vertices' alpha:
    // its quads are drawn without blending and hide what lies under them.
    void setOpaqueOutput(bool on) { m_opaqueOutput = on; }
    bool writesOpaque() const { return m_opaqueOutput; }
    // For the renderer, with the program in use: the second texture's unit and
    // the program's own uniforms.
    void applyExtras();

private:
    bool linkStandard();  // the steps after init: attributes, link, uniforms

    unsigned m_program = 0, m_vertex = 0, m_fragment = 0;
    unsigned m_generation = 0;                     // the GL context the program was made in
    std::string m_name;                            // source file names, for log lines
    std::string m_vertexSource, m_fragmentSource;  // kept to build the program again
    bool m_standard = false;                       // bindStandardAttribs was called
    bool m_linked = false;
    int m_mvp = -1, m_sampler = -1, m_sampler1 = -1;
    std::string m_log;
    struct Uniform4 {
        std::string name;
        float value[4];
        int location;  // in the program linked now; looked up again after a new link
    };
    std::vector<Uniform4> m_uniforms;
    RefPtr<Texture2D> m_texture1;
    bool m_opaqueOutput = false;
};

}  // namespace eng
