/*
 * Builds the GPU side of camera and film profiles. convert_block loads one deciphered LUT image
 * into a CLutSquareInput on the command's queue and wraps it in a CLutTransform through
 * make_clut_transform. CameraProfile::load calls it once with a 3D type, and FilmProfile::load
 * calls it once for each image, up to four slots, with the type given at construction. Transforms
 * are kept as shared pointers, so the caches and the kernels can hold them at the same time.
 */
#include "profiles/profile_commands.h"

#include <stdexcept>
#include <string>

namespace quenatix {

std::unique_ptr<CLutTransform> make_clut_transform(const void* command_queue,
                                                   const std::shared_ptr<CLutSquareInput>& square_input,
                                                   CLut::Type lut_type, std::uint64_t lut_size,
                                                   const StreamSpace& space, std::int32_t direction) {
    return std::make_unique<CLutTransform>(command_queue, square_input, lut_type, lut_size, space, direction,
                                           profile_wait_until_completed, std::string());
}

namespace {
// One decoded, converted LUT; the square input is dropped once the conversion is enqueued.
Result<std::shared_ptr<CLutTransform>> convert_block(const Command& command, const std::vector<std::uint8_t>& image,
                                                     CLut::Type lut_type, const StreamSpace& space,
                                                     std::int32_t direction) {
    // Built on the command's own queue, so the transform shares the profile's queue.
    auto input = std::make_shared<CLutSquareInput>(command.get_command_queue());
    // A decoding error is returned unchanged and no transform is made.
    if (Error error = input->load(image)) return make_unexpected(error);
    // A lut_size of 0 keeps the input's own size; the unique_ptr becomes shared for the slot
    // arrays.
    return std::shared_ptr<CLutTransform>(
        make_clut_transform(command.get_command_queue(), input, lut_type, 0, space, direction));
}
} // namespace

CameraProfile::CameraProfile(const void* command_queue, const StreamSpace& space, std::int32_t direction,
                             bool wait_until_completed)
    : Command(command_queue, wait_until_completed), space_(space), direction_(direction) {}

CameraProfile::~CameraProfile() = default;

Error CameraProfile::load(const CLutXmpFile& record) {
    Result<std::shared_ptr<CLutTransform>> transform =
        convert_block(*this, record.clut, CLut::lut_3d, space_, direction_);
    // On failure transform_ keeps its earlier value, which is empty for a fresh profile.
    if (!transform) return transform.error();
    transform_ = std::move(transform.value());
    return {};
}

FilmProfile::FilmProfile(const void* command_queue, CLut::Type lut_type, const StreamSpace& space,
                         std::int32_t direction, bool wait_until_completed)
    : Command(command_queue, wait_until_completed), space_(space), direction_(direction), lut_type_(lut_type) {}

FilmProfile::~FilmProfile() = default;

Error FilmProfile::load(const MLutXmpFile& record) {
    // Five images fill slots 0 to 3 and the fifth is ignored; with none, every slot stays empty.
    for (std::size_t i = 0; i < record.clut_list.size() && i < slot_count; ++i) {
        Result<std::shared_ptr<CLutTransform>> transform =
            convert_block(*this, record.clut_list[i], lut_type_, space_, direction_);
        if (!transform) return transform.error();
        // Slot i takes image i, in record order.
        transforms_[i] = std::move(transform.value());
    }
    return {};
}

std::shared_ptr<CLutTransform> FilmProfile::get_transform(std::size_t index) const {
    // Checked here because std::array's operator[] does no bounds check.
    if (index >= slot_count)
        throw std::out_of_range("film profile LUT slot " + std::to_string(index) + " does not exist");
    return transforms_[index];
}

} // namespace quenatix
