#pragma once
// Highlights compressed towards a white point (the film compression tool). Its options are the film
// compression record alone.
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "state/state.h"

namespace quenatix {

class FilmCompression : public Kernel {
public:
    FilmCompression(const void* command_queue, const State& state,
                    const std::shared_ptr<TextureHolder>& source = nullptr,
                    const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
                    const std::string& library_path = std::string());

    // Copies the state's film compression record.
    void set_options(const State& state);
    const states::FilmCompression& get_options() const { return options_; }

    // highlights_tone (2), highlights_threshold (3), white_point (4, the cut's value / 100),
    // preserve_saturation (5).
    void setup(CommandEncoder& encoder) override;

private:
    states::FilmCompression options_;
};

} // namespace quenatix
