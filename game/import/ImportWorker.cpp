#include "game/import/ImportWorker.h"

#include <chrono>

#include "engine/io/SaveWriter.h"
#include "engine/quantize/Quantizer.h"
#include "engine/scene/Worker.h"
#include "game/app/GameData.h"

namespace {

std::mutex g_hookLock;
std::function<void()> g_workerHook;

// How long the write worker waits for each of its files to reach the disk.
constexpr std::chrono::seconds kFileWriteLimit{10};

struct QuantizerDeleter {
    void operator()(eng::Quantizer* q) const { eng::quantizer_destroy(q); }
};

// What every worker does first (the worker runs at background priority already): the test hook.
void beginWorker() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_workerHook;
    }
    if (hook) hook();
}

// Hands one file to the save writer unless the job was abandoned, and waits
// until it is on disk; false when the job was abandoned or the write failed.
bool writeUnlessAbandoned(ImportJob& job, const std::string& path, std::vector<uint8_t> bytes) {
    if (bytes.empty()) return false;
    eng::SaveWriter* writer = eng::SaveWriter::getInstance();
    {
        // Checked and queued as one step: the popup abandons, then forgets the slot's files.
        std::lock_guard<std::mutex> lock(job.publishLock);
        if (job.abandoned) return false;
        writer->write(path, std::move(bytes));
    }
    return writer->waitFor(path, kFileWriteLimit);
}

// The engine thread's side of a worker's end: the state is published unless
// the popup gave up (then it may have let go of the job too).
void publish(const std::weak_ptr<ImportJob>& weak, signed char state,
             const std::function<void(ImportJob&)>& effect) {
    std::shared_ptr<ImportJob> job = weak.lock();
    if (!job) return;
    std::lock_guard<std::mutex> lock(job->publishLock);
    if (job->abandoned) return;
    if (effect) effect(*job);
    ex_cImgproc.store(state, std::memory_order_release);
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

void import_thread_proc(ImportJob& job) {
    beginWorker();
    job.mosaicBuilt = ex_buildImportMosaic(job);
    if (job.mosaicBuilt) ex_quantizeImport(job);
}

bool write_thread_proc(ImportJob& job) {
    beginWorker();
    for (const auto& [image, path] : job.previews)
        if (!writeUnlessAbandoned(job, path, image.encodePNG(false))) return false;
    // The picture file comes last: a slot with a picture file counts as imported, so its previews are there.
    return writeUnlessAbandoned(job, job.picturePath, job.pictureFile);
}

bool ex_startImportWorker(std::shared_ptr<ImportJob> job) {
    std::weak_ptr<ImportJob> weak = job;
    // The worker holds the job while it works; whichever side lets go last frees the buffers.
    return eng::startWorker([job = std::move(job)] { import_thread_proc(*job); },
                            [weak] { publish(weak, 2, {}); });
}

bool ex_startWriteWorker(std::shared_ptr<ImportJob> job) {
    std::weak_ptr<ImportJob> weak = job;
    auto written = std::make_shared<bool>(false);
    return eng::startWorker(
        [job = std::move(job), written] { *written = write_thread_proc(*job); },
        [weak, written] { publish(weak, 3, [&](ImportJob& j) { j.filesWritten = *written; }); });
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
    return eng::runningWorkers();
}
