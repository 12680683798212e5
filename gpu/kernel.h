#pragma once
// The base of every image kernel: a function with a source and a destination texture, a shared
// viewport record handed on between kernels, and an argument setup step.
#include <memory>
#include <string>

#include "gpu/function.h"
#include "gpu/texture.h"

namespace quenatix {

// The viewport record that stages hand on to their kernels: origin and extent in normalised picture
// coordinates, then two sizes whose units the kernels that read them define. The kernel classes only
// store it and hand it on.
struct Viewport {
    struct Pair {
        float x = 0;
        float y = 0;
    };
    Pair origin{0, 0};
    Pair extent{1, 1};
    Pair size{0, 0};
    Pair second_size{0, 0};
};

namespace impl {
struct Kernel {
    std::shared_ptr<TextureHolder> source;
    std::shared_ptr<TextureHolder> destination;
    std::shared_ptr<Viewport> viewport;
};
} // namespace impl

class Kernel : public Function {
public:
    // The default binder puts the source at 0 and the destination at 1; setup() and encoder_hook bind
    // the kernel's further arguments from here on.
    static constexpr int first_setup_argument = 2;

    Kernel(const void* command_queue, const std::string& kernel_name,
           const std::shared_ptr<TextureHolder>& source = nullptr,
           const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
           const std::string& library_path = std::string());
    ~Kernel() override;

    // set_source, set_destination, then process, each through the virtual table.
    virtual void process_textures(const std::shared_ptr<TextureHolder>& source,
                                  const std::shared_ptr<TextureHolder>& destination);
    // Runs with the default binder: the source at 0 (when set), the destination next (when set), then
    // setup; one work item per destination texel (else source texel, else get_encoder_size).
    virtual void process();
    // Binds the further arguments; by default calls encoder_hook when one is set.
    virtual void setup(CommandEncoder& encoder);
    virtual const std::shared_ptr<TextureHolder>& get_source() const;
    virtual const std::shared_ptr<TextureHolder>& get_destination() const;
    virtual void set_source(const std::shared_ptr<TextureHolder>& source);
    virtual void set_destination(const std::shared_ptr<TextureHolder>& destination);
    virtual const std::shared_ptr<Viewport>& get_mask() const;
    // The work extent of a kernel without textures; throws unless overridden.
    virtual CommandEncoder::Size get_encoder_size();

    void set_mask(const std::shared_ptr<Viewport>& viewport);
    // Other names of the same record, as the film stages call it.
    const std::shared_ptr<Viewport>& get_viewport() const { return get_mask(); }
    void set_viewport(const std::shared_ptr<Viewport>& viewport) { set_mask(viewport); }

    // Extra arguments for kernels made inside other kernels; its result is ignored.
    ArgumentBinder encoder_hook;

protected:
    // Binds source, destination and setup(); the extent is the destination's (else the source's).
    CommandEncoder::Size bind_default(CommandEncoder& encoder);

private:
    std::shared_ptr<impl::Kernel> kernel_;
};

// A copy: texel for texel at equal sizes, a bilinear resize otherwise.
class PassKernel : public Kernel {
public:
    PassKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source = nullptr,
               const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
               const std::string& library_path = std::string());

    // The same texture as source and destination is left alone.
    void process() override;
};

} // namespace quenatix
