#pragma once
// A film stock's three LUTs (under-, normally and over-exposed) blended by the record's exposure
// index: the negative film (`film`) and the print stock (`print_options.print_media`, always without
// the compression curve). Without a profile holding the three LUTs the picture is copied through.
#include <cstdint>
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "processor/kernels/profile_lookup.h"
#include "state/state.h"

namespace quenatix {

class FilmBaseProfileKernel : public Kernel {
public:
    FilmBaseProfileKernel(const void* command_queue, const states::FilmProfile& record, const StreamSpace& space,
                          std::int32_t direction, const std::shared_ptr<TextureHolder>& source = nullptr,
                          const std::shared_ptr<TextureHolder>& destination = nullptr,
                          bool wait_until_completed = false, const std::string& library_path = std::string());

    // Keeps the record, the colour space and the direction, and asks the film profile cache for the
    // record's profile.
    void reset(const states::FilmProfile& record, const StreamSpace& space, std::int32_t direction);

    const states::FilmProfile& get_record() const { return record_; }
    const StreamSpace& get_space() const { return space_; }
    std::int32_t get_direction() const { return direction_; }
    const std::shared_ptr<const FilmProfileLuts>& get_profile() const { return profile_; }

    // under, normal, over (2-4) when there is a profile; opacity (5), iso_index (6), mixing_opacity (7),
    // compression_enabled (8), compression_impact (9), compensate_paper (10).
    void setup(CommandEncoder& encoder) override;
    // The LUT pass with the three LUTs, a copy without.
    void process() override;

    // exp(-0.5 (2 iso)^2): 1 at index 0, exp(-2) at +-1.
    static float mixing_opacity(float iso_index);

private:
    bool has_luts() const;

    states::FilmProfile record_;
    StreamSpace space_;
    std::int32_t direction_ = 2;
    std::shared_ptr<const FilmProfileLuts> profile_;
};

// The negative film: the state's `film` record in its input space.
class FilmProfileKernel : public FilmBaseProfileKernel {
public:
    FilmProfileKernel(const void* command_queue, const State& state,
                      const std::shared_ptr<TextureHolder>& source = nullptr,
                      const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
                      const std::string& library_path = std::string());
    void update(const State& state);
};

// The print stock: the state's print medium, its compression always off.
class FilmPrintProfileKernel : public FilmBaseProfileKernel {
public:
    FilmPrintProfileKernel(const void* command_queue, const State& state,
                           const std::shared_ptr<TextureHolder>& source = nullptr,
                           const std::shared_ptr<TextureHolder>& destination = nullptr,
                           bool wait_until_completed = false, const std::string& library_path = std::string());
    void update(const State& state);

    static states::FilmProfile print_stock(const State& state);
};

} // namespace quenatix
