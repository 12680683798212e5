#pragma once
// Printing the negative onto print stock: print exposure, tonal contrast and colour density (and the
// print-film emulation curves) computed once into a 65x65x65 LUT on the device, then every pixel
// mapped through it with an opacity that fades the print in from neutral settings.
#include <memory>
#include <string>

#include "gpu/clut.h"
#include "processor/kernels/state_kernel.h"

namespace quenatix {

namespace film_print {
// Nodes per axis of the print LUT.
constexpr std::uint64_t lut_size = 65;
// 1 with the emulation curves; otherwise min(ln(500 s + 1), 1) with
// s = |exposure / 3| + |tonal contrast| + |colour density| (mapped), so neutral settings give 0.
float opacity(const states::Print& print);
} // namespace film_print

namespace impl {

// Builds the print LUT: one work item per node of the output cube, reading the identity cube.
class FilmPrintKernelProfile : public StateKernel {
public:
    FilmPrintKernelProfile(const void* command_queue, const State& state, bool wait_until_completed = false,
                           const std::string& library_path = std::string());
    ~FilmPrintKernelProfile() override;

    // Both run the LUT kernel from the identity cube into the print LUT; given textures are ignored.
    void process() override;
    void process_textures(const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination) override;

    // effective_exposure (2), print_film_emulation (3), effective_contrast (4), print_density (5),
    // color_density (6), model (7).
    void setup(CommandEncoder& encoder) override;

    const std::shared_ptr<CLut3DIdentity>& get_input_lut() const { return input_; }
    const std::shared_ptr<CLut3DIdentity>& get_output_lut() const { return output_; }

private:
    std::shared_ptr<CLut3DIdentity> input_;
    std::shared_ptr<CLut3DIdentity> output_;
};

} // namespace impl

class FilmPrintKernel : public StateKernel {
public:
    FilmPrintKernel(const void* command_queue, const State& state,
                    const std::shared_ptr<TextureHolder>& source = nullptr,
                    const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
                    const std::string& library_path = std::string());
    ~FilmPrintKernel() override;

    // Copies the state here and into the LUT kernel and rebuilds the LUT at once.
    void update(const State& state);

    // A newly made kernel builds its LUT first.
    void process() override;
    void process_textures(const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination) override;

    // DLut (2), opacity (3).
    void setup(CommandEncoder& encoder) override;

    bool needs_rebuild() const { return rebuild_; }
    const std::shared_ptr<impl::FilmPrintKernelProfile>& get_profile() const { return profile_; }

private:
    void build_lut_once();

    bool rebuild_ = true;
    std::shared_ptr<impl::FilmPrintKernelProfile> profile_;
};

} // namespace quenatix
