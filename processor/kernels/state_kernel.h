#pragma once
// The state kernels: effect kernels whose options are a full copy of the effect state. The frame
// chain hands every frame's state over with set_options; setup reads the copy when it binds the
// kernel's arguments.
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "state/state.h"

namespace quenatix {

// The state copy and its one operation, shared by every member of the family whatever kernel base
// it has.
class StateOptions {
public:
    explicit StateOptions(const State& state) : options_(state) {}
    virtual ~StateOptions() = default;

    // Replaces the held copy; nothing else changes.
    virtual void set_options(const State& state) { options_ = state; }
    const State& get_options() const { return options_; }

protected:
    State options_;
};

// A kernel of the built-in source bound to one named kernel, with the state as its options.
class StateKernel : public Kernel, public StateOptions {
public:
    StateKernel(const void* command_queue, const std::string& kernel_name, const State& state,
                const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                bool wait_until_completed = false, const std::string& library_path = std::string());
    ~StateKernel() override;
};

} // namespace quenatix
