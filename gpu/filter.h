#pragma once
// A chain of kernels and sub-filters run on one command queue from a source to a destination texture,
// handing the picture on through a ping and a pong work texture that exist only during a run.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gpu/kernel.h"
#include "gpu/texture.h"

namespace quenatix {

class Filter;

namespace impl {
struct Item {
    std::shared_ptr<quenatix::Kernel> kernel;  // a kernel item, or
    std::shared_ptr<quenatix::Filter> filter;  // a sub-filter item
    bool enabled = true;
    bool emplace = false;  // the emplace argument a sub-filter runs with
};

struct FilterImlp {
    const void* command_queue = nullptr;
    std::shared_ptr<TextureHolder> source;
    std::shared_ptr<TextureHolder> destination;
    bool wait_until_completed = false;
    std::string library_path;
    std::vector<std::shared_ptr<Item>> items;
    std::array<std::shared_ptr<TextureHolder>, 2> work_textures;  // ping, pong; empty outside a run
};
} // namespace impl

class Filter : public std::enable_shared_from_this<Filter> {
public:
    Filter(const void* command_queue, const std::shared_ptr<TextureHolder>& source = nullptr,
           const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
           const std::string& library_path = std::string());
    virtual ~Filter();

    virtual Filter& process();
    // set_source, set_destination, then process(emplace), each through the virtual table.
    virtual Filter& process_textures(const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool emplace);
    // Runs the chain once. With emplace the first enabled item reads the source and writes the
    // destination and the later ones work in place; otherwise items alternate between the work
    // textures and the last one writes the destination when it can, else a closing copy does.
    // Throws std::runtime_error for a chain with a source but no destination.
    virtual Filter& process(bool emplace);
    virtual const std::shared_ptr<TextureHolder>& get_source() const;
    virtual const std::shared_ptr<TextureHolder>& get_destination() const;
    virtual void set_source(const std::shared_ptr<TextureHolder>& source);
    virtual void set_destination(const std::shared_ptr<TextureHolder>& destination);

    Filter& add(const std::shared_ptr<Kernel>& kernel, bool enabled = true, bool emplace = false);
    Filter& add(const std::shared_ptr<Filter>& filter, bool enabled = true, bool emplace = false);
    // The first kernel item holding this very kernel; false when there is none.
    bool set_enabled(const std::shared_ptr<Kernel>& kernel, bool enabled);
    // Items counted in the order of adding, kernels and sub-filters alike.
    bool set_enabled(int index, bool enabled);

    // The name, or the type name of Filter itself when it is empty.
    std::string get_name() const;
    const void* get_command_queue() const;

    // Tests and diagnostics: the two work-texture slots (empty outside a run).
    const std::array<std::shared_ptr<TextureHolder>, 2>& get_work_textures() const { return impl_->work_textures; }
    // Tests and diagnostics: the items in the order of adding.
    const std::vector<std::shared_ptr<impl::Item>>& get_items() const { return impl_->items; }

protected:
    std::string name;
    bool keep_work_textures = false;

private:
    std::shared_ptr<TextureHolder> make_work_texture(TextureDesc& desc, const char* which) const;

    std::shared_ptr<impl::FilterImlp> impl_;
};

} // namespace quenatix
