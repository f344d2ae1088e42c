// The road bench: every frame of a player's road through the game, headless
// on llvmpipe, on the cores it is pinned to (taskset). The road: the launch
// and the logo, the title screen loading and idle, a N = 100 picture chosen
// on the title, the board loading, a pinch from the smallest scale to 0.45
// and back (cold: its tiles were never made at those levels), the zoom
// buttons through every step, a colour chosen, eleven rows of drag painting
// at scale 1, a pan at scale 1, a pinch from 1 to 0.5 and back, the back
// dialog, saving and leaving, and the new title screen's first frames.
//
// Each frame is its input and the headless step (the director's frame, then
// glFinish and the frame's saves), so the renderer's queued work counts in
// the frame that caused it. Without --paced the frames run back to back
// (the cost of every frame, and no time for workers between them); with
// --paced each frame starts on a 60 Hz tick, as on a phone. One line per moment, tab separated: the
// moment, frames drawn, median drawn (ms), worst (ms), frames over 16.7 ms,
// over 33.3 ms, peak RSS (MB), peak charge (MB).
//
// The median is over drawn frames (a frame skipped because nothing changed
// costs nothing to show); the worst and the counts over budget are over
// every frame of the moment. Peaks are per moment (reset at its start): the
// resident memory, and with --cgroup DIR the memory cgroup's (v1) charge.
// Then the time from the launch to a title that answers touches, the road's
// peak memory, and whether the progress file holds what was painted.
//
// With --slow MS every frame over MS ms is listed on stderr with its window
// on the monotonic clock, to be found in a profile.
//
//     taskset -c 12,13 build/bench/road_bench [--paced] [--cgroup DIR] [--slow MS]
//     bench/road.sh                     # the whole table, 2 cores and 1 core
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#include "bench/ProcStatus.h"
#include "engine/event/Event.h"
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
#include "game/popup/PopupStack.h"
#include "game/title/CategoryInfo.h"
#include "game/title/TitleLayer.h"
#include "host/test/TestHost.h"
#include "platform/headless/Headless.h"

namespace {

using Clock = std::chrono::steady_clock;
using eng::Vec2;

// Picture 46 of the first category: N = 100, no default progress. The type
// save file names it as the last one chosen, so the title shows the list's end.
constexpr int kPicture = 46;
constexpr double kBudget = 1000.0 / 60;

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

using benchsupport::statusMB;

std::string g_cgroup;  // a v1 memory cgroup this process runs in, or empty

double cgroupPeakMB() {
    if (g_cgroup.empty()) return -1;
    std::ifstream in(g_cgroup + "/memory.max_usage_in_bytes");
    double bytes = -1;
    in >> bytes;
    return bytes < 0 ? -1 : bytes / (1024.0 * 1024.0);
}

void resetPeaks() {
    benchsupport::resetPeakRSS();
    if (!g_cgroup.empty()) std::ofstream(g_cgroup + "/memory.max_usage_in_bytes") << "0";
}

// ---------------------------------------------------------------------------
// Frames and moments
// ---------------------------------------------------------------------------

struct Road {
    std::unique_ptr<eng::HeadlessPlatform> platform;
    std::unique_ptr<host::TestHost> host;
    const eng::AppDesc app = quilloraApp();
    std::string dir;
    bool paced = false;
    double slowMs = 0;  // frames over this are reported on stderr (--slow)
    Clock::time_point tick;

    // The moment being measured.
    std::string moment;
    std::vector<double> drawn;
    double worst = 0;
    int over = 0, overTwice = 0;
    double peakRSS = 0, peakCharge = -1;
};

Road& road() {
    static Road r;
    return r;
}

void beginMoment(const std::string& name) {
    Road& r = road();
    r.moment = name;
    r.drawn.clear();
    r.worst = 0;
    r.over = r.overTwice = 0;
    resetPeaks();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void endMoment() {
    Road& r = road();
    const double rss = statusMB("VmHWM:"), charge = cgroupPeakMB();
    r.peakRSS = std::max(r.peakRSS, rss);
    r.peakCharge = std::max(r.peakCharge, charge);
    printf("%s\t%zu\t%.2f\t%.2f\t%d\t%d\t%.1f\t%.1f\n", r.moment.c_str(), r.drawn.size(), median(r.drawn),
           r.worst, r.over, r.overTwice, rss, charge);
    fflush(stdout);
}

template <class T>
T* runningLayer() {
    eng::Scene* s = eng::Director::getInstance()->getRunningScene();
    if (!s || s->getChildren().empty()) return nullptr;
    return dynamic_cast<T*>(s->getChildren().front());
}

// A frame over --slow: its moment, time, window on the monotonic clock (as
// `perf record -k CLOCK_MONOTONIC` stamps samples, for `perf report --time`),
// the board's scale and the frame's draw calls.
void reportSlow(double ms) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const double end = double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    const GameLayer* board = runningLayer<GameLayer>();
    const float scale = board && board->m_pBoardNode ? board->m_pBoardNode->getScale() : 0.0f;
    fprintf(stderr, "slow frame\t%s\t%.1f ms\t%.6f,%.6f\tscale %.3f\t%d draw calls\n", road().moment.c_str(),
            ms, end - ms / 1000, end, scale, road().platform->renderer()->getDrawCalls());
}

// One frame: `input` (delivered as the platform delivers touches, at the
// frame's start), the director's step, the finished GL work.
void frame(const std::function<void()>& input = {}) {
    Road& r = road();
    if (r.paced) {
        r.tick += std::chrono::microseconds(16667);
        if (r.tick < Clock::now()) r.tick = Clock::now();  // a late frame starts the next at once
        std::this_thread::sleep_until(r.tick);
    }
    const auto t0 = Clock::now();
    if (input) input();
    r.platform->step();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (r.slowMs > 0 && ms > r.slowMs) reportSlow(ms);
    if (eng::Director::getInstance()->lastFrameDrawn()) r.drawn.push_back(ms);
    r.worst = std::max(r.worst, ms);
    if (ms > kBudget) ++r.over;
    if (ms > 2 * kBudget) ++r.overTwice;
}

void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

eng::EventDispatcher* dispatcher() {
    return eng::Director::getInstance()->getEventDispatcher();
}

Vec2 centreOf(const eng::Node* node) {
    const eng::Size s = node->getContentSize();
    return node->convertToWorldSpace(Vec2(s.width / 2, s.height / 2));
}

eng::Node* findTag(eng::Node* node, int tag) {
    if (!node) return nullptr;
    for (eng::Node* child : node->getChildren()) {
        if (child->getTag() == tag) return child;
        if (eng::Node* found = findTag(child, tag)) return found;
    }
    return nullptr;
}

// A tap: down in one frame, up in the next.
void tap(const Vec2& p) {
    frame([&] { road().platform->touchDown(0, p); });
    frame([&] { road().platform->touchUp(0, p); });
}

bool fail(const char* what) {
    fprintf(stderr, "road_bench: %s\n", what);
    return false;
}

// ---------------------------------------------------------------------------
// The road
// ---------------------------------------------------------------------------

void writeSaves() {
    const std::string& dir = road().dir;
    // Not the first launch (no tutorial); picture kPicture of category 0 was the last one chosen.
    std::ofstream(dir + "quillorainfo.dat", std::ios::binary).write("\0\1\0\0\0\0", 6);
    const char type[7] = {0, char(kPicture), 0, 0, 0, 0, 0};
    std::ofstream(dir + "quilloratype.dat", std::ios::binary).write(type, sizeof type);
}

void launch() {
    Road& r = road();
    r.host = std::make_unique<host::TestHost>();
    eng::app::start(r.app);
    r.host->sendLanguage("en_US");
    eng::app::launch(r.app);
}

// Frames until the title answers touches; its first frame is the one that makes it.
bool titleUntilAnswering(int limit) {
    for (int i = 0; i < limit; ++i) {
        frame();
        if (TitleLayer* title = runningLayer<TitleLayer>(); title && !title->isLoading()) return true;
    }
    return false;
}

// A pinch around the home position whose finger distance goes from `from`
// to `to` in `steps` frames, the fingers lifted in the frame after.
void pinch(float from, float to, int steps) {
    const Vec2 home(360, 693), dir(0.6f, 0.8f);
    frame([&] {
        dispatcher()->dispatchTouches(eng::TouchPhase::Began,
                                      {{0, home - dir * (from / 2)}, {1, home + dir * (from / 2)}});
    });
    for (int i = 1; i <= steps; ++i) {
        const float d = from + (to - from) * float(i) / float(steps);
        frame([&] {
            dispatcher()->dispatchTouches(eng::TouchPhase::Moved,
                                          {{0, home - dir * (d / 2)}, {1, home + dir * (d / 2)}});
        });
    }
    frame([&] { dispatcher()->dispatchTouches(eng::TouchPhase::Ended, {{0, home}, {1, home}}); });
}

// Taps a zoom button (5 out, 6 in) and lets the board settle (at most a second).
void zoomButton(GameLayer* board, int tag) {
    tap(centreOf(board->m_pGameMenu->getChildByTag(tag)));
    for (int i = 0; i < 60 && board->hasBackgroundWork(); ++i) frame();
}

// A drag of one finger: down, `steps` moves of `step` points, up.
void drag(const Vec2& from, const Vec2& step, int steps, int hold = 0) {
    Vec2 p = from;
    frame([&] { road().platform->touchDown(0, p); });
    frames(hold);
    for (int i = 0; i < steps; ++i) {
        p = p + step;
        frame([&] { road().platform->touchMove(0, p); });
    }
    frame([&] { road().platform->touchUp(0, p); });
}

bool playRoad(double& launchToTitle) {
    Road& r = road();
    r.tick = Clock::now();

    // The launch is the first frame's work, as in a phone's first surface frame.
    beginMoment("launch (the first frame)");
    const auto launched = Clock::now();
    frame(launch);
    endMoment();

    beginMoment("logo, switch to the title");
    for (int i = 0; i < 600 && !runningLayer<TitleLayer>(); ++i) frame();
    if (!runningLayer<TitleLayer>()) return fail("the logo did not end");
    endMoment();

    beginMoment("title loading, until it answers touches");
    if (!titleUntilAnswering(400)) return fail("the title did not load");
    launchToTitle = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
    endMoment();

    beginMoment("title idle (1 s)");
    frames(60);
    endMoment();

    beginMoment("title to board, board loading");
    {
        TitleLayer* title = runningLayer<TitleLayer>();
        eng::Node* button = title->getScrollView()->getInnerContainer()->getChildByTag(kPicture);
        if (!button) return fail("no picture button");
        tap(centreOf(button));
    }
    GameLayer* board = nullptr;
    for (int i = 0; i < 10 && !(board = runningLayer<GameLayer>()); ++i) frame();
    if (!board) return fail("the board did not open");
    if (board->gridSide() != 100) return fail("the picture is not N = 100");
    for (int i = 0; i < 600 && board->m_bLoading; ++i) frame();
    if (board->m_bLoading) return fail("the board did not load");
    frames(10);
    endMoment();

    // The fingers start 100 points apart at the smallest scale.
    const float start = 100, toFade = start * 0.45f / board->m_fMinScale;
    beginMoment("pinch smallest to 0.45 (cold)");
    pinch(start, toFade, 43);
    endMoment();
    beginMoment("pinch 0.45 to smallest");
    pinch(toFade, start * 0.9f, 43);
    endMoment();

    // The buttons through every step (5 zooms out, 6 in), ending at scale 1 for painting.
    const struct {
        const char* moment;
        std::vector<int> tags;
    } zooms[] = {
        {"zoom in button, smallest to 0.5", {6}},   {"zoom in button, 0.5 to 1", {6}},
        {"zoom out button, 1 to 0.5", {5}},         {"zoom out button, 0.5 to smallest", {5}},
        {"zoom in buttons, smallest to 1", {6, 6}},
    };
    for (const auto& zoom : zooms) {
        beginMoment(zoom.moment);
        for (int tag : zoom.tags) zoomButton(board, tag);
        endMoment();
    }

    beginMoment("colour choice");
    {
        // The colour with the most cells, as a player starts with.
        int colour = 0;
        for (int k = 1; k < board->paletteSize(); ++k)
            if (board->cellCount(k) > board->cellCount(colour)) colour = k;
        frame([&] { board->setBtnColor(char(colour)); });
        for (int i = 0; i < 120 && board->hasBackgroundWork(); ++i) frame();
    }
    endMoment();

    // Cells painted (right or wrong) in the board model.
    const auto paintedCells = [board] {
        int count = 0;
        for (int i = 0; i < board->gridSide() * board->gridSide(); ++i)
            count += board->cellState(i) != 32 && board->cellState(i) != 33;
        return count;
    };
    const int paintedBefore = paintedCells();
    beginMoment("drag painting, 11 rows at scale 1");
    for (int row = 0; row < 11; ++row) {
        // Hold half a second, then paint 42 frames along the row.
        drag(Vec2(150, 330 + 70 * row), Vec2(10, 0), 42, 31);
    }
    endMoment();
    const int painted = paintedCells() - paintedBefore;

    beginMoment("pan at scale 1");
    const Vec2 middle(360, 693);
    drag(middle, Vec2(-25, 0), 40);
    drag(middle, Vec2(0, 25), 40);
    drag(middle, Vec2(25, 0), 40);
    drag(middle, Vec2(0, -25), 40);
    endMoment();

    const float atOne = 200, atHalf = atOne * 0.5f;
    beginMoment("pinch 1 to 0.5");
    pinch(atOne, atHalf, 30);
    endMoment();
    beginMoment("pinch 0.5 to 1");
    pinch(atHalf, atOne * 1.05f, 30);
    endMoment();

    beginMoment("back dialog");
    frame([&] { r.platform->backKey(); });
    frames(30);
    if (PopupStack::isEmpty()) return fail("no back dialog");
    endMoment();

    beginMoment("save and leave for the title");
    {
        eng::Node* yes = findTag(PopupStack::top(), 1);
        if (!yes) return fail("no yes button");
        tap(centreOf(yes));
        for (int i = 0; i < 60 && !runningLayer<TitleLayer>(); ++i) frame();
        if (!runningLayer<TitleLayer>()) return fail("the board did not leave");
    }
    endMoment();

    beginMoment("title again: loading, then 30 frames");
    if (!titleUntilAnswering(400)) return fail("the title did not load again");
    frames(30);
    endMoment();

    // What was painted is in the progress file.
    char base[64];
    ex_getBaseName(ex_szCategoryInfo[0][kPicture][1], base, sizeof base);
    std::ifstream in(r.dir + base + "_1.tmp", std::ios::binary);
    const std::vector<uint8_t> saved{std::istreambuf_iterator<char>(in), {}};
    int savedCells = 0;
    if (saved.size() > 3) {
        const int n = saved[0], k = saved[2];
        for (int i = 0; i < n * n && size_t(3 + 3 * k + i) < saved.size(); ++i) {
            const uint8_t s = saved[3 + 3 * k + i];
            if (s != 32 && s != 33) ++savedCells;
        }
    }
    printf("cells painted on the road\t%d\nprogress file's painted cells\t%d\n", painted, savedCells);
    return painted > 0 && savedCells >= painted;
}

}  // namespace

int main(int argc, char** argv) {
    Road& r = road();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paced") == 0) r.paced = true;
        if (std::strcmp(argv[i], "--cgroup") == 0 && i + 1 < argc) g_cgroup = argv[++i];
        if (std::strcmp(argv[i], "--slow") == 0 && i + 1 < argc) r.slowMs = std::atof(argv[++i]);
    }
    r.dir = (std::filesystem::temp_directory_path() / ("quillora-road-" + std::to_string(::getpid())) / "")
                .string();
    std::filesystem::create_directories(r.dir);
    writeSaves();
    r.platform = std::make_unique<eng::HeadlessPlatform>();
    r.platform->setUp({benchpics::benchContentDir()}, r.dir);
    if (!r.platform->hasGL()) {
        fprintf(stderr, "no GL: the road needs the headless GL context\n");
        return 1;
    }
    cpu_set_t set;
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    printf("road: %d cores usable, %s\n", cores, r.paced ? "paced at 60 Hz" : "unpaced");
    double launchToTitle = 0;
    const bool ok = playRoad(launchToTitle);
    printf("launch to a title that answers touches (ms)\t%.0f\n", launchToTitle);
    printf("road peak RSS (MB)\t%.1f\n", r.peakRSS);
    if (!g_cgroup.empty()) printf("road peak charge (MB)\t%.1f\n", r.peakCharge);
    printf("road finished, progress saved\t%s\n", ok ? "yes" : "no");
    r.host->shutdown();
    eng::app::end(r.app);
    eng::shutDownEngine();
    r.host.reset();
    r.platform.reset();
    std::error_code ec;
    std::filesystem::remove_all(r.dir, ec);
    return ok ? 0 : 1;
}
