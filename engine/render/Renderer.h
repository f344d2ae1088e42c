// Renderer: draws a scene graph with GL ES 2 into the current target (the
// window, the headless surface or a capture framebuffer). Nodes call the
// submit functions from draw(); the quads of a frame are recorded in visit
// order and sent to GL once, at the end of the frame:
//   - a frame whose quads, textures, programs and clips equal the last drawn
//     frame's is not drawn at all (the target still holds it); a texture
//     upload or a program link since then, or invalidate(), draws it anyway;
//   - a frame that differs from the last one only in some quads (a turning
//     loading image, a moved button) is drawn only in the pixels those quads
//     reach in either frame, with every quad that reaches them: the rest of
//     the target still holds the last frame, which gives the same pixels;
//     after invalidate() the whole frame is drawn;
//   - otherwise a draw plan (DrawPlan.h, no GL) decides what is drawn and how:
//     hidden quads left out, quads partly under opaque ones cut to what
//     shows, opaque quads drawn without blending, quads of one texture,
//     program and clip drawn together where no pixel's order changes; the
//     renderer sends its batches to GL.
// Coordinates given to the renderer are in target points; the projection
// maps (0, 0)-(w, h) to the target. A frame's target is the design area,
// given by the caller with the framebuffer's size in pixels: the renderer
// knows neither the director nor the design size. Blending is normal alpha
// blending of non-premultiplied colours (src alpha, one minus src alpha);
// the alpha channel of the target accumulates coverage, so an offscreen
// target holds the node composed over transparency.
//
// captureNode renders one node into an offscreen framebuffer: the node's
// content rectangle (its own space, 0..width, 0..height) becomes an image of
// round(width*scale) by round(height*scale) pixels, RGBA8 with straight
// (non-premultiplied) alpha, rows from the top. The node's own position,
// scale and rotation are ignored; its colour, opacity, program and children
// are drawn as usual. It may be called in the middle of a frame (from an
// update or a draw): the frame being recorded is set aside and the previous
// framebuffer, viewport, projection and clipping are restored afterwards.
// The node need not be part of a scene.
//
// Everything here runs on the engine thread, where the GL context is current;
// the entry points (set-up, a frame, a capture, reading pixels) check it
// (ThreadCheck.h).
// Not here: depth, stencil, render-to-texture nodes, multiple windows.
#pragma once

#include <memory>

#include "engine/base/Types.h"
#include "engine/image/Image.h"
#include "engine/render/Vertex.h"

namespace eng {

class Node;
class Texture2D;
class Program;

class Renderer {
public:
    Renderer();
    ~Renderer();

    // Needs a current GL ES 2 context.
    bool init();
    // A new GL context has replaced the one init() ran in (that one is gone
    // with all its objects) and is current now: the renderer makes its own
    // buffers again and takes the new context as its own. Textures and
    // programs are made again by contextReplaced() (engine/scene/EngineLifecycle.h).
    bool contextReplaced();
    // Frees what the renderer can make again on demand (the capture target).
    void trim();
    // Counts the frames drawn; textures note the frame that last drew them.
    unsigned getFrameNumber() const { return m_frame; }
    // Whether a texture last drawn in frame `lastDrawn` is in the last frame
    // or in the one being recorded (a change to it must then be drawn).
    bool mayShow(unsigned lastDrawn) const;
    // Draws `scene`, then `overlay` above it (either may be null), into the
    // current framebuffer of size (pixelW, pixelH), mapping the design area
    // of `design` points onto it. False when the frame equals the last one
    // drawn and was skipped: the framebuffer is left as it is. The
    // framebuffer must hold the last frame drawn unless invalidate() was
    // called since (only what changed is drawn again).
    bool renderScene(Node* scene, Node* overlay, const Size& design, int pixelW, int pixelH);
    // On by default: quads hidden under later opaque ones are left out,
    // those partly under them cut to what shows, and quads of one texture
    // drawn together where the order allows. Off draws every quad whole, in
    // the order recorded (the same pixels, for comparing).
    void setOcclusion(bool on) {
        m_occlusion = on;
        m_invalid = true;
    }
    // The next renderScene draws even if its quads equal the last frame's
    // (for GL objects rebuilt in place, such as after a lost context).
    void invalidate() { m_invalid = true; }
    bool isInvalidated() const { return m_invalid; }
    // Reads back a rectangle of the current framebuffer: (x, y) is its
    // top-left pixel counted from the top-left of the current viewport;
    // the image is RGBA8, rows from the top.
    Image readPixels(int x, int y, int w, int h);

    // Submit from Node::draw. Four vertices in order: bottom-left, bottom-right, top-left, top-right.
    // A null program means the default one (textured, or colour when texture is null); an
    // unusable program draws nothing. A null texture samples as opaque white.
    void submitQuad(Texture2D* texture, Program* program, const Vertex quad[4]);
    void submitSolidQuad(const AffineTransform& world, const Size& size, const Color4B& color);
    // Clipping rectangle in target points (used by scroll views); pops restore the previous one.
    void pushClip(const Rect& rectInTarget);
    void popClip();
    // Sends the quads recorded so far to GL, except while a frame is being
    // recorded (renderScene sends the whole frame at its end).
    void flush();

    // Draw statistics of the last renderScene (zeros when it was skipped):
    // draw calls, quads drawn, and the fill, the pixels shaded by those quads.
    unsigned getDrawCalls() const { return m_drawCalls; }
    unsigned getQuadCount() const { return m_quads; }
    double getFillPixels() const { return m_fill; }

    // The standard programs and a 1x1 white texture of this renderer's context.
    Program* defaultProgram() const;
    Program* defaultColorProgram() const;
    Texture2D* whiteTexture() const;
    int maxTextureSize() const;

private:
    void drawRecordedFrame(bool lastFrameGone);  // the end of renderScene
    void flushList();                            // draws the recorded quads into the current target
    bool makeBuffers();                          // the vertex buffer and the fixed index buffer of quads

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    unsigned m_drawCalls = 0, m_quads = 0;
    double m_fill = 0;
    bool m_invalid = true;
    bool m_occlusion = true;
    unsigned m_frame = 1;
    friend Image captureNodeRows(Node* node, float scale, int top, int count);
    friend class CaptureScope;  // sets a frame aside for captureNode
};

// Renders `node` offscreen (see above). Returns an empty image without a renderer.
Image captureNode(Node* node, float scale = 1.0f);
// Rows top .. top + count (from the top) of captureNode(node, scale), the
// same pixels, for the cost of shading only those rows: a large capture can
// be spread over several frames.
Image captureNodeRows(Node* node, float scale, int top, int count);

}  // namespace eng
