// Board memory: the peak resident memory of a board above the logo screen's.
//
// For N = 50, 75 and 100, a built-in (content) picture and a full grid of 30
// colours without blank cells: the logo screen runs, its resident memory is
// the baseline; then the board opens, loads, zooms to half scale, is panned
// over its whole width and height, zooms to scale 1, is panned again, and
// zooms out to the smallest scale (the first figure); then a slow pinch goes
// from the smallest scale to half scale and back (the second figure: at the
// smallest scales of a pinch the whole board is on screen, cross-fading over
// the preview). Each case runs in its own process (the peak of a process
// only grows). Prints one line per case:
//
//     ./build/bench/memory_bench            # all six cases
//     ./build/bench/memory_bench full100    # one case
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchPictures.h"
#include "engine/event/Event.h"
#include "engine/image/Image.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/app/LogoLayer.h"
#include "game/board/GameLayer.h"
#include "platform/headless/Headless.h"

namespace {

// A /proc/self/status field in kB.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    }
    return -1;
}

// Starts a new peak from the current resident memory.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Case {
    const char* name;
    int N;
    bool content;
};

const Case kCases[] = {
    {"content50", 50, true}, {"content75", 75, true}, {"content100", 100, true},
    {"full50", 50, false},   {"full75", 75, false},   {"full100", 100, false},
};

struct Peaks {
    double buttons = 0, pinch = 0;  // MB above the logo screen
};

// Runs one case in this process.
Peaks runCase(const Case& c) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("quillora-memory-bench-" + std::to_string(getpid()) + "/"))
            .string();
    std::filesystem::create_directories(dir);
    eng::HeadlessPlatform platform;
    platform.setUp({benchpics::benchContentDir()}, dir);
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist");  // as the launch does
    ex_resetGlobals();
    if (!c.content) benchpics::writeBenchPicture(dir + "full", c.N, benchpics::fullGridColour);

    eng::Director::getInstance()->runWithScene(LogoLayer::scene());
    platform.step(30);
    const long logoKb = statusKb("VmRSS");
    resetPeak();

    if (c.content) {
        const int size = c.N == 50 ? 400 : c.N == 75 ? 600 : 800;
        snprintf(ex_szGamefile, sizeof ex_szGamefile, "img/1/1_%d_001", size);
        ex_cGameType = 1;
    } else {
        snprintf(ex_szGamefile, sizeof ex_szGamefile, "%sfull", dir.c_str());
        ex_cGameType = 6;
    }
    eng::Scene* scene = GameLayer::createScene();
    eng::Director::getInstance()->replaceScene(scene);
    platform.step(1);
    GameLayer* layer = static_cast<GameLayer*>(scene->getChildren()[0]);
    for (int i = 0; i < 2000 && layer->m_bLoading; ++i) platform.step(1);
    platform.step(1);
    auto settle = [&] {
        for (int i = 0; i < 600 && layer->hasBackgroundWork(); ++i) platform.step(1);
    };
    auto trace = [&](const char* what) {
        if (!std::getenv("MEMORY_BENCH_TRACE")) return;
        std::fprintf(stderr, "%s %s: %ld MB, peak %ld MB above the logo\n", c.name, what,
                     (statusKb("VmRSS") - logoKb) / 1024, (statusKb("VmHWM") - logoKb) / 1024);
    };
    trace("loaded");
    auto button = [&](int tag) {
        layer->cb_gamebtn_touched(layer->m_pGameMenu->getChildByTag(tag));
        platform.step(2);
        settle();
    };
    // Moves the board so that every part of it passes the screen, row by row.
    auto panOver = [&] {
        const float s = layer->m_pBoardNode->getScale();
        const float half = s * 76 * c.N / 2;
        const eng::Vec2 home = layer->m_pBoardNode->getPosition();
        for (float dy = -half; dy <= half; dy += 600) {
            for (float dx = -half; dx <= half; dx += 300) {
                layer->m_pBoardNode->setPosition(home + eng::Vec2(dx, dy));
                platform.step(1);
            }
            settle();
        }
        layer->m_pBoardNode->setPosition(home);
        platform.step(1);
    };
    button(6);  // half scale
    trace("half scale");
    panOver();
    trace("panned at half scale");
    button(6);  // scale 1
    panOver();
    trace("panned at scale 1");
    button(5);
    button(5);  // the smallest scale
    trace("smallest scale");
    Peaks peaks;
    peaks.buttons = double(statusKb("VmHWM") - logoKb) / 1024.0;
    // A slow pinch from the smallest scale to half scale and back, a step a frame.
    auto* events = eng::Director::getInstance()->getEventDispatcher();
    const eng::Vec2 centre(360, 693), axis(0.6f, 0.8f);
    const float start = 100;  // finger distance at the smallest scale
    events->dispatchTouches(eng::TouchPhase::Began,
                            {{0, centre - axis * (start / 2)}, {1, centre + axis * (start / 2)}});
    platform.step(1);
    for (int i = 0; i <= 80; ++i) {
        const float s = layer->m_fMinScale + (0.5f - layer->m_fMinScale) * float(i <= 40 ? i : 80 - i) / 40;
        const float half = start * s / layer->m_fMinScale / 2;
        events->dispatchTouches(eng::TouchPhase::Moved,
                                {{0, centre - axis * half}, {1, centre + axis * half}});
        platform.step(1);
    }
    events->dispatchTouches(eng::TouchPhase::Ended, {{0, centre}, {1, centre}});
    platform.step(2);
    trace("pinched");
    peaks.pinch = double(statusKb("VmHWM") - logoKb) / 1024.0;
    eng::Director::destroyInstance();
    std::filesystem::remove_all(dir);
    return peaks;
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("peak RSS above the logo screen (MB)\n%-12s %10s %10s\n", "case", "buttons", "+ pinch");
    for (const Case& c : kCases) {
        if (argc > 1 && std::strcmp(argv[1], c.name) != 0) continue;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const Peaks p = runCase(c);
            std::printf("%-12s %10.1f %10.1f\n", c.name, p.buttons, p.pinch);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%-12s failed\n", c.name);
    }
    return 0;
}
