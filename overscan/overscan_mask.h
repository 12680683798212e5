#pragma once
// The overscan mask mixin: the second base of the kernels that take part in the overscan road. It
// holds the mask texture that the overscan kernel publishes and the callbacks that hand it on.
#include <functional>
#include <memory>
#include <vector>

#include "gpu/texture.h"

namespace quenatix {

namespace impl {
struct OverscanMaskImpl {
    std::shared_ptr<TextureHolder> mask;
    std::vector<std::function<void()>> listeners;
};
} // namespace impl

class OverscanMask {
public:
    using Listener = std::function<void()>;

    OverscanMask();

    // An empty pointer clears the mask.
    virtual void set_mask(const std::shared_ptr<TextureHolder>& mask);
    // Empty until a mask has been set.
    virtual const std::shared_ptr<TextureHolder>& get_mask() const;
    // Appended at the end; a listener cannot be removed.
    virtual void add_mask_listener(const Listener& listener);
    // In the order they were added.
    virtual std::vector<Listener>& get_mask_listeners();
    virtual ~OverscanMask();

    OverscanMask(const OverscanMask&) = delete;
    OverscanMask& operator=(const OverscanMask&) = delete;

private:
    std::shared_ptr<impl::OverscanMaskImpl> impl_;
};

} // namespace quenatix
