// Renderer: set-up and GL context, the frame recorder and its clips, and the
// sending of a draw plan to GL (the plan itself: DrawPlan.cpp; read-back and
// captures: Capture.cpp).
//
// Sections:
//   [SECTION] Programs and set-up
//   [SECTION] Frames: recorded, skipped when unchanged, drawn where changed
//   [SECTION] Recording quads and clips
//   [SECTION] Sending the plan to GL
#include "engine/render/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/ThreadCheck.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RendererImpl.h"
#include "engine/render/VertexSource.h"
#include "engine/scene/Node.h"

namespace eng {

// [SECTION] Programs and set-up

namespace {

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

}  // namespace

void Renderer::Impl::projection(float out[16]) const {
    std::memset(out, 0, sizeof(float) * 16);
    out[0] = 2.0f / target.pointsW;
    out[5] = 2.0f / target.pointsH;
    out[10] = -1.0f;
    out[12] = -1.0f;
    out[13] = -1.0f;
    out[15] = 1.0f;
}

Renderer::Renderer() : m_impl(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    if (m_impl->ready && renderctx::current() == this) {
        m_impl->list.clear();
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
    ENG_ENGINE_THREAD_ONLY();
    renderctx::attach(this);
    Impl& d = *m_impl;
    makeBuffers();
    d.list.vertices.reserve(4096);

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
    ENG_ENGINE_THREAD_ONLY();
    Impl& d = *m_impl;
    if (!d.ready) return false;
    // The old names died with their context: forget them, delete nothing.
    d.list.clear();
    d.lastFrame.clear();
    d.clipStack.clear();
    d.capture = OffscreenTarget();
    d.captureBusy = false;
    d.vertexBuffer = d.indexBuffer = 0;
    renderctx::attach(this);
    invalidate();  // the new framebuffer holds nothing of the last frame
    return makeBuffers();
}

void Renderer::trim() {
    ENG_ENGINE_THREAD_ONLY();
    Impl& d = *m_impl;
    if (d.ready && !d.captureBusy && renderctx::current() == this) d.capture.destroy();
}

bool Renderer::mayShow(unsigned lastDrawn) const {
    // While a frame is recorded, the last frame's number is one less.
    return lastDrawn + (m_impl->recordingFrame ? 1 : 0) >= m_frame;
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

// [SECTION] Frames: recorded, skipped when unchanged, drawn where changed

bool Renderer::renderScene(Node* scene, Node* overlay, const Size& design, int pixelW, int pixelH) {
    ENG_ENGINE_THREAD_ONLY();
    Impl& d = *m_impl;
    m_drawCalls = 0;
    m_quads = 0;
    m_fill = 0;
    if (!d.ready) return false;
    ++m_frame;
    d.target = TargetSize::of(design.width, design.height, pixelW, pixelH);
    d.list.clear();
    d.list.pointsW = design.width;
    d.list.pointsH = design.height;
    d.list.pixelsW = pixelW;
    d.list.pixelsH = pixelH;
    d.clipStack.clear();

    d.recordingFrame = true;
    const AffineTransform identity;
    if (scene) scene->visit(*this, identity, 255);
    if (overlay) overlay->visit(*this, identity, 255);
    d.recordingFrame = false;

    // Texture uploads made while recording count for this frame.
    const bool wasInvalid = m_invalid;
    const bool same = !m_invalid && d.list.sameAs(d.lastFrame);
    m_invalid = false;
    if (same) {
        d.list.clear();
        return false;
    }
    drawRecordedFrame(wasInvalid);
    std::swap(d.list, d.lastFrame);
    d.list.clear();
    d.lastFrame.held.clear();
    return true;
}

// Clears the framebuffer and draws the frame recorded. Unless the last frame
// is gone from it (invalidated, or another target), the framebuffer still
// holds the last frame: only the pixels that may differ are cleared and
// drawn again (with every quad that reaches them, in order, so they come out
// as a whole frame would draw them).
void Renderer::drawRecordedFrame(bool lastFrameGone) {
    Impl& d = *m_impl;
    const PixelSpan whole = d.target.all();
    const bool keptLast = !lastFrameGone && m_occlusion && d.list.sameTarget(d.lastFrame);
    const PixelSpan redraw = keptLast ? changedPixels(d.list, d.lastFrame, d.target) : whole;
    glViewport(0, 0, d.target.pixelsW, d.target.pixelsH);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    d.partial = !(redraw == whole);
    d.redrawn = redraw;
    if (!redraw.empty()) {
        if (d.partial) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(redraw.x0, redraw.y0, redraw.x1 - redraw.x0 + 1, redraw.y1 - redraw.y0 + 1);
        }
        glClear(GL_COLOR_BUFFER_BIT);
        flushList();
        glDisable(GL_SCISSOR_TEST);
    }
    d.partial = false;
}

void Renderer::flush() {
    if (m_impl->recordingFrame) return;
    flushList();
    m_impl->list.clear();
    m_impl->clipStack.clear();
}

// [SECTION] Recording quads and clips

void Renderer::submitQuad(Texture2D* texture, Program* program, const Vertex quad[4]) {
    Impl& d = *m_impl;
    if (!d.ready) return;
    if (!program) program = texture ? d.textured.get() : d.color.get();
    if (!program->isUsable()) return;
    if (texture) texture->prepareForDraw(m_frame);  // made again here if it was dropped
    if (Texture2D* second = program->getTexture1()) second->prepareForDraw(m_frame);
    if (!texture || texture->getName() == 0) texture = d.white.get();
    QuadState state;
    state.texture = texture;
    state.serial = texture->getSerial();
    state.program = program;
    state.clip = d.clipStack.empty() ? -1 : d.clipStack.back();
    // Only the renderer's own programs are known to keep the texel's alpha
    // times the colour's; a program may say that it writes opaque pixels.
    const bool solidCorners = quad[0].a == 255 && quad[1].a == 255 && quad[2].a == 255 && quad[3].a == 255;
    const bool ownProgram = program == d.textured.get() || program == d.color.get();
    const auto opaqueTexels = [&] {
        return texture->isOpaque() ||
               texture->isOpaqueIn(std::min(std::min(quad[0].u, quad[1].u), std::min(quad[2].u, quad[3].u)),
                                   std::min(std::min(quad[0].v, quad[1].v), std::min(quad[2].v, quad[3].v)),
                                   std::max(std::max(quad[0].u, quad[1].u), std::max(quad[2].u, quad[3].u)),
                                   std::max(std::max(quad[0].v, quad[1].v), std::max(quad[2].v, quad[3].v)));
    };
    state.opaque = program->writesOpaque() || (ownProgram && solidCorners && opaqueTexels());
    state.keepsTexelAlpha = program == d.textured.get() && solidCorners;
    FrameList& list = d.list;
    if (list.quads.empty() || list.quads.back().texture != texture) list.held.emplace_back(texture);
    if (list.quads.empty() || list.quads.back().program != program) list.held.emplace_back(program);
    list.quads.push_back(state);
    list.vertices.insert(list.vertices.end(), quad, quad + 4);
}

void Renderer::submitSolidQuad(const AffineTransform& world, const Size& size, const Color4B& color) {
    const Vec2 corners[4] = {world.apply(Vec2(0, 0)), world.apply(Vec2(size.width, 0)),
                             world.apply(Vec2(0, size.height)), world.apply(Vec2(size.width, size.height))};
    Vertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = Vertex{corners[i].x, corners[i].y, color.r, color.g, color.b, color.a, 0, 0};
    submitQuad(nullptr, m_impl->color.get(), quad);
}

void Renderer::pushClip(const Rect& rectInTarget) {
    Impl& d = *m_impl;
    // Target points to whole pixels; the rectangle grows to the pixels it touches.
    const float sx = d.target.scaleX, sy = d.target.scaleY;
    float x0 = std::floor(rectInTarget.getMinX() * sx + 0.001f),
          y0 = std::floor(rectInTarget.getMinY() * sy + 0.001f);
    float x1 = std::ceil(rectInTarget.getMaxX() * sx - 0.001f),
          y1 = std::ceil(rectInTarget.getMaxY() * sy - 0.001f);
    if (!d.clipStack.empty()) {
        const Rect& top = d.list.clips[size_t(d.clipStack.back())];
        x0 = std::max(x0, top.getMinX());
        y0 = std::max(y0, top.getMinY());
        x1 = std::min(x1, top.getMaxX());
        y1 = std::min(y1, top.getMaxY());
    }
    d.list.clips.push_back(Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)));
    d.clipStack.push_back(int(d.list.clips.size()) - 1);
}

void Renderer::popClip() {
    Impl& d = *m_impl;
    if (!d.clipStack.empty()) d.clipStack.pop_back();
}

// [SECTION] Sending the plan to GL

namespace {

// Points the standard attributes at the quads from `firstQuad` on in the
// bound vertex buffer.
void pointAttributes(size_t firstQuad) {
    const size_t base = firstQuad * 4 * sizeof(Vertex);
    glVertexAttribPointer(Program::kAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(base + offsetof(Vertex, x)));
    glVertexAttribPointer(Program::kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(base + offsetof(Vertex, r)));
    glVertexAttribPointer(Program::kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(base + offsetof(Vertex, u)));
}

// GL state the batches change, set only when it differs from what is set.
struct SentState {
    PixelSpan scissor = kNoScissor;  // the scissor set, kNoScissor for none
    bool blending = true;            // the state renderScene and captures start from
    const Program* program = nullptr;

    void blend(bool on) {
        if (blending == on) return;
        blending = on;
        if (blending)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
    void use(Program* p, const float matrix[16]) {
        if (p == program) return;
        glUseProgram(p->getHandle());
        if (p->getMVPLocation() >= 0) glUniformMatrix4fv(p->getMVPLocation(), 1, GL_FALSE, matrix);
        if (p->getSamplerLocation() >= 0) glUniform1i(p->getSamplerLocation(), 0);
        p->applyExtras();
        program = p;
    }
    void scissorTo(const PixelSpan& wanted) {
        if (wanted == scissor) return;
        if (wanted.empty()) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            if (scissor.empty()) glEnable(GL_SCISSOR_TEST);
            glScissor(wanted.x0, wanted.y0, wanted.x1 - wanted.x0 + 1, wanted.y1 - wanted.y0 + 1);
        }
        scissor = wanted;
    }
    // Back to the state renderScene and captures start from.
    void reset() {
        if (!blending) glEnable(GL_BLEND);
        if (!scissor.empty()) glDisable(GL_SCISSOR_TEST);
    }
};

}  // namespace

void Renderer::flushList() {
    Impl& d = *m_impl;
    const FrameList& list = d.list;
    if (list.quads.empty()) return;
    d.plan.build(list, d.target, m_occlusion, d.partial ? &d.redrawn : nullptr);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // The vertices of the quads drawn, in drawing order in one buffer; each
    // batch points its attributes at its first quad.
    d.visible.clear();
    for (const uint32_t q : d.plan.order())
        d.visible.insert(d.visible.end(), &list.vertices[q * 4], &list.vertices[q * 4 + 4]);
    if (d.visible.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, d.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.visible.size() * sizeof(Vertex)), d.visible.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.indexBuffer);
    glEnableVertexAttribArray(Program::kAttribPosition);
    glEnableVertexAttribArray(Program::kAttribColor);
    glEnableVertexAttribArray(Program::kAttribTexCoord);

    float matrix[16];
    d.projection(matrix);
    SentState sent;
    for (const DrawBatch& batch : d.plan.batches()) {
        sent.blend(batch.blend);
        sent.use(batch.program, matrix);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, batch.texture ? batch.texture->getName() : 0);
        pointAttributes(batch.begin);
        for (size_t p = 0; p < batch.pieceCount; ++p) {
            sent.scissorTo(batch.pieces[p]);
            glDrawElements(GL_TRIANGLES, GLsizei(batch.count * 6), GL_UNSIGNED_SHORT, nullptr);
        }
    }
    sent.reset();
    m_drawCalls += d.plan.drawCalls();
    m_quads += d.plan.quadCount();
    m_fill += d.plan.fill();
}

}  // namespace eng
