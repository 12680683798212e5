/*
 * Builds the patch warp with OpenCV: four corner pairs give a 3 x 3 perspective matrix, solved by
 * LU and copied out as floats.
 */
#include "overscan/kernels/patch_params.h"

#include <opencv2/imgproc.hpp>

namespace quenatix {

std::array<float, 9> make_warp_matrix(const std::array<float, 8>& w, bool enabled) {
    const cv::Point2f from[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    cv::Point2f to[4] = {from[0], from[1], from[2], from[3]};
    // When disabled, every target equals its source corner, giving the identity.
    if (enabled) {
        to[0] = {w[0], 1 - w[1]};
        to[1] = {1 - w[2], 1 - w[3]};
        to[2] = {1 - w[4], w[5]};
        to[3] = {w[6], w[7]};
    }
    const cv::Mat m = cv::getPerspectiveTransform(from, to, cv::DECOMP_LU);
    std::array<float, 9> warp{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) warp[r + 3 * c] = static_cast<float>(m.at<double>(r, c));
    return warp;
}

} // namespace quenatix
