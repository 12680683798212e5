#include "profiles/xmp_packet.h"

#include <mutex>

namespace quenatix {

namespace {

class XmpToolkit {
public:
    XmpToolkit() { Exiv2::XmpParser::initialize(&XmpToolkit::lock_unlock, &mutex_); }
    // Runs with the static destructors, when the library is unloaded.
    ~XmpToolkit() { Exiv2::XmpParser::terminate(); }

    int decode(const std::string& packet, Exiv2::XmpData& data) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return Exiv2::XmpParser::decode(data, packet);
    }

private:
    // The toolkit takes the same lock for namespace registration, which a decode may do.
    static void lock_unlock(void* data, bool lock) {
        auto* mutex = static_cast<std::recursive_mutex*>(data);
        if (lock)
            mutex->lock();
        else
            mutex->unlock();
    }

    std::recursive_mutex mutex_;
};

XmpToolkit& toolkit() {
    static XmpToolkit instance;
    return instance;
}

} // namespace

int decode_xmp_packet(const std::string& packet, Exiv2::XmpData& data) { return toolkit().decode(packet, data); }

} // namespace quenatix
