// Director: the frame loop, scene replacement and the work queue (see Director.h).
#include "engine/scene/Director.h"

#include <atomic>
#include <mutex>

#include "engine/action/Action.h"
#include "engine/base/Ref.h"
#include "engine/base/ThreadCheck.h"
#include "engine/event/Event.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/scene/EngineLock.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace eng {

namespace {

// What a frame that drew nothing may wait for images decoding ahead: half a
// frame at 60 Hz.
constexpr std::chrono::microseconds kDecodeWait(8000);

// Owns the director from getInstance() to destroyInstance(). The slot itself
// is never destroyed (a union does not destroy its member): a director still
// alive when the process exits stays as it is, reachable, since on its way
// down it would reach the autorelease pool and other singletons that exit has
// already torn down. Hosts and tests end with destroyInstance (shutDownEngine).
union DirectorSlot {
    constexpr DirectorSlot() : director() {}
    ~DirectorSlot() {}
    std::unique_ptr<Director> director;
};

DirectorSlot g_slot;
// The director while it exists: any thread may ask for it (to post work),
// so creation and the pointer others read are guarded.
std::mutex g_slotLock;
std::atomic<Director*> g_current{nullptr};

}  // namespace

Director* Director::getInstance() {
    if (Director* director = g_current.load(std::memory_order_acquire)) return director;
    std::lock_guard<std::mutex> guard(g_slotLock);
    return instanceLocked();
}

Director* Director::instanceLocked() {
    if (!g_slot.director) {
        // The constructor is private, out of make_unique's reach.
        g_slot.director.reset(new Director());
        g_current.store(g_slot.director.get(), std::memory_order_release);
    }
    return g_slot.director.get();
}

bool Director::hasInstance() {
    return g_current.load(std::memory_order_acquire) != nullptr;
}

void Director::destroyInstance() {
    ENG_ENGINE_THREAD_ONLY();
    if (!hasInstance()) return;
    g_slot.director->shutdown();
    // Nodes released while the members go away must not reach back into a half-destroyed director.
    std::unique_ptr<Director> dying;
    {
        std::lock_guard<std::mutex> guard(g_slotLock);
        g_current.store(nullptr, std::memory_order_release);
        dying = std::move(g_slot.director);
    }
    dying.reset();
    AutoreleasePool::instance().drain();
}

Director::Director()
    : m_scheduler(std::make_unique<Scheduler>()),
      m_actionManager(std::make_unique<ActionManager>()),
      m_eventDispatcher(std::make_unique<EventDispatcher>()) {}

Director::~Director() = default;

void Director::shutdown() {
    purgeScenes();
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        m_posted.clear();
    }
    // Objects made since the last frame may still hold nodes alive: free them while the director exists.
    AutoreleasePool::instance().drain();
    m_eventDispatcher->removeAllEventListeners();
}

void Director::purgeScenes() {
    if (m_nextScene) {
        m_nextScene->release();
        m_nextScene = nullptr;
    }
    if (m_runningScene) {
        Scene* old = m_runningScene;
        m_runningScene = nullptr;
        if (old->isRunning()) old->onExit();
        old->cleanup();
        old->release();
    }
    setNotificationNode(nullptr);
}

void Director::runWithScene(Scene* scene) {
    ENG_ENGINE_THREAD_ONLY();
    if (!scene) return;
    if (m_runningScene || m_nextScene) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    m_runningScene = scene;
    m_runningScene->onEnter();
}

void Director::replaceScene(Scene* scene) {
    ENG_ENGINE_THREAD_ONLY();
    if (!scene) return;
    scene->retain();
    if (m_nextScene) m_nextScene->release();
    m_nextScene = scene;
}

void Director::setNextScene() {
    Scene* next = m_nextScene;
    m_nextScene = nullptr;
    if (Scene* old = m_runningScene) {
        m_runningScene = nullptr;
        if (old->isRunning()) old->onExit();
        old->cleanup();
        old->release();
    }
    m_runningScene = next;
    if (m_runningScene) m_runningScene->onEnter();
}

Size Director::getVisibleSize() const {
    return m_designSize;
}

Vec2 Director::getVisibleOrigin() const {
    return Vec2(0, 0);
}

void Director::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
    // Exact fit stretches the design area over the frame: the visible area is the design area.
    if (w > 0 && h > 0) m_designSize = Size(w, h);
    m_policy = policy;
}

Vec2 Director::convertFrameToDesign(float x, float y) const {
    const float w = m_frameSize.width > 0 ? m_frameSize.width : m_designSize.width;
    const float h = m_frameSize.height > 0 ? m_frameSize.height : m_designSize.height;
    return Vec2(x * m_designSize.width / w, m_designSize.height - y * m_designSize.height / h);
}

void Director::setNotificationNode(Node* node) {
    ENG_ENGINE_THREAD_ONLY();
    if (node == m_notificationNode) return;
    if (node) node->retain();
    if (Node* old = m_notificationNode) {
        m_notificationNode = nullptr;
        if (old->isRunning()) old->onExit();
        old->cleanup();
        old->release();
    }
    m_notificationNode = node;
    if (node && !node->isRunning()) node->onEnter();
}

void Director::setRenderer(Renderer* renderer) {
    ENG_ENGINE_THREAD_ONLY();
    m_renderer = renderer;
    setNeedsRedraw();
}

void Director::setNeedsRedraw() {
    if (m_renderer) m_renderer->invalidate();
}

void Director::postToEngine(std::function<void()> fn) {
    // Under the slot's lock, so the director cannot go between the look and the post.
    std::lock_guard<std::mutex> guard(g_slotLock);
    instanceLocked()->post(std::move(fn));
}

void Director::setBeforeDraw(const void* owner, std::function<void()> step) {
    ENG_ENGINE_THREAD_ONLY();
    removeBeforeDraw(owner);
    m_beforeDraw.push_back({owner, std::move(step)});
}

void Director::removeBeforeDraw(const void* owner) {
    for (auto it = m_beforeDraw.begin(); it != m_beforeDraw.end(); ++it) {
        if (it->owner == owner) {
            m_beforeDraw.erase(it);
            return;
        }
    }
}

void Director::post(std::function<void()> fn) {
    if (!fn) return;
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        m_posted.push_back(std::move(fn));
    }
    wake();
}

void Director::wake() {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        wake = m_wake;
    }
    if (wake) wake();
}

void Director::setWakeHandler(std::function<void()> wake) {
    std::lock_guard<std::mutex> guard(m_postLock);
    m_wake = std::move(wake);
}

double Director::secondsUntilNextFrame() const {
    ENG_ENGINE_THREAD_ONLY();
    if (m_ended) return kNoFrame;
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        if (!m_posted.empty()) return 0;
    }
    if (m_endRequested || m_nextScene) return 0;
    if (!m_animating) return kNoFrame;
    if (m_actionManager->hasRunningActions()) return 0;
    if (m_renderer && (m_renderer->isInvalidated() || TextureCache::getInstance()->isDecodingAhead() ||
                       SpriteFrameCache::getInstance()->hasFramesAhead()))
        return 0;
    const double due = m_scheduler->secondsUntilDue();
    return due >= Scheduler::kNever ? kNoFrame : due;
}

void Director::mainLoop(float dt) {
    ENG_ENGINE_THREAD_ONLY();
    EngineLockGuard engineThread;
    if (m_ended) return;
    if (m_endRequested) {
        purgeScenes();
        m_ended = true;
        AutoreleasePool::instance().drain();
        return;
    }

    if (m_nextScene) setNextScene();

    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        work.swap(m_posted);
    }
    for (auto& fn : work) fn();

    m_lastFrameDrawn = false;
    if (m_animating) {
        // Images decoded ahead on workers become textures one a frame, which keeps frames short.
        // Atlases loading ahead get their frames in the frame that made their sheet.
        if (m_renderer) {
            TextureCache* textures = TextureCache::getInstance();
            if (textures->isDecodingAhead()) textures->uploadDecoded(1);
            SpriteFrameCache* frames = SpriteFrameCache::getInstance();
            if (frames->hasFramesAhead()) frames->addFramesDecodedAhead();
        }
        m_scheduler->update(dt);
        m_actionManager->update(dt);
        if (m_renderer && (m_runningScene || m_notificationNode)) {
            for (const BeforeDraw& before : m_beforeDraw) before.step();
            const int w = m_frameSize.width > 0 ? int(m_frameSize.width) : int(m_designSize.width);
            const int h = m_frameSize.height > 0 ? int(m_frameSize.height) : int(m_designSize.height);
            m_lastFrameDrawn =
                m_renderer->renderScene(m_runningScene, m_notificationNode, m_designSize, w, h);
            if (m_lastFrameDrawn) ++m_drawnFrames;
            // A frame that drew nothing has most of its time left: the
            // images decoding ahead get it (they finish sooner where one core
            // runs both, and the screen that needs them finds them ready).
            TextureCache* textures = TextureCache::getInstance();
            textures->startDecoding();
            if (!m_lastFrameDrawn && textures->isDecodingAhead()) textures->waitForDecoding(kDecodeWait);
        }
        m_totalTime += dt;
    }
    ++m_totalFrames;

    AutoreleasePool::instance().drain();
}

}  // namespace eng
