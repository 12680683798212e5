#pragma once
// Host threads, mutexes and memory, and the image-processor base that splits a render over them.
#include <cstddef>

#include "ofx/support/ofxs_image_effect.h"

namespace OFX {

namespace MultiThread {

// Runs multiThreadFunction on host threads; serially on the calling thread without a thread suite.
class Processor {
public:
    virtual ~Processor() = default;
    virtual void multiThreadFunction(unsigned int threadId, unsigned int nThreads) = 0;
    // 0 asks for as many threads as the host has CPUs.
    void multiThread(unsigned int nThreads = 0);
};

unsigned int getNumCPUs();
unsigned int getThreadIndex();
bool isSpawnedThread();

// A host mutex (recursive, as the host's are).
class Mutex {
public:
    explicit Mutex(int lockCount = 0);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();
    bool tryLock();

private:
    OfxMutexHandle handle_ = nullptr;
};

class AutoMutex {
public:
    explicit AutoMutex(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~AutoMutex() { mutex_.unlock(); }
    AutoMutex(const AutoMutex&) = delete;
    AutoMutex& operator=(const AutoMutex&) = delete;

private:
    Mutex& mutex_;
};

} // namespace MultiThread

namespace Memory {
// Host memory tied to an effect (or to none); throws std::bad_alloc when the host has none to give.
void* allocate(std::size_t nBytes, ImageEffect* effect = nullptr);
void free(void* ptr) noexcept;
} // namespace Memory

// The base of a render: keeps the destination image, the render window and the GPU arguments of the
// render. process() runs preProcess, then the OpenCL variant when the host enabled OpenCL (else the
// CUDA or Metal variant, else the CPU variant split over host threads by rows), then postProcess.
class ImageProcessor : public MultiThread::Processor {
public:
    explicit ImageProcessor(ImageEffect& effect);
    ~ImageProcessor() override;

    virtual void setDstImg(Image* image);
    virtual void setRenderWindow(OfxRectI window);
    void setGPURenderArgs(const RenderArguments& args);

    virtual void preProcess() {}
    virtual void processImagesOpenCL();
    virtual void processImagesCUDA();
    virtual void processImagesMetal();
    virtual void multiThreadProcessImages(OfxRectI window);
    virtual void postProcess() {}
    virtual void process();

protected:
    ImageEffect& effect_;
    Image* dstImg_ = nullptr;
    OfxRectI renderWindow_{0, 0, 0, 0};
    bool isEnabledOpenCLRender_ = false;
    void* pOpenCLCmdQ_ = nullptr;
    bool isEnabledCudaRender_ = false;
    void* pCudaStream_ = nullptr;
    bool isEnabledMetalRender_ = false;
    void* pMetalCmdQ_ = nullptr;

private:
    void multiThreadFunction(unsigned int threadId, unsigned int nThreads) override;
};

} // namespace OFX
