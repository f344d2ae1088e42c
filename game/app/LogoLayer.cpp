// The logo screen and its timer.
#include "game/app/LogoLayer.h"

#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/more/MoreLayer.h"
#include "game/more/MoreManager.h"
#include "game/title/TitleLayer.h"

eng::Scene* LogoLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    LogoLayer* layer = LogoLayer::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

LogoLayer* LogoLayer::create() {
    return eng::createRef<LogoLayer>([](LogoLayer& layer) { return layer.initLayer(); });
}

bool LogoLayer::initLayer() {
    if (!initWithColor(eng::Color4B(250, 250, 250, 255))) return false;
    eng::Director* director = eng::Director::getInstance();
    m_visibleSize = director->getVisibleSize();
    m_visibleOrigin = director->getVisibleOrigin();

    // A missing logo image leaves the screen empty; the timer still runs.
    if (eng::Sprite* logo = eng::Sprite::create("etc/CI_vantrel.png")) {
        logo->setPosition(m_visibleOrigin.x + m_visibleSize.width / 2,
                          m_visibleOrigin.y + m_visibleSize.height / 2);
        addChild(logo);
    }

    m_nTickCount = 0;
    schedule([this](float dt) { cb_LogoTimer(dt); }, 0.1f, kTimerKey);
    prepareTitle();
    return true;
}

void LogoLayer::prepareTitle() {
    // The title's atlases decode on workers while the logo shows, and become
    // textures one per frame (the director's loop uploads them); the gray program of its thumbnails and
    // the board's cross-fade program are compiled now, so neither screen's first frames compile.
    TitleLayer::prepareAhead();
    m_pGrayProgram = ex_getGLProgram();
    m_pFadeProgram = ex_getCrossFadeProgram();
}

void LogoLayer::cb_LogoTimer(float /*dt*/) {
    ++m_nTickCount;
    // The host is asked on every tick; the logo stays at least ten ticks (1 s).
    if (!ump_getConsentProcessEnd() || m_nTickCount < 10) return;
    unschedule(kTimerKey);
    // The catalogue is asked first: its first answer after a start is the launch's chance.
    if (MoreManager::getInstance()->isMoreViewOk() && ex_bFirst == 0) {
        eng::Director::getInstance()->replaceScene(MoreLayer::scene());
        return;
    }
    eng::Director::getInstance()->replaceScene(TitleLayer::createScene());
}
