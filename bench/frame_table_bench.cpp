// The frame table: one run prints every frame figure of the game on the
// cores it is pinned to (taskset), headless on llvmpipe. Each frame is
// stepped with 1/60 s and ended with glFinish, so the renderer's queued work
// counts in the frame that caused it. Every row is measured `--reps` times
// (default 5, each from a fresh screen) and printed as median and min-max.
//
//     taskset -c 2,3 build/bench/frame_table_bench [--reps 5] [--import | --pinch]
//
// --import measures only the photo import row, --pinch only the pinch step
// (and the cross-fade's draw calls and fill).
//
// Rows: the launch (logo to title, title loading), the board of N = 100 and
// K = 30 (a built-in picture and a full generated grid): creation, loading,
// idle frames at the smallest and half scale, a colour switch, a spray-sized
// colour change, a pinch step, the photo import, the board's peak memory
// and per screen the draw calls, the fill (pixels shaded per frame as a
// multiple of the screen) and how many of 60 idle frames were drawn.
// bench/frame-table.sh runs this, then `--memory` in fresh processes (the
// board's peak memory above the logo screen's) and the desktop's idle CPU
// (it needs a window): that script prints the whole table.
#include <GLES2/gl2.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchPictures.h"
#include "bench/PhotoSet.h"
#include "bench/ProcStatus.h"
#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "engine/ui/Widget.h"
#include "game/app/AppDelegate.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/board/GameLayer.h"
#include "game/import/ImportPopup.h"
#include "game/import/ImportWorker.h"
#include "game/title/TitleLayer.h"
#include "host/test/TestHost.h"
#include "platform/headless/Headless.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kContentPicture = "img/2/2_800_016";  // N = 100, K = 30
constexpr int kContentPictureType = 1;

struct Bench {
    std::string dir;
    std::unique_ptr<eng::HeadlessPlatform> platform;
    std::unique_ptr<host::TestHost> host;
    const eng::AppDesc app = quilloraApp();
    int reps = 5;
};

Bench& bench() {
    static Bench b;
    return b;
}

eng::Renderer* renderer() {
    return bench().platform->renderer();
}

// One frame, finished; its time in milliseconds.
double frame() {
    const auto t0 = Clock::now();
    bench().platform->step();
    glFinish();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double worstOf(int count) {
    double worst = 0;
    for (int i = 0; i < count; ++i) worst = std::max(worst, frame());
    return worst;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

using benchsupport::resetPeakRSS;
using benchsupport::statusMB;

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

struct Row {
    std::string name, unit;
    std::vector<double> values;
};
std::vector<Row> g_rows;

void record(const std::string& name, const std::string& unit, double value) {
    for (Row& r : g_rows)
        if (r.name == name) {
            r.values.push_back(value);
            return;
        }
    g_rows.push_back({name, unit, {value}});
}

// Draw calls, fill and drawn frames of the screen as it stands, over 60 idle frames.
void recordScreen(const std::string& screen) {
    frame();
    frame();
    unsigned drawn = 0;
    for (int i = 0; i < 60; ++i) {
        frame();
        drawn += renderer()->getDrawCalls() > 0 ? 1 : 0;  // a skipped frame makes no draw call
    }
    // The figures of a frame that draws: force one so that a skipped idle frame still reports them.
    eng::Director::getInstance()->setNeedsRedraw();
    frame();
    record(screen + ": draw calls", "", renderer()->getDrawCalls());
    record(screen + ": fill (x screen)", "", renderer()->getFillPixels() / (720.0 * 1280.0));
    record(screen + ": idle frames drawn of 60", "", drawn);
}

void printTable() {
    printf("\n| measure | median | min - max |\n| --- | --- | --- |\n");
    for (const Row& r : g_rows) {
        const auto [lo, hi] = std::minmax_element(r.values.begin(), r.values.end());
        const bool whole =
            std::all_of(r.values.begin(), r.values.end(), [](double v) { return v == std::floor(v); });
        const char* fmt = whole ? "| %s%s | %.0f | %.0f - %.0f |\n" : "| %s%s | %.2f | %.2f - %.2f |\n";
        printf(fmt, r.name.c_str(), r.unit.c_str(), median(r.values), *lo, *hi);
    }
    fflush(stdout);
}

// ---------------------------------------------------------------------------
// Launch and title
// ---------------------------------------------------------------------------

void launchApp() {
    bench().platform->setUp({benchpics::benchContentDir()}, bench().dir);
    bench().host = std::make_unique<host::TestHost>();
    eng::app::start(bench().app);
    bench().host->sendLanguage("en_US");
    eng::app::launch(bench().app);
}

void endApp() {
    bench().host->shutdown();
    eng::app::end(bench().app);
    eng::shutDownEngine();
    bench().host.reset();
    ex_resetGlobals();
    ex_clearMessages();
}

bool onTitle() {
    eng::Scene* s = eng::Director::getInstance()->getRunningScene();
    return s && !s->getChildren().empty() && dynamic_cast<TitleLayer*>(s->getChildren().front());
}

void measureLaunch(bool last) {
    std::filesystem::remove_all(bench().dir);
    std::filesystem::create_directories(bench().dir);
    launchApp();
    frame();
    // Every frame until the title runs, paced at 60 Hz as on a phone (the
    // logo's second is real time there); the switch is the worst of the last two.
    std::vector<double> frames;
    auto next = Clock::now();
    while (!onTitle() && frames.size() < 1200) {
        frames.push_back(frame());
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    const double logoToTitle = frames.size() >= 2
                                   ? std::max(frames[frames.size() - 1], frames[frames.size() - 2])
                                   : (frames.empty() ? 0 : frames.back());
    record("logo-to-title frame", " (ms)", logoToTitle);
    record("title loading, worst frame", " (ms)", worstOf(120));
    if (last) recordScreen("title");
    endApp();
}

// ---------------------------------------------------------------------------
// The board
// ---------------------------------------------------------------------------

GameLayer* g_layer = nullptr;

// Opens a board; records its creation frame and worst loading frame under
// `label`. The board's atlas is decoded and uploaded beforehand, as the title
// screen does while the player chooses, unless `cold`.
void openBoard(const std::string& path, int type, const std::string& label, bool recordIt = true,
               bool cold = false) {
    eng::Director::destroyInstance();
    bench().platform->setUp({benchpics::benchContentDir()}, bench().dir);
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist");  // as the launch does
    if (!cold) {
        GameLayer::prepareAhead();
        eng::TextureCache* textures = eng::TextureCache::getInstance();
        while (textures->isDecodingAhead()) {
            if (textures->uploadDecoded(1) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ex_resetGlobals();
    snprintf(ex_szGamefile, sizeof ex_szGamefile, "%s", path.c_str());
    ex_cGameType = static_cast<signed char>(type);
    const auto t0 = Clock::now();
    eng::Scene* scene = GameLayer::createScene();
    eng::Director::getInstance()->runWithScene(scene);
    bench().platform->step();
    glFinish();
    const double creation = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    g_layer = static_cast<GameLayer*>(scene->getChildren()[0]);
    double worst = 0;
    int frames = 0;
    while (g_layer->m_bLoading && frames++ < 2000) worst = std::max(worst, frame());
    frame();
    if (!recordIt) return;
    record("board creation frame, " + label, " (ms)", creation);
    record("loading, worst frame, " + label, " (ms)", worst);
}

void zoomToHalf() {
    g_layer->cb_gamebtn_touched(g_layer->m_pGameMenu->getChildByTag(6));
    frame();
    frame();
}

void settle() {
    for (int i = 0; i < 2000 && g_layer->hasBackgroundWork(); ++i) frame();
    frame();
}

// The median of 60 idle frames; with `drawn`, each is drawn even if nothing changed.
double medianIdleFrame(bool drawn) {
    std::vector<double> frames;
    for (int i = 0; i < 60; ++i) {
        if (drawn) eng::Director::getInstance()->setNeedsRedraw();
        frames.push_back(frame());
    }
    return median(frames);
}

// Pinch steps in the cross-fade, back and forth between 0.25 and 0.45.
void measurePinch(bool last) {
    openBoard(kContentPicture, kContentPictureType, "content picture", false);
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    const eng::Vec2 home(360, 693), dir(0.6f, 0.8f);
    const float start = 100;
    dispatcher->dispatchTouches(eng::TouchPhase::Began,
                                {{0, home - dir * (start / 2)}, {1, home + dir * (start / 2)}});
    frame();
    const float minScale = g_layer->m_fMinScale;
    std::vector<double> steps;
    for (int i = 0; i < 30; ++i) {
        const float target = (i & 1) ? 0.45f : 0.25f;
        const float half = start * target / minScale / 2;
        const auto t0 = Clock::now();
        dispatcher->dispatchTouches(eng::TouchPhase::Moved, {{0, home - dir * half}, {1, home + dir * half}});
        frame();
        steps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    dispatcher->dispatchTouches(eng::TouchPhase::Ended, {{0, home}, {1, home}});
    record("pinch step, move + frame (median)", " (ms)", median(steps));
    if (last) {
        settle();
        recordScreen("board, cross-fade at scale 0.45");
    }
}

void measureBoard(bool last) {
    const std::string fullGrid = bench().dir + "full100";
    if (!std::filesystem::exists(fullGrid + ".dat"))
        benchpics::writeBenchPicture(fullGrid, 100, benchpics::fullGridColour);

    openBoard(kContentPicture, kContentPictureType, "content picture, atlas not prepared", true, true);
    // The built-in picture: idle, colour switch, spray and the screens' figures.
    openBoard(kContentPicture, kContentPictureType, "content picture");
    settle();
    if (last) recordScreen("board, smallest scale");
    record("idle frame, smallest scale", " (ms)", medianIdleFrame(false));
    record("idle frame drawn anyway, smallest scale", " (ms)", medianIdleFrame(true));
    zoomToHalf();
    settle();
    if (last) recordScreen("board, half scale");
    record("idle frame, half scale", " (ms)", medianIdleFrame(false));
    record("idle frame drawn anyway, half scale", " (ms)", medianIdleFrame(true));
    {
        const int other = (std::max<int>(0, g_layer->m_cColor) + 1) % g_layer->paletteSize();
        g_layer->setBtnColor(char(other));
        double worst = frame();
        for (int i = 0; i < 2000 && g_layer->hasBackgroundWork(); ++i) worst = std::max(worst, frame());
        record("colour switch, worst settling frame (half scale)", " (ms)", worst);
    }
    {
        const int N = g_layer->gridSide();
        for (int i = 0; i < N * N; ++i)
            if (g_layer->pictureCell(i) == 5 || (g_layer->pictureCell(i) == 6 && i % 4 == 0))
                g_layer->cellState(i) = 5;
        g_layer->setBtnColor(5);
        settle();
        const auto t0 = Clock::now();
        g_layer->colorBtnColorChange(eng::Color3B(11, 200, 77));
        frame();
        record("spray, call + frame (half scale)", " (ms)",
               std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        settle();
    }
    if (last) {
        bench().platform->backKey();
        frame();
        recordScreen("board with the exit popup");
    }

    measurePinch(last);

    openBoard(fullGrid, 6, "full grid");
    eng::Director::destroyInstance();
}

// The peak memory of the full N = 100 grid opened, zoomed and panned, above
// the logo screen's resident memory; in a fresh process (--memory), since
// freed memory stays with the process.
double boardMemoryAboveLogo() {
    std::filesystem::create_directories(bench().dir);
    launchApp();
    frame();
    const double logo = statusMB("VmRSS:");
    endApp();
    const std::string fullGrid = bench().dir + "full100";
    benchpics::writeBenchPicture(fullGrid, 100, benchpics::fullGridColour);
    resetPeakRSS();
    openBoard(fullGrid, 6, "full grid", false);
    zoomToHalf();
    g_layer->cb_gamebtn_touched(g_layer->m_pGameMenu->getChildByTag(5));
    frame();
    frame();
    const double peak = statusMB("VmHWM:");
    eng::Director::destroyInstance();
    return peak - logo;
}

// ---------------------------------------------------------------------------
// The photo import
// ---------------------------------------------------------------------------

std::vector<uint8_t> importPhoto() {
    std::vector<benchsupport::Photo> set = benchsupport::loadPhotos();
    const benchsupport::Photo photo = set.empty() ? benchsupport::syntheticPhoto(kImportSide) : set.front();
    return eng::Image(kImportSide, kImportSide, 3, photo.rgb).encodePNG(false);
}

void measureImport(const std::vector<uint8_t>& png) {
    eng::Director::destroyInstance();
    bench().platform->setUp({benchpics::benchContentDir()}, bench().dir);
    ex_resetGlobals();
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist");
    eng::Scene* scene = eng::Scene::create();
    ImportPopup* popup = ImportPopup::createPopup();
    if (!popup) return;
    scene->addChild(popup);
    eng::Director::getInstance()->runWithScene(scene);
    for (int i = 0; i < ImportPopup::kSlotCount + 1; ++i) frame();
    const int slot = 0;
    std::remove(ImportPopup::slotPath(slot, ".dat").c_str());
    popup->m_cSlotState[slot] = 0;
    popup->cb_imgbutton_event(popup->slotButton(slot), eng::ui::TouchEventType::ENDED);
    setPicImage(slot, png.data(), int(png.size()));
    // Frames paced at 60 Hz, as on a phone, so the worker runs beside them.
    auto next = Clock::now();
    double longest = 0;
    int frames = 0;
    while (popup->m_cPhase == 2 && frames++ < ImportPopup::kImportFrameLimit + 10) {
        longest = std::max(longest, frame());
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    if (popup->m_cSlotState[slot] == 1) record("import, longest frame", " (ms)", longest);
    eng::Director::destroyInstance();
}

}  // namespace

int main(int argc, char** argv) {
    bool memoryOnly = false;
    bool importOnly = false;
    bool pinchOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            bench().reps = std::max(1, std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--memory") == 0) memoryOnly = true;
        if (std::strcmp(argv[i], "--import") == 0) importOnly = true;
        if (std::strcmp(argv[i], "--pinch") == 0) pinchOnly = true;
    }
    bench().dir =
        (std::filesystem::temp_directory_path() / ("quillora-frame-table-" + std::to_string(::getpid())) / "")
            .string();
    std::filesystem::create_directories(bench().dir);
    bench().platform = std::make_unique<eng::HeadlessPlatform>();
    bench().platform->setUp({benchpics::benchContentDir()}, bench().dir);
    if (!bench().platform->hasGL()) {
        fprintf(stderr, "no GL: the frame table needs the headless GL context\n");
        return 1;
    }
    if (memoryOnly) {
        printf("%.1f\n", boardMemoryAboveLogo());
        bench().platform.reset();
        std::error_code ec;
        std::filesystem::remove_all(bench().dir, ec);
        return 0;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    cpu_set_t set;
    const int pinned = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : int(cores);
    printf("frame table: %d repetitions, %d cores usable\n", bench().reps, pinned);

    const std::vector<uint8_t> png = importPhoto();
    for (int rep = 0; rep < bench().reps; ++rep) {
        const bool last = rep == bench().reps - 1;
        if (pinchOnly) {
            measurePinch(last);
            continue;
        }
        if (!importOnly) {
            measureLaunch(last);
            measureBoard(last);
        }
        measureImport(png);
        fprintf(stderr, "repetition %d of %d done\n", rep + 1, bench().reps);
    }
    printTable();
    bench().platform.reset();
    std::error_code ec;
    std::filesystem::remove_all(bench().dir, ec);
    return 0;
}
