/*
 * Forwards every OverscanMask accessor to one heap record made in the constructor, which holds
 * both the mask and its listener list.
 */
#include "overscan/overscan_mask.h"

namespace quenatix {

OverscanMask::OverscanMask() : impl_(std::make_shared<impl::OverscanMaskImpl>()) {}

void OverscanMask::set_mask(const std::shared_ptr<TextureHolder>& mask) { impl_->mask = mask; }

const std::shared_ptr<TextureHolder>& OverscanMask::get_mask() const { return impl_->mask; }

void OverscanMask::add_mask_listener(const Listener& listener) { impl_->listeners.push_back(listener); }

// The reference is mutable, so the caller can run the listeners or edit the list in place.
std::vector<OverscanMask::Listener>& OverscanMask::get_mask_listeners() { return impl_->listeners; }

OverscanMask::~OverscanMask() = default;

} // namespace quenatix
