// Reading pixels back and capturing a node offscreen (see Renderer.h).
//
// Sections:
//   [SECTION] Offscreen targets and read-back
//   [SECTION] Setting the frame in progress aside
//   [SECTION] Capturing a node
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/ThreadCheck.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RendererImpl.h"
#include "engine/scene/Node.h"

namespace eng {

// [SECTION] Offscreen targets and read-back

bool OffscreenTarget::create(int w, int h) {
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

void OffscreenTarget::destroy() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (texture) glDeleteTextures(1, &texture);
    fbo = texture = 0;
    width = height = 0;
}

Image Renderer::readPixels(int x, int y, int w, int h) {
    ENG_ENGINE_THREAD_ONLY();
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

// [SECTION] Setting the frame in progress aside

// What the frame in progress relies on, set aside for one capture: the quads
// recorded so far are drawn first, then the framebuffer, viewport, target,
// recorded quads and clips and the frame's statistics are saved, and all of
// it comes back when the scope ends.
class CaptureScope {
public:
    explicit CaptureScope(Renderer& renderer) : m_renderer(renderer) {
        Renderer::Impl& d = *renderer.m_impl;
        renderer.flush();
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_fbo);
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        m_target = d.target;
        std::swap(m_list, d.list);
        m_clipStack.swap(d.clipStack);
        m_recording = d.recordingFrame;
        d.recordingFrame = false;
        m_drawCalls = renderer.m_drawCalls;
        m_quads = renderer.m_quads;
        m_fill = renderer.m_fill;
    }

    ~CaptureScope() {
        Renderer::Impl& d = *m_renderer.m_impl;
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_fbo));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        d.target = m_target;
        std::swap(m_list, d.list);
        d.clipStack.swap(m_clipStack);
        d.recordingFrame = m_recording;
        m_renderer.m_drawCalls = m_drawCalls;
        m_renderer.m_quads = m_quads;
        m_renderer.m_fill = m_fill;
    }

    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;

private:
    Renderer& m_renderer;
    GLint m_fbo = 0;
    GLint m_viewport[4] = {0, 0, 0, 0};
    TargetSize m_target;
    FrameList m_list;
    std::vector<int> m_clipStack;
    bool m_recording = false;
    unsigned m_drawCalls = 0, m_quads = 0;
    double m_fill = 0;
};

// [SECTION] Capturing a node

namespace {

// The framebuffer a capture draws into: the shared target when it is free
// (grown when it is too small), else one of its own, made for this capture
// and deleted after it (a capture started from inside another capture).
class CaptureTarget {
public:
    CaptureTarget(OffscreenTarget& shared, bool& sharedBusy, int width, int height) : m_busy(sharedBusy) {
        if (!sharedBusy) {
            if (shared.width < width || shared.height < height) {
                const int w = std::max(width, shared.width), h = std::max(height, shared.height);
                shared.destroy();
                shared.create(w, h);
            }
            m_target = &shared;
            sharedBusy = true;
        } else {
            m_own.create(width, height);
        }
    }
    ~CaptureTarget() {
        if (m_target == &m_own)
            m_own.destroy();
        else
            m_busy = false;
    }
    CaptureTarget(const CaptureTarget&) = delete;
    CaptureTarget& operator=(const CaptureTarget&) = delete;

    GLuint fbo() const { return m_target->fbo; }

private:
    OffscreenTarget m_own;
    OffscreenTarget* m_target = &m_own;
    bool& m_busy;
};

// The transform that undoes the node's own placement, so that its content
// rectangle lands on the image at `scale` pixels per point.
AffineTransform contentToImage(Node* node, float scale) {
    const AffineTransform toParent = node->getNodeToParentTransform();
    AffineTransform parentWorld;
    parentWorld.a = scale;
    parentWorld.d = scale;
    if (toParent.a * toParent.d - toParent.b * toParent.c != 0)
        parentWorld = parentWorld * toParent.inverse();
    return parentWorld;
}

// Rows top .. top + count of `node` drawn into the bound framebuffer, whose
// viewport and target are the capture's width x height, read back.
Image drawRows(Renderer& renderer, Node* node, float scale, int width, int height, int top, int count) {
    // Only the rows read back are cleared: the shared target may be far
    // larger than this capture, and a clear is not bounded by the viewport.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height - top - count, width, count);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    const AffineTransform placed = contentToImage(node, scale);
    // The whole node is placed as for a full capture, so every pixel
    // comes out the same; a clip keeps the shading to the rows asked for.
    const bool band = count < height;
    if (band) renderer.pushClip(Rect(0, float(height - top - count), float(width), float(count)));
    node->visit(renderer, placed, 255);
    if (band) renderer.popClip();
    return renderer.readPixels(0, top, width, count);
}

// The target holds colour multiplied by coverage (drawn over transparency);
// callers get straight alpha, the form textures are made from.
void toStraightAlpha(Image& image) {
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
}

}  // namespace

Image captureNode(Node* node, float scale) {
    return captureNodeRows(node, scale, 0, -1);
}

// A count below 0 means every row.
Image captureNodeRows(Node* node, float scale, int top, int count) {
    ENG_ENGINE_THREAD_ONLY();
    Renderer* renderer = renderctx::current();
    if (!node || !renderer || !renderer->m_impl->ready) return Image();
    Renderer::Impl& d = *renderer->m_impl;
    const Size size = node->getContentSize();
    const int width = int(std::lround(size.width * scale));
    const int height = int(std::lround(size.height * scale));
    if (count < 0) {
        top = 0;
        count = height;
    }
    if (width <= 0 || height <= 0 || top < 0 || count <= 0 || top + count > height) return Image();
    if (width > d.maxTextureSize || height > d.maxTextureSize) {
        logf(LogLevel::Error, "render", "capture of %dx%d exceeds the GL limit of %d", width, height,
             d.maxTextureSize);
        return Image();
    }

    const CaptureScope frameSetAside(*renderer);
    const CaptureTarget target(d.capture, d.captureBusy, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        logLine(LogLevel::Error, "render", "capture framebuffer is incomplete");
        d.list.clear();
        return Image();
    }
    d.target = TargetSize::of(float(width), float(height), width, height);
    glViewport(0, 0, width, height);
    Image image = drawRows(*renderer, node, scale, width, height, top, count);
    toStraightAlpha(image);
    return image;
}

}  // namespace eng
