/*
 * Turns a finished picture's progress data and paint order into the partial pictures of a replay,
 * and encodes 40 of them as an animated WebP. A time or a frame number becomes a cell count,
 * replayProgress colours that many cells, and the patterned drawing renders the result.
 * ReplayExportJob::start does the encoding on a worker over its own copies and reports the end
 * through flags that its starter polls.
 */
#include "game/import/PaintReplay.h"

#include <algorithm>
#include <cstring>

#include "engine/image/AnimatedWebP.h"
#include "engine/io/SaveWriter.h"
#include "engine/scene/Worker.h"
#include "game/board/PictureFile.h"

// Linear and truncated: 100 cells at 1 second give 25. Times of zero or less return early, so no
// negative value is converted to size_t.
size_t replayCellsAt(size_t total, float seconds) {
    if (seconds <= 0) return 0;
    if (seconds >= kReplaySeconds) return total;
    return std::min(total, size_t(double(total) * seconds / kReplaySeconds));
}

// With 100 cells, frame 0 shows (100 + 39) / 40 = 3, frame 38 shows 98 and frame 39 all 100.
size_t replayFrameCells(size_t total, int frame) {
    if (frame >= kReplayFrames - 1) return total;
    if (frame < 0) return 0;
    // Rounded up, so that the first frame already shows a start.
    return std::min(total, (total * size_t(frame + 1) + kReplayFrames - 1) / kReplayFrames);
}

// `progress` must not point into `out`, which is overwritten first, and the entries of `order`
// must be below N*N.
void replayProgress(const unsigned char* progress, const std::vector<uint16_t>& order, size_t shown,
                    std::vector<uint8_t>& out) {
    const int N = progress[0], K = progress[2];
    const size_t cellsAt = board::progressCellsOffset(K);
    out.assign(progress, progress + cellsAt + size_t(N) * N);
    uint8_t* cells = out.data() + cellsAt;
    const unsigned char* finished = progress + cellsAt;
    // Blank cells hold values of K or more and stay as they are; a coloured cell that `order`
    // lacks stays unpainted to the end.
    for (int i = 0; i < N * N; ++i)
        if (cells[i] < K) cells[i] = board::kCellUnpainted;
    for (size_t i = 0; i < std::min(shown, order.size()); ++i) cells[order[i]] = finished[order[i]];
}

std::vector<uint8_t> ex_encodeReplay(const unsigned char* progress, const std::vector<uint16_t>& order,
                                     const std::vector<ShapeStamp>& stamps) {
    const int side = progress[0] * kStampSide;
    eng::AnimatedWebPEncoder encoder(side, side);
    std::vector<uint8_t> image(size_t(side) * side * 4, 0);
    std::vector<uint8_t> moment;
    for (int frame = 0; frame < kReplayFrames; ++frame) {
        replayProgress(progress, order, replayFrameCells(order.size(), frame), moment);
        ex_drawPatternedImage(moment.data(), stamps, image.data());
        const int ms = frame == kReplayFrames - 1 ? kReplayHoldMs : kReplayFrameMs;
        // An empty result is how the caller learns of a failure.
        if (!encoder.addFrame(image.data(), ms)) return {};
    }
    return encoder.finish();
}

std::shared_ptr<ReplayExportJob> ReplayExportJob::start(const unsigned char* progress,
                                                        const std::vector<uint16_t>& order,
                                                        const std::vector<ShapeStamp>& stamps,
                                                        const std::string& path) {
    auto job = std::make_shared<ReplayExportJob>();
    job->m_path = path;
    const int K = progress[2];
    std::vector<uint8_t> data(progress,
                              progress + board::progressCellsOffset(K) + size_t(progress[0]) * progress[0]);
    auto encoded = std::make_shared<bool>(false);  // the worker's, until its completion
    const bool started = eng::startWorker(
        [job, encoded, data = std::move(data), order, stamps] {
            std::vector<uint8_t> webp = ex_encodeReplay(data.data(), order, stamps);
            // Leaves `encoded` false, so the completion below marks the job done with m_ok still
            // false.
            if (webp.empty()) return;
            *encoded = true;
            eng::SaveWriter* writer = eng::SaveWriter::getInstance();
            writer->write(job->m_path, std::move(webp));
            writer->whenWritten(job->m_path, [job](bool saved) {
                job->m_ok = saved;
                job->m_done = true;
            });
        },
        [job, encoded] {
            if (!*encoded) job->m_done = true;  // nothing to write: the export failed
        });
    // Without a worker no completion will run, so the job must end here or its starter would poll
    // forever.
    if (!started) job->m_done = true;
    return job;
}
