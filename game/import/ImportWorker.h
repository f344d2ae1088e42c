// The photo import's workers (engine/scene/Worker.h): the first decodes the
// delivered photo into the 600 by 600 mosaic, reduces it to at most 16
// colours and maps every pixel to a palette index; the second encodes the
// two previews as PNG and hands them and then the picture file to the save
// writer, one after the other, each once the one before is on disk. Both run
// off the engine thread at background priority, so the frame loop keeps its
// pace while they work; each one's end comes back on the engine thread,
// which then publishes the state in ex_cImgproc (2, then 3).
//
// The workers and the import popup share one ImportJob, which owns the
// import buffers. The popup puts the photo's bytes in the job, starts the
// worker and leaves the job alone until ex_cImgproc holds 2 (stored on the
// engine thread after the worker's work returned). If the popup gives up
// first (its frame limit), it abandons the job: from then on nothing is
// published for it, and whichever of the worker and the popup lets go of the
// job last frees the buffers. A late worker's result is thrown away. The
// write worker follows the same hand-off: the popup fills in the files,
// stores 1, starts it, and waits for 3; it hands a file to the save writer
// only under publishLock and only while the job is not abandoned, so once
// the popup has given up and removed the slot's files (which drops their
// queued writes) no file of the job appears. The engine's shut-down joins
// both workers, and the save writer then writes what they handed it.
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
    // PNG without alpha) and then the picture file. filesWritten is set on
    // the engine thread with the state 3: true when every one is on disk.
    std::vector<std::pair<eng::Image, std::string>> previews;
    std::vector<unsigned char> pictureFile;
    std::string picturePath;
    bool filesWritten = false;

    // Set by the popup when it gives up; guarded by publishLock, so the
    // write worker's check and its hand-off of a file cannot straddle it.
    std::mutex publishLock;
    bool abandoned = false;
};

// Decodes job.photo into the mosaic in job.outdata and frees the photo's
// bytes. False unless the photo is a 600 x 600 image with 3 or 4 channels.
bool ex_buildImportMosaic(ImportJob& job);
// The six quantizer steps on job.outdata: sets palette, pixelIdx, colorCount, workerSeconds.
void ex_quantizeImport(ImportJob& job);

// The import worker's work: the mosaic, then the colour reduction.
void import_thread_proc(ImportJob& job);
// Starts import_thread_proc on a worker; its end stores 2 in ex_cImgproc on
// the engine thread, unless the job was abandoned meanwhile. False when no
// thread could be started.
bool ex_startImportWorker(std::shared_ptr<ImportJob> job);
// The write worker's work: writes job.previews as PNG files without alpha,
// then job.pictureFile, through the save writer, stopping at the first
// failure; true when every file is on disk.
bool write_thread_proc(ImportJob& job);
// Starts write_thread_proc on a worker; its end sets filesWritten and stores
// 3 in ex_cImgproc on the engine thread, unless the job was abandoned.
bool ex_startWriteWorker(std::shared_ptr<ImportJob> job);
// After this returns nothing is published for the job and its worker hands no file to the save writer.
void ex_abandonImportJob(ImportJob& job);

// ---- for tests and benchmarks
// Runs at the start of every worker from now on (an empty function removes it); a test delays the worker with
// it.
void ex_setImportWorkerHook(std::function<void()> hook);
// Workers whose work has not returned yet (engine/scene/Worker.h; once it is
// 0, their ends are posted and their buffers freed if the popup let go).
int ex_importWorkersRunning();
