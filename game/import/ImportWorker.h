// The photo import's worker threads: the first reduces the 600 by 600 mosaic
// to at most 16 colours and maps every pixel to a palette index; the second
// encodes the two captured previews as PNG and writes their files. Both run
// off the engine thread, so the frame loop keeps running while they work.
//
// The worker and the import popup share one ImportJob, which owns the three
// import buffers. The popup fills the mosaic, starts the worker (detached)
// and leaves the buffers alone until the worker has stored 2 in ex_cImgproc
// (a release store; the popup reads the state with an acquire load). If the
// popup gives up first (its frame limit), it abandons the job: from then on
// the worker never touches ex_cImgproc, and whichever of the two lets go of
// the job last frees the buffers. A late worker's result is thrown away.
// The preview worker follows the same hand-off: the popup stores 1, starts
// it, and waits for 3; it writes a file only under publishLock and only
// while the job is not abandoned, so no preview appears after the popup has
// given up and removed the slot's files.
//
//     std::shared_ptr<ImportJob> job = std::make_shared<ImportJob>();
//     ... fill job->outdata ...
//     ex_cImgproc.store(1, std::memory_order_release);
//     if (!ex_startImportWorker(job)) fail();
//     ... each frame: if (ex_cImgproc.load(std::memory_order_acquire) == 2) use job->palette, job->pixelIdx
//     ... on giving up: ex_abandonImportJob(*job); job.reset();
//     ... job->previews = {{full, path}, {thumbnail, path}}; ex_cImgproc.store(1); ex_startPreviewWorker(job)
//     ... each frame: if (ex_cImgproc.load(std::memory_order_acquire) == 3) check job->previewsWritten
//
// Not here: engine objects (the workers never create any), the popup.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/image/Image.h"
#include "game/import/ImportPicture.h"

struct ImportJob {
    std::vector<unsigned char> outdata = std::vector<unsigned char>(kImportOutdataBytes);  // RGB mosaic
    std::vector<unsigned char> palette = std::vector<unsigned char>(kImportPaletteBytes);  // 16 RGB entries
    std::vector<unsigned char> pixelIdx = std::vector<unsigned char>(kImportPixels);       // index per pixel
    // Written by the worker before it publishes: palette colours made (1..16) and its time in seconds.
    int colorCount = 0;
    double workerSeconds = 0;
    // The previews and their paths, given to the preview worker; it sets
    // previewsWritten before it publishes 3 when every file was written.
    std::vector<std::pair<eng::Image, std::string>> previews;
    bool previewsWritten = false;

    // Set by the popup when it gives up; guarded by publishLock, so the
    // worker's check and its store of 2 cannot straddle the abandonment.
    std::mutex publishLock;
    bool abandoned = false;
};

// The worker's entry point: the six quantizer steps on the job's buffers,
// then 2 in ex_cImgproc, unless the job was abandoned meanwhile.
void import_thread_proc(std::shared_ptr<ImportJob> job);
// Starts import_thread_proc on a detached thread. False when no thread could be started.
bool ex_startImportWorker(std::shared_ptr<ImportJob> job);
// The preview worker's entry point: writes job->previews as PNG files without
// alpha, then 3 in ex_cImgproc, unless the job was abandoned meanwhile.
void preview_thread_proc(std::shared_ptr<ImportJob> job);
bool ex_startPreviewWorker(std::shared_ptr<ImportJob> job);
// After this returns the job's workers never store into ex_cImgproc nor write a file.
void ex_abandonImportJob(ImportJob& job);

// ---- for tests and benchmarks
// Runs at the start of every worker from now on (an empty function removes it); a test delays the worker with
// it.
void ex_setImportWorkerHook(std::function<void()> hook);
// Workers started and not yet finished (their buffers are freed once it is 0 and the popup let go).
int ex_importWorkersRunning();
