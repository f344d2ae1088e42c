// RenderContext: which GL context the render module may use right now.
// A Renderer registers itself when init() succeeds and unregisters when it
// is destroyed. GL objects (textures, programs) remember the context they
// were made in and release their handles only while that context is still
// the current one, so objects that outlive a headless context (a test's
// platform torn down before a cached sprite) never call into a dead one.
// Internal to engine/render.
#pragma once

namespace eng {

class Renderer;

namespace renderctx {

// The renderer of the current context, or null (no GL: nothing is drawn).
Renderer* current();
// Non-zero identifier of the current context; 0 without one.
unsigned generation();
void attach(Renderer* renderer);
void detach(Renderer* renderer);
// A texture or program of the current context changed: the next frame is drawn
// even when its quads equal the last frame's.
void contentChanged();
// A texture last drawn in frame `lastDrawn` changed: the same, but only when
// it is in the last frame or the one being recorded. One never drawn, or
// drawn only in older frames, is not on screen, and a frame that shows it
// differs from the last anyway (textures are compared by serial).
void textureChanged(unsigned lastDrawn);
// While held, the context exists but is not current on this thread (a
// phone's GL thread between surfaces): GL objects released meanwhile keep
// their names for Texture2D::deleteDeferred instead of calling GL.
void holdGlDeletes(bool held);
bool glDeletesHeld();

}  // namespace renderctx
}  // namespace eng
