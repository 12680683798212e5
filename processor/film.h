#pragma once
// The GPU chain of one frame: the base stage (film look) into a ping texture, then the post stage
// (output blend, gate weave, monitoring overlays) into the destination. Built for every frame from
// the state; which kernels exist is fixed by the state given to the constructor.
#include <memory>
#include <string>

#include "gpu/filter.h"
#include "gpu/kernel.h"
#include "processor/base_stage.h"
#include "processor/post_stage.h"
#include "state/state.h"

namespace quenatix::processor {

class Film : public Filter {
public:
    // Throws UnavailableToolError (naming every such tool of both stages) when the state makes present
    // a tool this build has no kernel for; kernel creation failures propagate.
    Film(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source = nullptr,
         const std::shared_ptr<TextureHolder>& destination = nullptr,
         const std::shared_ptr<Viewport>& viewport = nullptr, bool wait_until_completed = false,
         const std::string& library_path = std::string());
    ~Film() override;

    // Kernel options and item flags only.
    void update(const State& state);

    // Also hands the texture to the post stage as the frame the output blend mixes with.
    void set_source(const std::shared_ptr<TextureHolder>& source) override;

    const std::shared_ptr<Base>& get_base() const { return base_; }
    const std::shared_ptr<Post>& get_post() const { return post_; }

private:
    std::shared_ptr<Base> base_;
    std::shared_ptr<Post> post_;
};

} // namespace quenatix::processor
