// The photo import's worker threads: the first decodes the delivered photo
// into the 600 by 600 mosaic, reduces it to at most 16 colours and maps
// every pixel to a palette index; the second encodes the two previews as
// PNG and writes them and then the picture file. Both run off the engine
// thread at background priority, so the frame loop keeps its pace while
// they work.
//
// The workers and the import popup share one ImportJob, which owns the
// import buffers. The popup puts the photo's bytes in the job, starts the
// worker (detached) and leaves the job alone until the worker has stored 2
// in ex_cImgproc (a release store; the popup reads the state with an acquire
// load). If the popup gives up first (its frame limit), it abandons the job:
// from then on the worker never touches ex_cImgproc, and whichever of the
// two lets go of the job last frees the buffers. A late worker's result is
// thrown away. The write worker follows the same hand-off: the popup fills
// in the files, stores 1, starts it, and waits for 3; it writes a file only
// under publishLock and only while the job is not abandoned, so no file
// appears after the popup has given up and removed the slot's files.
//
//     std::shared_ptr<ImportJob> job = std::make_shared<ImportJob>();
//     job->photo = ... the delivered PNG ...;
//     ex_cImgproc.store(1, std::memory_order_release);
//     if (!ex_startImportWorker(job)) fail();
//     ... each frame: if (ex_cImgproc.load(std::memory_order_acquire) == 2)
//             job->mosaicBuilt ? use job->outdata, palette, pixelIdx : fail()
//     ... on giving up: ex_abandonImportJob(*job); job.reset();
//     ... job->previews = {{full, path}, {thumbnail, path}}; job->pictureFile = ...;
//         ex_cImgproc.store(1); ex_startWriteWorker(job)
//     ... each frame: if (ex_cImgproc.load(std::memory_order_acquire) == 3) check job->filesWritten
//
// Not here: engine objects other than images (the workers create no GL
// object), the popup.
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
    // The delivered photo's file bytes; the worker decodes them and lets them go.
    std::vector<uint8_t> photo;
    std::vector<unsigned char> outdata = std::vector<unsigned char>(kImportOutdataBytes);  // RGB mosaic
    std::vector<unsigned char> palette = std::vector<unsigned char>(kImportPaletteBytes);  // 16 RGB entries
    std::vector<unsigned char> pixelIdx = std::vector<unsigned char>(kImportPixels);       // index per pixel
    // Written by the worker before it publishes: whether the photo made a
    // mosaic (the rest is then unset), palette colours made (1..16) and the
    // colour reduction's time in seconds.
    bool mosaicBuilt = false;
    int colorCount = 0;
    double workerSeconds = 0;
    // The import's files in the order they are written: the previews (as
    // PNG without alpha) and then the picture file. The write worker sets
    // filesWritten before it publishes 3 when every one was written.
    std::vector<std::pair<eng::Image, std::string>> previews;
    std::vector<unsigned char> pictureFile;
    std::string picturePath;
    bool filesWritten = false;

    // Set by the popup when it gives up; guarded by publishLock, so the
    // worker's check and its store of 2 cannot straddle the abandonment.
    std::mutex publishLock;
    bool abandoned = false;
};

// Decodes job.photo into the mosaic in job.outdata and frees the photo's
// bytes. False unless the photo is a 600 x 600 image with 3 or 4 channels.
bool ex_buildImportMosaic(ImportJob& job);
// The six quantizer steps on job.outdata: sets palette, pixelIdx, colorCount, workerSeconds.
void ex_quantizeImport(ImportJob& job);

// The worker's entry point: the mosaic, then the colour reduction, then 2
// in ex_cImgproc, unless the job was abandoned meanwhile.
void import_thread_proc(std::shared_ptr<ImportJob> job);
// Starts import_thread_proc on a detached thread. False when no thread could be started.
bool ex_startImportWorker(std::shared_ptr<ImportJob> job);
// The write worker's entry point: writes job->previews as PNG files without
// alpha, then job->pictureFile, stopping at the first failure; then 3 in
// ex_cImgproc, unless the job was abandoned meanwhile.
void write_thread_proc(std::shared_ptr<ImportJob> job);
bool ex_startWriteWorker(std::shared_ptr<ImportJob> job);
// After this returns the job's workers never store into ex_cImgproc nor write a file.
void ex_abandonImportJob(ImportJob& job);

// ---- for tests and benchmarks
// Runs at the start of every worker from now on (an empty function removes it); a test delays the worker with
// it.
void ex_setImportWorkerHook(std::function<void()> hook);
// Workers started and not yet finished (their buffers are freed once it is 0 and the popup let go).
int ex_importWorkersRunning();
