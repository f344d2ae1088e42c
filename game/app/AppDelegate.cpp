// The application object: lifecycle callbacks and the launch steps.
#include "game/app/AppDelegate.h"

#include <memory>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/scene/DesignSize.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/agree/AgreeLayer.h"
#include "game/agree/AgreeManager.h"
#include "game/app/GameData.h"
#include "game/app/LogoLayer.h"
#include "game/app/Platform.h"
#include "game/board/GameLayer.h"
#include "game/import/ImportPopup.h"
#include "game/more/MoreManager.h"

namespace {

std::unique_ptr<AppDelegate> g_pAppDelegate;

}  // namespace

void app_native_start() {
    eng::logLine(eng::LogLevel::Debug, "main", "native start: creating the application object");
    g_pAppDelegate = std::make_unique<AppDelegate>();
}

void app_native_end() {
    if (!g_pAppDelegate) return;
    // Nothing the player did is lost at the end: the open board's painting is
    // queued and the saves are waited for, a failed one tried again (a bounded
    // time: the engine's shut-down names what is left).
    ex_saveOpenWork();
    ex_flushSaveFiles();
    eng::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("gfx/common.plist");
    // The managers go with the app: a start after this one in the same
    // process (an Android activity made again) reads everything afresh.
    AgreeManager::closeInstance();
    MoreManager::closeInstance();
    g_pAppDelegate.reset();
}

void ex_saveOpenWork() {
    if (!eng::Director::hasInstance()) return;
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return;
    for (eng::Node* child : scene->getChildren())
        if (auto* board = dynamic_cast<GameLayer*>(child)) board->saveProgressIfChanged();
}

AppDelegate* AppDelegate::getInstance() {
    return g_pAppDelegate.get();
}

// The end steps run in app_native_end, before the engine's shut-down; an
// object left to the process's exit handlers touches nothing that may be gone.
AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    // The backend has made its view (titled kViewName) and set its frame size.
    eng::Director* director = eng::Director::getInstance();
    // The engine draws no frame-rate statistics, so there is none to turn off.
    director->setAnimationInterval(1.0 / 60);
    // Exact fit: the design area fills the whole screen, so the visible area is always the design size.
    director->setDesignResolutionSize(eng::kDesignWidth, eng::kDesignHeight, eng::ResolutionPolicy::ExactFit);

    // The common atlas stays loaded for the whole run. Its sheet decodes
    // while the logo shows, which needs none of its frames: the first frame
    // does not wait for it, and a screen that asks for a frame sooner waits then.
    eng::SpriteFrameCache::getInstance()->addSpriteFramesAhead("gfx/common.plist");
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    audio->preloadEffect("snd/button.mp3");
    audio->preloadEffect("snd/popup.mp3");

    ex_bFirst = 0;
    ex_cYoutube = 0;

    // A save killed half-way leaves its temporary file behind; nothing else removes them.
    eng::FileUtils* files = eng::FileUtils::getInstance();
    files->sweepStaleTemporaries(files->getWritablePath());
    // No import runs yet, so a delivered photo still here was left by an ended run.
    for (int slot = 0; slot < ImportPopup::kSlotCount; ++slot)
        files->removeFile(ImportPopup::tempPhotoPath(slot));

    // Each missing save file is written from its defaults; only a missing
    // info file marks the first launch.
    if (!ex_inforead()) {
        ex_bFirst = 1;
        ex_infowrite();
    }
    if (!ex_itemgoldread()) ex_itemgoldwrite();
    if (!ex_uuidInforead()) ex_uuidInfowrite();
    if (!ex_typeinforead()) ex_typeinfowrite();
    if (!ex_additemread()) ex_additemwrite();
    ex_clampSaveValues();

    // Devices that need the terms agreement show its scene first; it asks for
    // the consent itself once the player agrees.
    if (AgreeManager::getInstance()->is_AgreeSceneView()) {
        director->runWithScene(AgreeLayer::scene());
        return true;
    }
    ump_consentRequest();
    director->runWithScene(LogoLayer::scene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
    saveForBackground();
}

void AppDelegate::saveForBackground() {
    // The app may be killed from the background without another word.
    ex_saveOpenWork();
    ex_flushSaveFiles();
}

void AppDelegate::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
}

void AppDelegate::applicationDidEnd() {
    if (!ex_bExitSent) doExit();
}

void AppDelegate::applicationScreenSizeChanged(int /*width*/, int /*height*/) {
    // The platform has set the new frame size; exact fit stretches the design area over it again.
    eng::Director* director = eng::Director::getInstance();
    eng::ResolutionPolicy policy = director->getResolutionPolicy();
    if (policy == eng::ResolutionPolicy::Unset) policy = eng::ResolutionPolicy::ExactFit;
    director->setDesignResolutionSize(eng::kDesignWidth, eng::kDesignHeight, policy);
}

eng::AppDesc quilloraApp() {
    eng::AppDesc desc;
    desc.title = AppDelegate::kViewName;
    desc.start = [] {
        // A start after an end in the same process begins as a fresh process
        // would: compiled-in defaults, no queued messages, the save files of
        // the writable directory just set.
        ex_resetGlobals();
        ex_clearMessages();
        app_native_start();
    };
    desc.launch = [] {
        if (AppDelegate* app = AppDelegate::getInstance()) app->applicationDidFinishLaunching();
    };
    desc.surfaceChanged = [](int width, int height) {
        if (AppDelegate* app = AppDelegate::getInstance()) app->applicationScreenSizeChanged(width, height);
    };
    desc.enterBackground = [] {
        if (AppDelegate* app = AppDelegate::getInstance()) app->applicationDidEnterBackground();
    };
    desc.saveState = [] {
        if (AppDelegate* app = AppDelegate::getInstance()) app->saveForBackground();
    };
    desc.enterForeground = [] {
        if (AppDelegate* app = AppDelegate::getInstance()) app->applicationWillEnterForeground();
    };
    desc.ended = [] {
        if (AppDelegate* app = AppDelegate::getInstance()) app->applicationDidEnd();
    };
    desc.end = app_native_end;
    return desc;
}
