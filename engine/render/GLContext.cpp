// GLContext: restoring every GL object in a new context, and trimming.
#include "engine/render/GLContext.h"

#include "engine/render/Program.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace eng {

bool restoreGLContext() {
    Renderer* renderer = renderctx::current();
    if (!renderer || !renderer->contextReplaced()) return false;
    Program::restoreAll();
    Texture2D::restoreAll();
    return true;
}

void trimMemory() {
    TextureCache::getInstance()->removeUnusedTextures();
    Renderer* renderer = renderctx::current();
    if (!renderer) return;
    renderer->trim();
    // What the last frame drew stays; everything else comes back when drawn.
    Texture2D::dropUnused(renderer->getFrameNumber());
}

}  // namespace eng
