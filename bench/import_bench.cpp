// Photo import benchmarks.
//
// BM_ImportWorker: the worker's colour reduction of one 600 x 600 mosaic
// (the six quantizer steps), on the calling thread.
//
// BM_ImportToThumbnail: the whole import through the real popup, with frames
// paced at 60 Hz as on a phone: from the frame on which the photo arrives to
// the frame on which its slot shows the thumbnail. Counters: frames, ms,
// the longest frame of each step (the frame that hands the photo to the
// worker, the one that builds the cells and the thumbnail, the one that
// shows it) and of the whole import, and frames on which the loading sprite
// did not turn (should be 0).
//
// Photos: the Debian-packaged photographs of bench/setup-quantizer.sh when
// installed (fitted to 600 x 600), else a synthetic one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "bench/PhotoSet.h"
#include "engine/image/Image.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/import/ImportPopup.h"
#include "game/import/ImportWorker.h"
#include "platform/headless/Headless.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BenchPhoto {
    std::string name;
    std::vector<uint8_t> rgb;  // 600 x 600
    std::vector<uint8_t> png;
};

const std::vector<BenchPhoto>& photos() {
    static const std::vector<BenchPhoto> set = [] {
        std::vector<BenchPhoto> out;
        for (benchsupport::Photo& p : benchsupport::loadPhotos()) out.push_back({p.name, p.rgb, {}});
        if (out.empty()) {
            benchsupport::Photo p = benchsupport::syntheticPhoto(kImportSide);
            out.push_back({p.name, p.rgb, {}});
        }
        for (BenchPhoto& p : out) p.png = eng::Image(kImportSide, kImportSide, 3, p.rgb).encodePNG(false);
        return out;
    }();
    return set;
}

void BM_ImportWorker(benchmark::State& state) {
    const BenchPhoto& photo = photos()[size_t(state.range(0)) % photos().size()];
    const eng::Image image(kImportSide, kImportSide, 3, photo.rgb);
    double seconds = 0;
    int colours = 0;
    for (auto _ : state) {
        auto job = std::make_shared<ImportJob>();
        ex_buildMosaic(image, job->outdata.data());
        ex_quantizeImport(*job);
        seconds += job->workerSeconds;
        colours = job->colorCount;
    }
    state.SetLabel(photo.name);
    state.counters["worker_ms"] = 1000 * seconds / double(state.iterations());
    state.counters["colours"] = colours;
}

eng::HeadlessPlatform& platform() {
    static eng::HeadlessPlatform instance(true);
    return instance;
}

void BM_ImportToThumbnail(benchmark::State& state) {
    const BenchPhoto& photo = photos()[size_t(state.range(0)) % photos().size()];
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quillora-import-bench-" + std::to_string(::getpid()));
    platform().setUp({QUILLORA_CONTENT_DIR}, dir.string());
    ex_resetGlobals();
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist");
    eng::Scene* scene = eng::Scene::create();
    ImportPopup* popup = ImportPopup::createPopup();
    if (!popup) {
        state.SkipWithError("the import popup cannot be made (no content pack?)");
        return;
    }
    scene->addChild(popup);
    eng::Director::getInstance()->runWithScene(scene);
    platform().step(ImportPopup::kSlotCount + 1);

    // One import into slot 0 at 60 Hz; false when it failed.
    struct Run {
        int frames = 0;
        double ms = 0, longestMs = 0,
               stageMs[4] = {0, 0, 0, 0};  // frames seeing state 0 (load), 2 (cells), 3 (show)
        int framesWithoutTurn = 0;
    };
    auto importOnce = [&](Run& run) {
        const int slot = 0;
        std::remove(ImportPopup::slotPath(slot, ".dat").c_str());
        popup->m_cSlotState[slot] = 0;
        popup->cb_imgbutton_event(popup->slotButton(slot), eng::ui::TouchEventType::ENDED);
        setPicImage(slot, photo.png.data(), int(photo.png.size()));  // posted: lands at the next frame
        const auto period = std::chrono::microseconds(16667);
        const auto start = Clock::now();
        auto next = start;
        float lastRotation = popup->m_pLoading->getRotation();
        signed char published = 2;  // what the running worker's end publishes
        while (popup->m_cPhase == 2 && run.frames < ImportPopup::kImportFrameLimit + 10) {
            // The state this frame's import step sees (the posted answer lands first;
            // so does a finished worker's end, which publishes 2 or 3).
            signed char seen = run.frames == 0 ? 0 : ex_cImgproc.load();
            if (seen == 1 && ex_importWorkersRunning() == 0) seen = published;
            if (seen == 0 || seen == 2) published = seen == 0 ? 2 : 3;  // the worker it starts ends so
            const auto before = Clock::now();
            platform().step(1);
            const double frameMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
            ++run.frames;
            run.longestMs = std::max(run.longestMs, frameMs);
            if (seen >= 0 && seen <= 3) run.stageMs[seen] = std::max(run.stageMs[seen], frameMs);
            if (popup->m_cPhase == 2 && popup->m_pLoading->getRotation() == lastRotation)
                ++run.framesWithoutTurn;
            lastRotation = popup->m_pLoading->getRotation();
            next += period;
            std::this_thread::sleep_until(next);
        }
        run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return popup->m_cSlotState[slot] == 1;
    };

    // The first import also pays one-time costs (capture target, shaders); it is reported apart.
    Run first;
    if (!importOnce(first)) {
        state.SkipWithError("the import failed");
        return;
    }
    double frames = 0, ms = 0, longest = 0, stage[4] = {0, 0, 0, 0}, missedTurns = 0;
    for (auto _ : state) {
        Run run;
        if (!importOnce(run)) {
            state.SkipWithError("the import failed");
            break;
        }
        frames += run.frames;
        ms += run.ms;
        longest = std::max(longest, run.longestMs);
        for (int i = 0; i < 4; ++i) stage[i] += run.stageMs[i];
        missedTurns += run.framesWithoutTurn;
    }
    const double it = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetLabel(photo.name);
    state.counters["frames"] = frames / it;
    state.counters["ms"] = ms / it;
    state.counters["load_frame_ms"] = stage[0] / it;
    state.counters["cells_frame_ms"] = stage[2] / it;
    state.counters["show_frame_ms"] = stage[3] / it;
    state.counters["longest_frame_ms"] = longest;
    state.counters["first_longest_frame_ms"] = first.longestMs;
    state.counters["frames_without_turn"] = missedTurns + first.framesWithoutTurn;
    eng::Director::destroyInstance();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_ImportWorker)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportToThumbnail)
    ->DenseRange(0, 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
