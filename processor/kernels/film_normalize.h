#pragma once
// Re-encodes the picture between the Rec.709 camera curve and the sRGB curve round the film profile
// kernels: direction false reads Rec.709 and writes sRGB, true the reverse.
#include <memory>
#include <string>

#include "gpu/kernel.h"

namespace quenatix {

class FilmNormalizeKernel : public Kernel {
public:
    FilmNormalizeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source = nullptr,
                        const std::shared_ptr<TextureHolder>& destination = nullptr, bool direction = false,
                        bool wait_until_completed = false, const std::string& library_path = std::string());

    bool get_direction() const { return direction_; }

    // direction (2).
    void setup(CommandEncoder& encoder) override;

private:
    bool direction_;
};

} // namespace quenatix
