#pragma once
// The picture through the 3D LUT of the chosen camera profile. Without a profile (none chosen, the
// file missing or unreadable) the picture is copied through and the frame goes on.
#include <memory>
#include <string>

#include "processor/kernels/profile_lookup.h"
#include "processor/kernels/state_kernel.h"

namespace quenatix {

class CameraProfileKernel : public StateKernel {
public:
    CameraProfileKernel(const void* command_queue, const State& state,
                        const std::shared_ptr<TextureHolder>& source = nullptr,
                        const std::shared_ptr<TextureHolder>& destination = nullptr,
                        bool wait_until_completed = false, const std::string& library_path = std::string());

    // Copies the state and asks the camera profile cache for the state's profile in its input space.
    void update(const State& state);
    // The profile found by the last update; empty when there is none.
    const std::shared_ptr<const CameraProfileLuts>& get_profile() const { return profile_; }

    // camera_lut (2), when there is a profile.
    void setup(CommandEncoder& encoder) override;
    // The LUT pass with a profile, a copy without.
    void process() override;

private:
    bool has_lut() const;

    std::shared_ptr<const CameraProfileLuts> profile_;
};

} // namespace quenatix
