/*
 * Runs a chain of kernels and sub-filters from a source texture to a destination texture on one
 * command queue. Each enabled item reads the output of the item before it. Outputs alternate
 * between a ping and a pong work texture taken from the work texture pool. At the end, either the
 * last item writes the destination directly or a PassKernel copies the final output into it. Work
 * textures are dropped after each run unless keep_work_textures is set.
 */
#include "gpu/filter.h"

#include "gpu/work_texture_pool.h"

#include <stdexcept>
#include <typeinfo>

namespace quenatix {

Filter::Filter(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
               const std::string& library_path)
    : impl_(std::make_shared<impl::FilterImlp>()) {
    impl_->command_queue = command_queue;
    impl_->source = source;
    impl_->destination = destination;
    impl_->wait_until_completed = wait_until_completed;
    impl_->library_path = library_path;
}

Filter::~Filter() = default;

Filter& Filter::process() { return process(false); }

Filter& Filter::process_textures(const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool emplace) {
    set_source(source);
    set_destination(destination);
    return process(emplace);
}

// The desc is updated in place, so the caller also sees the label and the host_no_access flag
// given to the pooled texture.
std::shared_ptr<TextureHolder> Filter::make_work_texture(TextureDesc& desc, const char* which) const {
    desc.label = "Filter[" + get_name() + "] " + which + " texture";
    desc.mem_flags = MemFlags::host_no_access;
    return take_work_texture(impl_->command_queue, desc);
}

Filter& Filter::process(bool emplace) {
    impl::FilterImlp& f = *impl_;
    // A filter without a source does nothing and raises no error, while a source without a
    // destination throws.
    if (!f.source) return *this;
    if (!f.destination) throw std::runtime_error("Filter[" + get_name() + "] has a source but no destination");

    // An empty chain reduces to a copy, which is skipped when source and destination are the same
    // object.
    if (f.items.empty()) {
        if (f.source != f.destination)
            PassKernel(f.command_queue, f.source, f.destination, f.wait_until_completed, f.library_path).process();
        return *this;
    }

    TextureDesc work = f.destination->get_desc();
    std::shared_ptr<TextureHolder> input = f.source;
    // In place, both slots name the destination, so the first item writes it and each later item
    // reads and writes it.
    if (emplace) {
        f.work_textures = {f.destination, f.destination};
    } else {
        // Work textures take the description of whichever of source and destination has the
        // smaller length.
        if (f.source->get_length() < f.destination->get_length()) work = f.source->get_desc();
        // A ping kept from an earlier run is reused when its description still matches; otherwise
        // a new one is taken from the pool.
        if (f.work_textures[0] && f.work_textures[0]->get_desc() == work) {
            work.label = "Filter[" + get_name() + "] ping texture";
            work.mem_flags = MemFlags::host_no_access;
        } else {
            f.work_textures[0] = make_work_texture(work, "ping");
        }
    }

    const bool same_desc = f.source->get_desc() == f.destination->get_desc();
    bool closing_copy = true;
    std::size_t runs = 0;
    for (const auto& item : f.items) {
        if (!item->enabled) continue;
        std::shared_ptr<TextureHolder> output = f.work_textures[runs % 2];
        // Writing the destination directly saves the closing copy, but it needs equal source and
        // destination descriptions. With three enabled items: at runs 0 the item writes ping, at
        // runs 1 it makes pong and writes it, and at runs 2, which equals the item count minus
        // one, it writes the destination.
        if (runs + 1 == f.items.size() && same_desc) {
            output = f.destination;
            closing_copy = false;
        } else if (!output || output->get_desc() != work) {
            TextureDesc pong = work;
            f.work_textures[1] = make_work_texture(pong, "pong");
            output = f.work_textures[1];
        }
        if (item->kernel)
            item->kernel->process_textures(input, output);
        else if (item->filter)
            item->filter->process_textures(input, output, item->emplace);
        input = output;
        ++runs;
    }

    // Unless something ran in place, the final output is copied into the destination. When every
    // item was disabled, that output is still the source.
    if (!(emplace && runs > 0) && f.destination && closing_copy)
        PassKernel(f.command_queue, input, f.destination, f.wait_until_completed, f.library_path).process();

    if (!keep_work_textures) f.work_textures = {nullptr, nullptr};
    return *this;
}

const std::shared_ptr<TextureHolder>& Filter::get_source() const { return impl_->source; }

const std::shared_ptr<TextureHolder>& Filter::get_destination() const { return impl_->destination; }

void Filter::set_source(const std::shared_ptr<TextureHolder>& source) { impl_->source = source; }

void Filter::set_destination(const std::shared_ptr<TextureHolder>& destination) { impl_->destination = destination; }

Filter& Filter::add(const std::shared_ptr<Kernel>& kernel, bool enabled, bool emplace) {
    impl_->items.push_back(std::make_shared<impl::Item>(impl::Item{kernel, nullptr, enabled, emplace}));
    return *this;
}

Filter& Filter::add(const std::shared_ptr<Filter>& filter, bool enabled, bool emplace) {
    impl_->items.push_back(std::make_shared<impl::Item>(impl::Item{nullptr, filter, enabled, emplace}));
    return *this;
}

bool Filter::set_enabled(const std::shared_ptr<Kernel>& kernel, bool enabled) {
    for (auto& item : impl_->items) {
        if (item->kernel && item->kernel == kernel) {
            item->enabled = enabled;
            return true;
        }
    }
    return false;
}

bool Filter::set_enabled(int index, bool enabled) {
    if (index < 0 || static_cast<std::size_t>(index) >= impl_->items.size()) return false;
    impl_->items[index]->enabled = enabled;
    return true;
}

std::string Filter::get_name() const { return name.empty() ? std::string(typeid(Filter).name()) : name; }

const void* Filter::get_command_queue() const { return impl_->command_queue; }

} // namespace quenatix
