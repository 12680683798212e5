/*
 * Decodes the whole buffer with OpenCV only to prove it decodes and to read its size; a decoder
 * exception, an empty buffer or an empty result give operation_failed, and a depth other than 8 or
 * 16 bits or a channel count other than 1, 3 or 4 gives not_supported_format.
 */
#include "overscan/image_probe.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace quenatix {

Result<ImageInfo> probe_image(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return make_unexpected(Error(error_codes::operation_failed, "Image buffer is empty"));
    cv::Mat image;
    try {
        // Wraps the bytes as a one-row matrix without copying them; imdecode only reads its input,
        // which the const_cast depends on.
        const cv::Mat buffer(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<std::uint8_t*>(bytes.data()));
        image = cv::imdecode(buffer, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception& e) {
        return make_unexpected(Error(error_codes::operation_failed, e.what()));
    }
    if (image.empty()) return make_unexpected(Error(error_codes::operation_failed, "Image is not decoded"));
    if (image.depth() != CV_8U && image.depth() != CV_16U)
        return make_unexpected(Error(error_codes::not_supported_format, "Image pixel depth is not supported"));
    const int channels = image.channels();
    if (channels != 1 && channels != 3 && channels != 4)
        return make_unexpected(Error(error_codes::not_supported_format, "Image channels depth is not supported"));
    // Channels is always reported as 4, the count after RGBA conversion, whatever the decoded
    // image had.
    return ImageInfo{static_cast<std::uint64_t>(image.cols), static_cast<std::uint64_t>(image.rows), 4};
}

} // namespace quenatix
