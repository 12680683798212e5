/*
 * Runs a processor's work on the host's thread suite, wraps the host's mutexes and memory, and
 * drives an image render. multiThread hands threadEntry one shared ThreadRun, whose pointer lets
 * each host thread call back into the processor and park the first exception for rethrow on the
 * caller's thread. ImageProcessor::process calls preProcess, one render variant and postProcess in
 * that order; the CPU variant goes through multiThread, whose multiThreadFunction cuts the render
 * window into row bands.
 */
#include "ofx/support/ofxs_processing.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>

#include "ofx/support/ofxs_log.h"

namespace OFX {

namespace MultiThread {

namespace {

// Lives on the caller's stack for the whole suite call; each host thread receives its address as
// the suite's argument.
struct ThreadRun {
    Processor* processor;
    std::mutex mutex;
    std::exception_ptr failure;  // the first exception of any thread, rethrown on the caller's thread
};

// Catches everything so no exception crosses back through the host's C callback; the lock lets
// only the first failure be kept when several threads throw at once.
void threadEntry(unsigned int threadIndex, unsigned int threadMax, void* arg) {
    auto* run = static_cast<ThreadRun*>(arg);
    try {
        run->processor->multiThreadFunction(threadIndex, threadMax);
    } catch (...) {
        std::lock_guard<std::mutex> lock(run->mutex);
        if (!run->failure) run->failure = std::current_exception();
    }
}

const OfxMultiThreadSuiteV1* threads() { return Private::gThreadSuite; }

} // namespace

void Processor::multiThread(unsigned int nThreads) {
    // With no suite and 0 asked, getNumCPUs gives 1, so the work runs once here with threadMax 1.
    // With no suite but 4 asked, the loop calls indices 0 to 3 in turn, each with threadMax 4, so
    // the split matches a threaded run.
    if (nThreads == 0) nThreads = getNumCPUs();
    const OfxMultiThreadSuiteV1* suite = threads();
    if (nThreads <= 1 || !suite || !suite->multiThread) {
        for (unsigned int i = 0; i < std::max(nThreads, 1u); ++i) multiThreadFunction(i, std::max(nThreads, 1u));
        return;
    }
    ThreadRun run{this, {}, {}};
    // A failing host status is thrown before any thread's exception is looked at.
    throwSuiteStatusException(suite->multiThread(&threadEntry, nThreads, &run));
    if (run.failure) std::rethrow_exception(run.failure);
}

unsigned int getNumCPUs() {
    unsigned int count = 1;
    const OfxMultiThreadSuiteV1* suite = threads();
    // Stays 1 with no suite or member, is reset to 1 on a failed call, and max turns a reported 0
    // into 1.
    if (suite && suite->multiThreadNumCPUs && suite->multiThreadNumCPUs(&count) != kOfxStatOK) count = 1;
    return std::max(count, 1u);
}

unsigned int getThreadIndex() {
    unsigned int index = 0;
    const OfxMultiThreadSuiteV1* suite = threads();
    if (suite && suite->multiThreadIndex && suite->multiThreadIndex(&index) != kOfxStatOK) index = 0;
    return index;
}

bool isSpawnedThread() {
    const OfxMultiThreadSuiteV1* suite = threads();
    return suite && suite->multiThreadIsSpawnedThread && suite->multiThreadIsSpawnedThread() != 0;
}

Mutex::Mutex(int lockCount) {
    const OfxMultiThreadSuiteV1* suite = threads();
    // Unlike the destructor, construction and locking throw when the host offers no mutex
    // functions.
    if (!suite || !suite->mutexCreate) throwHostMissingSuiteException("mutexCreate");
    throwSuiteStatusException(suite->mutexCreate(&handle_, lockCount));
}

Mutex::~Mutex() {
    const OfxMultiThreadSuiteV1* suite = threads();
    if (suite && suite->mutexDestroy && handle_) suite->mutexDestroy(handle_);
}

void Mutex::lock() {
    const OfxMultiThreadSuiteV1* suite = threads();
    if (!suite || !suite->mutexLock) throwHostMissingSuiteException("mutexLock");
    throwSuiteStatusException(suite->mutexLock(handle_));
}

void Mutex::unlock() {
    const OfxMultiThreadSuiteV1* suite = threads();
    if (!suite || !suite->mutexUnLock) throwHostMissingSuiteException("mutexUnLock");
    throwSuiteStatusException(suite->mutexUnLock(handle_));
}

bool Mutex::tryLock() {
    const OfxMultiThreadSuiteV1* suite = threads();
    if (!suite || !suite->mutexTryLock) throwHostMissingSuiteException("mutexTryLock");
    // Any status other than kOfxStatOK reads as not acquired.
    return suite->mutexTryLock(handle_) == kOfxStatOK;
}

} // namespace MultiThread

namespace Memory {

void* allocate(std::size_t nBytes, ImageEffect* effect) {
    const OfxMemorySuiteV1* suite = Private::gMemorySuite;
    if (!suite || !suite->memoryAlloc) throwHostMissingSuiteException("memoryAlloc");
    void* data = nullptr;
    // A null effect asks the host for memory tied to no instance.
    const OfxStatus status = suite->memoryAlloc(effect ? effect->getHandle() : nullptr, nBytes, &data);
    // A failed status and a null block under an OK status both end in std::bad_alloc, so callers
    // never receive null.
    if (status != kOfxStatOK || !data) throw std::bad_alloc();
    return data;
}

void free(void* ptr) noexcept {
    const OfxMemorySuiteV1* suite = Private::gMemorySuite;
    if (ptr && suite && suite->memoryFree) suite->memoryFree(ptr);
}

} // namespace Memory

ImageProcessor::ImageProcessor(ImageEffect& effect) : effect_(effect) {}

ImageProcessor::~ImageProcessor() = default;

void ImageProcessor::setDstImg(Image* image) { dstImg_ = image; }

void ImageProcessor::setRenderWindow(OfxRectI window) { renderWindow_ = window; }

void ImageProcessor::setGPURenderArgs(const RenderArguments& args) {
    isEnabledOpenCLRender_ = args.isEnabledOpenCLRender;
    // Each queue or stream pointer is kept only while its flag is set, so switching a variant off
    // also drops its pointer.
    pOpenCLCmdQ_ = args.isEnabledOpenCLRender ? args.pOpenCLCmdQ : nullptr;
    isEnabledCudaRender_ = args.isEnabledCudaRender;
    pCudaStream_ = args.isEnabledCudaRender ? args.pCudaStream : nullptr;
    isEnabledMetalRender_ = args.isEnabledMetalRender;
    pMetalCmdQ_ = args.isEnabledMetalRender ? args.pMetalCmdQ : nullptr;
}

// The base variants only report through Log::error and render nothing; a subclass overrides those
// it supports.
void ImageProcessor::processImagesOpenCL() { Log::error(true, "ImageProcessor: OpenCL rendering not implemented"); }
void ImageProcessor::processImagesCUDA() { Log::error(true, "ImageProcessor: CUDA rendering not implemented"); }
void ImageProcessor::processImagesMetal() { Log::error(true, "ImageProcessor: Metal rendering not implemented"); }
void ImageProcessor::multiThreadProcessImages(OfxRectI) {
    Log::error(true, "ImageProcessor: CPU rendering not implemented");
}

void ImageProcessor::process() {
    preProcess();
    // OpenCL takes precedence over CUDA, and CUDA over Metal, when the host enables more than one.
    if (isEnabledOpenCLRender_) {
        processImagesOpenCL();
    } else if (isEnabledCudaRender_) {
        processImagesCUDA();
    } else if (isEnabledMetalRender_) {
        processImagesMetal();
    } else {
        // An empty or inverted window skips the CPU work but still runs postProcess. Capping
        // threads at the row count gives each band at least one row: 3 rows on 8 CPUs run 3
        // threads.
        const int rows = renderWindow_.y2 - renderWindow_.y1;
        if (rows > 0 && renderWindow_.x2 > renderWindow_.x1)
            multiThread(std::min(MultiThread::getNumCPUs(), static_cast<unsigned int>(rows)));
    }
    postProcess();
}

// Each thread takes one band of whole rows of the render window.
void ImageProcessor::multiThreadFunction(unsigned int threadId, unsigned int nThreads) {
    const int rows = renderWindow_.y2 - renderWindow_.y1;
    if (nThreads == 0 || rows <= 0) return;
    // The 64-bit product keeps rows times threadId from overflowing int. With 10 rows and 3
    // threads, bands start at y1 plus 0, 3 and 6 and end at plus 3, 6 and 10, covering each row
    // once.
    const int y1 = renderWindow_.y1 + static_cast<int>(static_cast<long long>(rows) * threadId / nThreads);
    const int y2 = renderWindow_.y1 + static_cast<int>(static_cast<long long>(rows) * (threadId + 1) / nThreads);
    // A band is empty when threads outnumber rows, as when multiThread is called directly with a
    // large count; it is skipped.
    if (y2 > y1) multiThreadProcessImages(OfxRectI{renderWindow_.x1, y1, renderWindow_.x2, y2});
}

} // namespace OFX
