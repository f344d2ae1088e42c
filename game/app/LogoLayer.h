// The logo screen: the maker's logo on a light background, shown for at
// least one second (ten ticks of 0.1 s) and for as long as the host's consent
// flow runs. Meanwhile the title screen's atlases decode on worker threads
// and the shaders of the title and the board are compiled.
#pragma once

#include "engine/render/LayerColor.h"
#include "engine/render/Program.h"

namespace eng {
class Scene;
}

class LogoLayer : public eng::LayerColor {
public:
    // A new scene holding a new logo layer.
    static eng::Scene* scene();
    // Null when the set-up fails.
    static LogoLayer* create();
    // The set-up: background, logo sprite, the timer.
    bool initLayer();

    // The repeating 0.1 s timer: waits for the tenth tick and the end of the consent flow.
    void cb_LogoTimer(float dt);

    int getTickCount() const { return m_nTickCount; }
    static constexpr const char* kTimerKey = "cb_LogoTimer";

private:
    void prepareTitle();
    eng::RefPtr<eng::Program> m_pGrayProgram;  // compiled for the title, which takes it over
    eng::RefPtr<eng::Program> m_pFadeProgram;  // compiled for the board, through the title

    eng::Size m_visibleSize;
    eng::Vec2 m_visibleOrigin;
    int m_nTickCount = 0;
};
