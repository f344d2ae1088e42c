// Renderer: the quad batcher, the frame and capture targets, and clipping.
//
// Vertices of consecutive quads that share a texture and a program collect
// in one buffer and go to GL in one glDrawElements call when the texture or
// program changes, the clip changes, the batch is full, or the frame ends.
#include "engine/render/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Program.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace eng {

namespace {

constexpr float kDesignWidth = 720, kDesignHeight = 1280;
constexpr size_t kMaxQuadsPerBatch = 16384;  // 65536 vertices: the reach of 16-bit indices

const char* const kVertexSource = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const kTexturedFragmentSource = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

const char* const kColorFragmentSource = R"(
precision mediump float;
varying lowp vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

Renderer* g_current = nullptr;
unsigned g_generation = 0;
unsigned g_nextGeneration = 1;

// An offscreen colour target: a texture attached to a framebuffer object.
struct OffscreenTarget {
    GLuint fbo = 0, texture = 0;
    int width = 0, height = 0;

    bool create(int w, int h) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        width = w;
        height = h;
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void destroy() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (texture) glDeleteTextures(1, &texture);
        fbo = texture = 0;
        width = height = 0;
    }
};

}  // namespace

namespace renderctx {

Renderer* current() {
    return g_current;
}
unsigned generation() {
    return g_generation;
}
void attach(Renderer* renderer) {
    g_current = renderer;
    g_generation = g_nextGeneration++;
}
void detach(Renderer* renderer) {
    if (g_current != renderer) return;
    g_current = nullptr;
    g_generation = 0;
}

}  // namespace renderctx

struct Renderer::Impl {
    bool ready = false;
    GLuint vertexBuffer = 0, indexBuffer = 0;
    std::vector<Vertex> vertices;
    RefPtr<Texture2D> batchTexture;
    RefPtr<Program> batchProgram;

    RefPtr<Program> textured, color;
    RefPtr<Texture2D> white;
    int maxTextureSize = 0;

    // The current target: its extent in points (what the projection maps)
    // and in pixels (the viewport).
    float pointsW = kDesignWidth, pointsH = kDesignHeight;
    int pixelsW = 0, pixelsH = 0;
    std::vector<Rect> clips;  // in pixels, each already intersected with the one below

    OffscreenTarget capture;  // reused by captures that fit, so capturing cells allocates nothing
    bool captureBusy = false;

    void projection(float out[16]) const {
        std::memset(out, 0, sizeof(float) * 16);
        out[0] = 2.0f / pointsW;
        out[5] = 2.0f / pointsH;
        out[10] = -1.0f;
        out[12] = -1.0f;
        out[13] = -1.0f;
        out[15] = 1.0f;
    }

    void applyClip() const {
        if (clips.empty()) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        const Rect& r = clips.back();
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(r.origin.x), GLint(r.origin.y), GLsizei(r.size.width), GLsizei(r.size.height));
    }
};

Renderer::Renderer() : m_impl(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    if (m_impl->ready && renderctx::current() == this) {
        m_impl->batchTexture.reset();
        m_impl->batchProgram.reset();
        m_impl->textured.reset();
        m_impl->color.reset();
        m_impl->white.reset();
        m_impl->capture.destroy();
        glDeleteBuffers(1, &m_impl->vertexBuffer);
        glDeleteBuffers(1, &m_impl->indexBuffer);
    }
    renderctx::detach(this);
}

// The vertex buffer and the fixed index buffer of quads.
bool Renderer::makeBuffers() {
    Impl& d = *m_impl;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &d.maxTextureSize);
    glGenBuffers(1, &d.vertexBuffer);
    glGenBuffers(1, &d.indexBuffer);
    std::vector<uint16_t> indices(kMaxQuadsPerBatch * 6);
    for (size_t q = 0; q < kMaxQuadsPerBatch; ++q) {
        // Corners in the order bottom-left, bottom-right, top-left, top-right.
        const uint16_t base = uint16_t(q * 4);
        uint16_t* i = &indices[q * 6];
        i[0] = base;
        i[1] = uint16_t(base + 1);
        i[2] = uint16_t(base + 2);
        i[3] = uint16_t(base + 2);
        i[4] = uint16_t(base + 1);
        i[5] = uint16_t(base + 3);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    return true;
}

bool Renderer::init() {
    renderctx::attach(this);
    Impl& d = *m_impl;
    makeBuffers();
    d.vertices.reserve(4096);

    d.textured = Program::createWithSources(kVertexSource, kTexturedFragmentSource);
    d.color = Program::createWithSources(kVertexSource, kColorFragmentSource);
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    d.white = Texture2D::createWithData(whitePixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1);
    d.ready = d.textured && d.textured->isUsable() && d.color && d.color->isUsable() && d.white;
    if (!d.ready) {
        logLine(LogLevel::Error, "render", "renderer set-up failed: the default programs did not build");
        renderctx::detach(this);
        return false;
    }
    static bool logged = false;  // once per process: tests make a context per case
    if (!logged) {
        const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        logf(LogLevel::Info, "render", "GL renderer: %s", rendererName ? rendererName : "?");
        logged = true;
    }
    return true;
}

bool Renderer::contextReplaced() {
    Impl& d = *m_impl;
    if (!d.ready) return false;
    // The old names died with their context: forget them, delete nothing.
    d.vertices.clear();
    d.batchTexture.reset();
    d.batchProgram.reset();
    d.capture = OffscreenTarget();
    d.captureBusy = false;
    d.vertexBuffer = d.indexBuffer = 0;
    renderctx::attach(this);
    return makeBuffers();
}

void Renderer::trim() {
    Impl& d = *m_impl;
    if (d.ready && !d.captureBusy && renderctx::current() == this) d.capture.destroy();
}

Program* Renderer::defaultProgram() const {
    return m_impl->textured.get();
}
Program* Renderer::defaultColorProgram() const {
    return m_impl->color.get();
}
Texture2D* Renderer::whiteTexture() const {
    return m_impl->white.get();
}
int Renderer::maxTextureSize() const {
    return m_impl->maxTextureSize;
}

void Renderer::renderScene(Scene* scene, int pixelW, int pixelH) {
    Impl& d = *m_impl;
    if (!d.ready) return;
    ++m_frame;
    m_drawCalls = 0;
    m_quads = 0;
    d.pointsW = kDesignWidth;
    d.pointsH = kDesignHeight;
    d.pixelsW = pixelW;
    d.pixelsH = pixelH;
    d.clips.clear();
    glViewport(0, 0, pixelW, pixelH);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    const AffineTransform identity;
    if (scene) scene->visit(*this, identity, 255);
    if (Node* overlay = Director::getInstance()->getNotificationNode()) overlay->visit(*this, identity, 255);
    flush();
}

void Renderer::submitQuad(Texture2D* texture, Program* program, const Vertex quad[4]) {
    Impl& d = *m_impl;
    if (!d.ready) return;
    if (!program) program = texture ? d.textured.get() : d.color.get();
    if (!program->isUsable()) return;
    if (texture) texture->prepareForDraw(m_frame);  // made again here if it was dropped
    if (!texture || texture->getName() == 0) texture = d.white.get();
    if (texture != d.batchTexture.get() || program != d.batchProgram.get() ||
        d.vertices.size() >= kMaxQuadsPerBatch * 4) {
        flush();
        d.batchTexture = texture;
        d.batchProgram = program;
    }
    d.vertices.insert(d.vertices.end(), quad, quad + 4);
}

void Renderer::submitSolidQuad(const AffineTransform& world, const Size& size, const Color4B& color) {
    const Vec2 corners[4] = {world.apply(Vec2(0, 0)), world.apply(Vec2(size.width, 0)),
                             world.apply(Vec2(0, size.height)), world.apply(Vec2(size.width, size.height))};
    Vertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = Vertex{corners[i].x, corners[i].y, color.r, color.g, color.b, color.a, 0, 0};
    submitQuad(nullptr, m_impl->color.get(), quad);
}

void Renderer::flush() {
    Impl& d = *m_impl;
    if (d.vertices.empty() || !d.batchProgram) {
        d.vertices.clear();
        return;
    }
    Program* program = d.batchProgram.get();
    glUseProgram(program->getHandle());
    if (program->getMVPLocation() >= 0) {
        float matrix[16];
        d.projection(matrix);
        glUniformMatrix4fv(program->getMVPLocation(), 1, GL_FALSE, matrix);
    }
    if (program->getSamplerLocation() >= 0) glUniform1i(program->getSamplerLocation(), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, d.batchTexture ? d.batchTexture->getName() : 0);

    glBindBuffer(GL_ARRAY_BUFFER, d.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.vertices.size() * sizeof(Vertex)), d.vertices.data(),
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(Program::kAttribPosition);
    glEnableVertexAttribArray(Program::kAttribColor);
    glEnableVertexAttribArray(Program::kAttribTexCoord);
    glVertexAttribPointer(Program::kAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(Program::kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    glVertexAttribPointer(Program::kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.indexBuffer);
    const size_t quads = d.vertices.size() / 4;
    glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_SHORT, nullptr);
    ++m_drawCalls;
    m_quads += unsigned(quads);
    d.vertices.clear();
}

void Renderer::pushClip(const Rect& rectInTarget) {
    Impl& d = *m_impl;
    flush();
    // Target points to whole pixels; the rectangle grows to the pixels it touches.
    const float sx = d.pointsW > 0 ? float(d.pixelsW) / d.pointsW : 1;
    const float sy = d.pointsH > 0 ? float(d.pixelsH) / d.pointsH : 1;
    float x0 = std::floor(rectInTarget.getMinX() * sx + 0.001f),
          y0 = std::floor(rectInTarget.getMinY() * sy + 0.001f);
    float x1 = std::ceil(rectInTarget.getMaxX() * sx - 0.001f),
          y1 = std::ceil(rectInTarget.getMaxY() * sy - 0.001f);
    if (!d.clips.empty()) {
        const Rect& top = d.clips.back();
        x0 = std::max(x0, top.getMinX());
        y0 = std::max(y0, top.getMinY());
        x1 = std::min(x1, top.getMaxX());
        y1 = std::min(y1, top.getMaxY());
    }
    d.clips.push_back(Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)));
    d.applyClip();
}

void Renderer::popClip() {
    Impl& d = *m_impl;
    if (d.clips.empty()) return;
    flush();
    d.clips.pop_back();
    d.applyClip();
}

Image Renderer::readPixels(int x, int y, int w, int h) {
    if (!m_impl->ready || w <= 0 || h <= 0) return Image();
    flush();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<uint8_t> raw(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom.
    glReadPixels(viewport[0] + x, viewport[1] + viewport[3] - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                 raw.data());
    std::vector<uint8_t> rows(raw.size());
    const size_t stride = size_t(w) * 4;
    for (int r = 0; r < h; ++r)
        std::memcpy(&rows[size_t(r) * stride], &raw[size_t(h - 1 - r) * stride], stride);
    return Image(w, h, 4, std::move(rows));
}

Image captureNode(Node* node, float scale) {
    Renderer* renderer = renderctx::current();
    if (!node || !renderer || !renderer->m_impl->ready) return Image();
    Renderer::Impl& d = *renderer->m_impl;
    const Size size = node->getContentSize();
    const int width = int(std::lround(size.width * scale));
    const int height = int(std::lround(size.height * scale));
    if (width <= 0 || height <= 0) return Image();
    if (width > d.maxTextureSize || height > d.maxTextureSize) {
        logf(LogLevel::Error, "render", "capture of %dx%d exceeds the GL limit of %d", width, height,
             d.maxTextureSize);
        return Image();
    }

    // Save what the frame in progress relies on.
    renderer->flush();
    GLint previousFbo = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float savedPointsW = d.pointsW, savedPointsH = d.pointsH;
    const int savedPixelsW = d.pixelsW, savedPixelsH = d.pixelsH;
    std::vector<Rect> savedClips;
    savedClips.swap(d.clips);
    const unsigned savedDrawCalls = renderer->m_drawCalls, savedQuads = renderer->m_quads;

    // The shared target when it is free and large enough (grown otherwise);
    // a capture started from inside another capture gets its own.
    OffscreenTarget own;
    OffscreenTarget* target = &own;
    if (!d.captureBusy) {
        if (d.capture.width < width || d.capture.height < height) {
            const int w = std::max(width, d.capture.width), h = std::max(height, d.capture.height);
            d.capture.destroy();
            d.capture.create(w, h);
        }
        target = &d.capture;
        d.captureBusy = true;
    } else {
        own.create(width, height);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);

    Image image;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        d.pointsW = float(width);
        d.pointsH = float(height);
        d.pixelsW = width;
        d.pixelsH = height;
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

        // Undo the node's own placement so its content rectangle lands on the image.
        AffineTransform toParent = node->getNodeToParentTransform();
        AffineTransform parentWorld;
        parentWorld.a = scale;
        parentWorld.d = scale;
        if (toParent.a * toParent.d - toParent.b * toParent.c != 0)
            parentWorld = parentWorld * toParent.inverse();
        node->visit(*renderer, parentWorld, 255);
        renderer->flush();
        image = renderer->readPixels(0, 0, width, height);

        // The target holds colour multiplied by coverage (drawn over transparency); callers get
        // straight alpha, the form textures are made from.
        uint8_t* p = image.getData();
        for (size_t i = 0, n = image.getDataLen(); i < n; i += 4) {
            const unsigned a = p[i + 3];
            if (a == 255) continue;
            if (a == 0) {
                p[i] = p[i + 1] = p[i + 2] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c) p[i + c] = uint8_t(std::min(255u, (p[i + c] * 255u + a / 2) / a));
        }
    } else {
        logLine(LogLevel::Error, "render", "capture framebuffer is incomplete");
    }

    if (target == &own)
        own.destroy();
    else
        d.captureBusy = false;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    d.pointsW = savedPointsW;
    d.pointsH = savedPointsH;
    d.pixelsW = savedPixelsW;
    d.pixelsH = savedPixelsH;
    d.clips.swap(savedClips);
    d.applyClip();
    renderer->m_drawCalls = savedDrawCalls;
    renderer->m_quads = savedQuads;
    return image;
}

}  // namespace eng
