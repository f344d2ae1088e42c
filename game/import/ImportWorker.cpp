/*
 * Runs the slow parts of a photo import on two detached threads, one after the other. The first
 * decodes the photo, builds the mosaic and reduces its colours, then publishes state 2; the second
 * encodes and writes the files, then publishes 3. The job passes between the engine thread and a
 * worker through ex_cImgproc, and whoever has handed it over leaves its buffers alone. Publishing,
 * writing and abandoning all take the job's publishLock, so an abandoned job changes neither the
 * state nor the disk.
 */
#include "game/import/ImportWorker.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "engine/base/ThreadPriority.h"
#include "engine/io/FileUtils.h"
#include "engine/quantize/Quantizer.h"
#include "game/app/GameData.h"

namespace {

std::mutex g_hookLock;
std::function<void()> g_workerHook;
// Detached threads cannot be joined, so this count is how their end is seen.
std::atomic<int> g_workersRunning{0};

struct QuantizerDeleter {
    void operator()(eng::Quantizer* q) const { eng::quantizer_destroy(q); }
};

// What every worker does first: give the frame loop the cores, then the test hook.
void beginWorker() {
    eng::lowerCurrentThreadPriority();
    std::function<void()> hook;
    {
        // The hook is copied under the lock but called outside it, so a hook that blocks does not
        // hold up ex_setImportWorkerHook.
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_workerHook;
    }
    if (hook) hook();
}

// Writes one file unless the job was abandoned; false when it was or the write failed.
bool writeUnlessAbandoned(ImportJob& job, const std::string& path, const std::vector<uint8_t>& bytes) {
    // Held during the whole write: ex_abandonImportJob waits for it, and files deleted after that
    // call do not come back.
    std::lock_guard<std::mutex> lock(job.publishLock);
    if (job.abandoned) return false;
    return !bytes.empty() && eng::FileUtils::writeFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace

bool ex_buildImportMosaic(ImportJob& job) {
    eng::Image image;
    const bool decoded = image.initWithImageData(job.photo.data(), job.photo.size());
    // The swap releases the file's bytes, which clear would keep allocated.
    std::vector<uint8_t>().swap(job.photo);
    return decoded && ex_buildMosaic(image, job.outdata.data());
}

void ex_quantizeImport(ImportJob& job) {
    const auto start = std::chrono::steady_clock::now();
    {
        std::unique_ptr<eng::Quantizer, QuantizerDeleter> q(eng::quantizer_create());
        eng::quantizer_feed(q.get(), job.outdata.data(), kImportSide, kImportSide);
        job.colorCount = eng::quantizer_quantize(q.get(), kImportMaxColors);
        eng::quantizer_get_palette(q.get(), job.palette.data());
        eng::quantizer_map(q.get(), job.outdata.data(), kImportSide, kImportSide, job.pixelIdx.data());
    }
    job.workerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void import_thread_proc(std::shared_ptr<ImportJob> job) {
    beginWorker();
    job->mosaicBuilt = ex_buildImportMosaic(*job);
    // A photo that fails to decode still leads to state 2; import_build_cells then sees
    // mosaicBuilt false and fails the import.
    if (job->mosaicBuilt) ex_quantizeImport(*job);
    {
        std::lock_guard<std::mutex> lock(job->publishLock);
        if (!job->abandoned) ex_cImgproc.store(2, std::memory_order_release);
    }
    // The last owner frees the buffers: the popup's reference may already be gone.
    job.reset();
    g_workersRunning.fetch_sub(1, std::memory_order_acq_rel);
}

void write_thread_proc(std::shared_ptr<ImportJob> job) {
    beginWorker();
    bool written = true;
    for (const auto& [image, path] : job->previews) {
        // The PNG is encoded before the call takes the lock, so abandoning a job waits for a file
        // write at most, not for the encoding.
        written = writeUnlessAbandoned(*job, path, image.encodePNG(false));
        if (!written) break;
    }
    // The picture file comes last: a slot with a picture file counts as imported, so its previews are there.
    if (written) written = writeUnlessAbandoned(*job, job->picturePath, job->pictureFile);
    {
        std::lock_guard<std::mutex> lock(job->publishLock);
        if (!job->abandoned) {
            // Set before the release store, so the engine thread that reads 3 also sees the
            // result, even a failed one.
            job->filesWritten = written;
            ex_cImgproc.store(3, std::memory_order_release);
        }
    }
    // The job is let go before the count drops, so a count of 0 means no worker holds buffers.
    job.reset();
    g_workersRunning.fetch_sub(1, std::memory_order_acq_rel);
}

namespace {

bool startWorker(void (*proc)(std::shared_ptr<ImportJob>), std::shared_ptr<ImportJob> job) {
    // Counted before the thread exists, so a quick worker cannot take the count below zero.
    g_workersRunning.fetch_add(1, std::memory_order_acq_rel);
    try {
        std::thread(proc, std::move(job)).detach();
    } catch (const std::system_error&) {
        g_workersRunning.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    return true;
}

}  // namespace

bool ex_startImportWorker(std::shared_ptr<ImportJob> job) {
    return startWorker(import_thread_proc, std::move(job));
}

bool ex_startWriteWorker(std::shared_ptr<ImportJob> job) {
    return startWorker(write_thread_proc, std::move(job));
}

void ex_abandonImportJob(ImportJob& job) {
    std::lock_guard<std::mutex> lock(job.publishLock);
    job.abandoned = true;
}

void ex_setImportWorkerHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_workerHook = std::move(hook);
}

int ex_importWorkersRunning() {
    return g_workersRunning.load(std::memory_order_acquire);
}
