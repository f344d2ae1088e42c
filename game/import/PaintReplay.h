// PaintReplay: a finished picture painting itself again, cell by cell in the
// order the player painted them (board/PaintOrder.h), in about four seconds;
// shown in the result popup and exported as an animated WebP.
//
// Pure planning and drawing into pixel buffers: which cells a moment of the
// replay shows, the progress data of that moment (the later cells as not yet
// coloured), and the export's frames. The popup owns the textures.
//
//     std::vector<uint8_t> moment;
//     replayProgress(progress, order, replayCellsAt(order.size(), t), moment);
//     ex_drawPatternedImage(moment.data(), stamps, image);
//     std::vector<uint8_t> webp = ex_encodeReplay(progress, order, stamps);
//     auto job = ReplayExportJob::start(progress, order, stamps, path);   // then poll job->done()
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/import/PatternedImage.h"

inline constexpr float kReplaySeconds = 4;  // the replay in the popup
inline constexpr int kReplayFrames = 40;    // frames of the export, the last the whole picture
inline constexpr int kReplayFrameMs = 100;
inline constexpr int kReplayHoldMs = 1500;  // the whole picture stays this long before the loop

// The number of cells of `total` shown `seconds` into the replay (all from kReplaySeconds on).
size_t replayCellsAt(size_t total, float seconds);
// The number of cells shown in export frame `frame` (0 to kReplayFrames - 1).
size_t replayFrameCells(size_t total, int frame);
// `out` becomes a copy of the progress data in which only the first `shown`
// cells of `order` keep their colour; every other coloured cell is unpainted.
void replayProgress(const unsigned char* progress, const std::vector<uint16_t>& order, size_t shown,
                    std::vector<uint8_t>& out);
// The replay as an animated WebP of 8N by 8N pixels: kReplayFrames frames of
// kReplayFrameMs, the last (the patterned image itself) held kReplayHoldMs.
// Empty when it cannot be encoded.
std::vector<uint8_t> ex_encodeReplay(const unsigned char* progress, const std::vector<uint16_t>& order,
                                     const std::vector<ShapeStamp>& stamps);

// The export encoded on a worker (engine/scene/Worker.h): a large picture
// takes a good part of a second to encode, which the screen must not wait
// for. The file goes to the save writer; done() and ok() are set on the
// engine thread once the writer says whether the file is on disk (or the
// encoding failed). The job copies what it needs, so whoever started it may
// go away; the engine thread polls done().
class ReplayExportJob {
public:
    static std::shared_ptr<ReplayExportJob> start(const unsigned char* progress,
                                                  const std::vector<uint16_t>& order,
                                                  const std::vector<ShapeStamp>& stamps,
                                                  const std::string& path);
    bool done() const { return m_done; }
    bool ok() const { return m_ok; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    bool m_ok = false;
    bool m_done = false;
};
