// The embedded image packs turned into the image lists, each list with its own copy of its files.
#include <cstddef>
#include <cstdint>

#include "gpu/base/log.h"
#include "overscan/damage_images.h"
#include "overscan/gate_formats.h"
#include "overscan/gate_images.h"
#include "overscan/image_pack.h"

extern "C" {
extern const unsigned char quenatix_gate_images_begin[];
extern const unsigned char quenatix_gate_images_end[];
extern const unsigned char quenatix_damage_images_begin[];
extern const unsigned char quenatix_damage_images_end[];
}

namespace quenatix {
namespace {

std::vector<EncodedImageList> unpack(const unsigned char* begin, const unsigned char* end, std::size_t lists,
                                     const char* what) {
    std::vector<EncodedImageList> result(lists);
    try {
        const auto parsed = image_pack::parse(begin, static_cast<std::size_t>(end - begin));
        for (std::size_t i = 0; i < lists && i < parsed.size(); ++i) {
            result[i].reserve(parsed[i].size());
            for (const auto& entry : parsed[i]) result[i].emplace_back(entry.data, entry.data + entry.size);
        }
    } catch (const std::exception& e) {
        // A broken build; the lists stay empty and the tools draw nothing.
        log_error(true, "Built-in %s images: %s", what, e.what());
    }
    return result;
}

const std::vector<EncodedImageList>& gate_lists() {
    static const std::vector<EncodedImageList> lists =
        unpack(quenatix_gate_images_begin, quenatix_gate_images_end,
               gate_formats::format_count * gate_formats::lists_per_format, "gate");
    return lists;
}

const std::vector<EncodedImageList>& damage_lists() {
    static const std::vector<EncodedImageList> lists =
        unpack(quenatix_damage_images_begin, quenatix_damage_images_end, 3, "damage");
    return lists;
}

const EncodedImageList& empty_list() {
    static const EncodedImageList empty;
    return empty;
}

// The lists are filled while the library loads, as the other built-in tables are; the accessors
// also work when some other initialiser asks first.
[[maybe_unused]] const bool loaded_at_start = (gate_lists(), damage_lists(), true);

} // namespace

const GateImageList& gate_shape_images(std::size_t format, std::size_t shape) {
    if (format >= gate_formats::format_count || shape >= gate_formats::shape_count) return empty_list();
    return gate_lists()[gate_formats::shape_list(format, shape)];
}

const GateImageList& perforation_images(std::size_t format, std::size_t set) {
    if (format >= gate_formats::format_count || set >= perforation_set_count) return empty_list();
    return gate_lists()[gate_formats::strip_list(format, set)];
}

const EncodedImageList& dust_images() { return damage_lists()[0]; }
const EncodedImageList& hairs_images() { return damage_lists()[1]; }
const EncodedImageList& scratches_images() { return damage_lists()[2]; }

} // namespace quenatix
