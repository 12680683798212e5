#pragma once
// GPU commands made from a profile record: the deciphered LUT images of a camera or film profile
// uploaded and converted into 3D LUT textures on one command queue.
#include <array>
#include <cstdint>
#include <memory>

#include "gpu/base/error.h"
#include "gpu/clut.h"
#include "gpu/command.h"
#include "gpu/stream_space.h"
#include "profiles/clut_xmp_file.h"
#include "profiles/mlut_xmp_file.h"

namespace quenatix {

// Commands and LUT conversions of the profiles are not waited for: the kernels that read the LUTs are
// enqueued after them on the same queue.
constexpr bool profile_wait_until_completed = false;

// The square CLUT converted into a table of `lut_type` and `lut_size` (0: the input's own), keeping
// the colour space and direction it was made for. GPU failures throw.
std::unique_ptr<CLutTransform> make_clut_transform(const void* command_queue,
                                                   const std::shared_ptr<CLutSquareInput>& square_input,
                                                   CLut::Type lut_type, std::uint64_t lut_size,
                                                   const StreamSpace& space, std::int32_t direction);

// A camera profile: one LUT.
class CameraProfile : public Command {
public:
    // `direction` as the kernel side's transform direction (0 forward, 1 inverse, 2 none).
    CameraProfile(const void* command_queue, const StreamSpace& space, std::int32_t direction,
                  bool wait_until_completed);
    ~CameraProfile() override;

    // Decodes and converts the record's LUT image; the image's decoding error unchanged.
    Error load(const CLutXmpFile& record);
    // Empty until a load succeeds.
    std::shared_ptr<CLutTransform> get_transform() const { return transform_; }
    const StreamSpace& get_space() const { return space_; }
    std::int32_t get_direction() const { return direction_; }

private:
    StreamSpace space_;
    std::int32_t direction_;
    std::shared_ptr<CLutTransform> transform_;
};

// A film profile: up to four LUTs in the record's block order.
class FilmProfile : public Command {
public:
    static constexpr std::size_t slot_count = 4;

    FilmProfile(const void* command_queue, CLut::Type lut_type, const StreamSpace& space, std::int32_t direction,
                bool wait_until_completed);
    ~FilmProfile() override;

    // Blocks beyond the fourth are ignored; a block that cannot be decoded stops the load with its
    // error (the slots filled before stay filled). A record without blocks loads with every slot empty.
    Error load(const MLutXmpFile& record);
    // Slot 0 to 3; throws std::out_of_range for any other index.
    std::shared_ptr<CLutTransform> get_transform(std::size_t index) const;
    CLut::Type get_lut_type() const { return lut_type_; }
    const StreamSpace& get_space() const { return space_; }
    std::int32_t get_direction() const { return direction_; }

private:
    StreamSpace space_;
    std::int32_t direction_;
    std::array<std::shared_ptr<CLutTransform>, slot_count> transforms_;
    CLut::Type lut_type_;
};

} // namespace quenatix
