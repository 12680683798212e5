#include "gpu/work_texture_pool.h"

#include <CL/cl.h>

#include <mutex>
#include <utility>
#include <vector>

namespace quenatix {

namespace {

// Textures past this many free ones are released rather than kept: frames of many sizes must not
// pile up memory.
constexpr std::size_t kept_at_most = 16;

cl_command_queue cl_queue(const void* queue) { return static_cast<cl_command_queue>(const_cast<void*>(queue)); }

// A kept texture holds its queue: a queue released and made anew at the same address (a host's own
// queues come and go) must never be handed a texture of the old one.
struct Kept {
    Kept(const void* q, const TextureDesc& d, std::shared_ptr<TextureHolder> t)
        : queue(q), desc(d), texture(std::move(t)) {
        clRetainCommandQueue(cl_queue(queue));
    }
    Kept(Kept&& other) noexcept : queue(other.queue), desc(std::move(other.desc)), texture(std::move(other.texture)) {
        other.queue = nullptr;
    }
    Kept& operator=(Kept&& other) noexcept {
        std::swap(queue, other.queue);
        std::swap(desc, other.desc);
        std::swap(texture, other.texture);
        return *this;
    }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    ~Kept() {
        texture.reset();
        if (queue) clReleaseCommandQueue(cl_queue(queue));
    }

    const void* queue;
    TextureDesc desc;
    std::shared_ptr<TextureHolder> texture;
};

struct Pool {
    std::mutex mutex;
    std::vector<Kept> free;  // oldest first
};

// Shared with the deleters of handed-out textures, which may outlive the static pool at exit.
const std::shared_ptr<Pool>& pool() {
    static const std::shared_ptr<Pool> instance = std::make_shared<Pool>();
    return instance;
}

bool same(const TextureDesc& a, const TextureDesc& b) { return a == b && a.label == b.label; }

bool in_order(const void* queue) {
    cl_command_queue_properties properties = 0;
    const cl_int status = clGetCommandQueueInfo(static_cast<cl_command_queue>(const_cast<void*>(queue)),
                                                CL_QUEUE_PROPERTIES, sizeof(properties), &properties, nullptr);
    return status == CL_SUCCESS && !(properties & CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
}

void give_back(const std::weak_ptr<Pool>& weak, const void* queue, const TextureDesc& desc,
               std::shared_ptr<TextureHolder> texture) {
    const std::shared_ptr<Pool> p = weak.lock();
    if (!p) return;
    std::vector<Kept> dropped;  // released outside the lock
    std::lock_guard<std::mutex> lock(p->mutex);
    p->free.emplace_back(queue, desc, std::move(texture));
    if (p->free.size() > kept_at_most) {
        dropped.push_back(std::move(p->free.front()));
        p->free.erase(p->free.begin());
    }
}

} // namespace

std::shared_ptr<TextureHolder> take_work_texture(const void* command_queue, const TextureDesc& desc) {
    if (!in_order(command_queue)) return TextureHolder::Make(command_queue, desc);
    const std::shared_ptr<Pool>& p = pool();
    std::shared_ptr<TextureHolder> texture;
    std::vector<Kept> taken;  // lets go of its queue outside the lock
    {
        std::lock_guard<std::mutex> lock(p->mutex);
        for (auto it = p->free.end(); it != p->free.begin();) {
            --it;
            if (it->queue == command_queue && same(it->desc, desc)) {
                texture = std::move(it->texture);
                taken.push_back(std::move(*it));
                p->free.erase(it);
                break;
            }
        }
    }
    if (!texture) texture = TextureHolder::Make(command_queue, desc);
    // The handle shares nothing with the kept texture's own count: when it goes, the texture goes back.
    const std::weak_ptr<Pool> weak = p;
    TextureHolder* raw = texture.get();
    return std::shared_ptr<TextureHolder>(raw, [weak, command_queue, desc, texture](TextureHolder*) mutable {
        give_back(weak, command_queue, desc, std::move(texture));
    });
}

void purge_work_textures() {
    std::vector<Kept> dropped;
    {
        const std::shared_ptr<Pool>& p = pool();
        std::lock_guard<std::mutex> lock(p->mutex);
        dropped.swap(p->free);
    }
}

std::size_t free_work_textures() {
    const std::shared_ptr<Pool>& p = pool();
    std::lock_guard<std::mutex> lock(p->mutex);
    return p->free.size();
}

} // namespace quenatix
