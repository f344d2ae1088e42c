// Renderer::Impl: the state the renderer's frames (Renderer.cpp) and its
// read-backs and captures (Capture.cpp) share. Internal to engine/render.
#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/DrawPlan.h"
#include "engine/render/Program.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace eng {

// An offscreen colour target: a texture attached to a framebuffer object.
struct OffscreenTarget {
    unsigned fbo = 0, texture = 0;  // GL names
    int width = 0, height = 0;

    bool create(int w, int h);
    void destroy();
};

struct Renderer::Impl {
    bool ready = false;
    unsigned vertexBuffer = 0, indexBuffer = 0;  // GL names

    FrameList list;              // being recorded
    FrameList lastFrame;         // the last frame drawn by renderScene (its references dropped)
    std::vector<int> clipStack;  // indices into list.clips
    bool recordingFrame = false;
    DrawPlan plan;  // of the quads being drawn
    // While renderScene draws only the part of the target that changed since
    // the last frame (the rest still holds it): those pixels.
    bool partial = false;
    PixelSpan redrawn = kNoScissor;
    std::vector<Vertex> visible;  // scratch: the vertices of the quads drawn, in drawing order

    RefPtr<Program> textured, color;
    RefPtr<Texture2D> white;
    int maxTextureSize = 0;

    // The current target (the frame's design area or a capture).
    TargetSize target;

    OffscreenTarget capture;  // reused by captures that fit, so capturing cells allocates nothing
    bool captureBusy = false;

    // Maps the target's points (0, 0)-(w, h) to clip space.
    void projection(float out[16]) const;
};

}  // namespace eng
