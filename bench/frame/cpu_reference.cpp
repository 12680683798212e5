/*
 * CPU versions of two GPU tools, written with OpenCV, so that GPU output can be compared against
 * them with psnr. cpu_white_balance moves each pixel into a cone space, scales it by a white
 * derived from temperature and tint, and converts it back with clamping. cpu_halation works at a
 * reduced size: it resamples and erodes the input, builds a dilated highlight mask and a
 * thresholded glow copy, and blurs both with log_blur. A per-pixel layer pass at full size then
 * joins them with the input. Both read their settings through states::map_ranged_value and write
 * CV_32FC4.
 */
#include "cpu_reference.h"

#include <opencv2/imgproc.hpp>

#include "state/ranged_option.h"

namespace quenatix::bench {

void log_blur(cv::Mat& m, float slope_r, float slope_g, float radius_r, float radius_g) {
    std::vector<cv::Mat> planes;
    cv::split(m, planes);
    const float ln2 = std::log(2.0f);
    const float slopes[2] = {slope_r, slope_g};
    const float radii[2] = {radius_r, radius_g};
    for (int c = 0; c < 2; ++c) {
        // Only planes 0 and 1 are processed. A radius that is zero, negative or NaN skips the
        // channel, and blue and alpha always pass through.
        if (!(radii[c] > 0)) continue;
        cv::Mat& p = planes[c];
        // Together with the exp this gives 2^(v·s − 1). With slope 6.35 and v = 1, that is 2^5.35
        // ≈ 40.8.
        p.convertTo(p, CV_32F, slopes[c] * ln2, -ln2);
        cv::exp(p, p);
        const float sigma = radii[c] * 0.5f;
        // sqrt(−2 ln 1e-8) ≈ 6.07, so the kernel reaches to where the Gaussian falls below 1e-8.
        // For sigma 5, taps_p = 32 and taps_q = 23; the larger is forced odd to 33, with 3 as the
        // minimum.
        const int taps_p = static_cast<int>(std::ceil(std::sqrt(-2.0f * std::log(1e-8f)) * sigma)) + 1;
        const int taps_q = 4 * static_cast<int>(std::ceil(sigma + 1.0f)) - 1;
        const int count = std::max(3, std::max(taps_p, taps_q) | 1);
        cv::GaussianBlur(p, p, cv::Size(count, count), sigma, sigma, cv::BORDER_REPLICATE);
        cv::log(p, p);
        // Undoes the forward map: (v·s − 1)·ln2 / (ln2·s) + 1/s = v.
        p.convertTo(p, CV_32F, 1.0 / (ln2 * slopes[c]), 1.0 / slopes[c]);
    }
    cv::merge(planes, m);
}

void cpu_white_balance(const State& state, const cv::Mat& src, cv::Mat& in) {
    const float temperature = states::map_ranged_value(state.input.wb.temperature);
    const float tint = states::map_ranged_value(state.input.wb.tint);
    // Negative temperatures move wx twice as fast as positive ones. At temperature 0 and tint 0,
    // wx = 0.31271 and wy ≈ 0.329.
    const float wx = temperature < 0 ? 0.31271f - temperature * 0.1f : 0.31271f - temperature * 0.05f;
    const float wy = 2.87f * wx - 3.0f * wx * wx - 0.27509507f + tint * 0.05f;
    // Chromaticity to tristimulus with Y = 1.
    const float X = wx / wy, Z = (1 - wx - wy) / wy;
    const cv::Vec3f balance(0.949237f / (0.7328f * X + 0.4296f - 0.1624f * Z),
                            1.03542f / (-0.7036f * X + 1.6975f + 0.0061f * Z),
                            1.08728f / (0.0030f * X + 0.0136f + 0.9834f * Z));
    const cv::Matx33f to_lms(3.90405e-1f, 5.49941e-1f, 8.92632e-3f, 7.08416e-2f, 9.63172e-1f, 1.35775e-3f,
                             2.31082e-2f, 1.28021e-1f, 9.36245e-1f);
    const cv::Matx33f to_rgb(2.85847e+0f, -1.62879e+0f, -2.48910e-2f, -2.10182e-1f, 1.15820e+0f, 3.24281e-4f,
                             -4.18120e-2f, -1.18169e-1f, 1.06867e+0f);
    // The output is allocated here at src's size.
    in.create(src.size(), CV_32FC4);
    per_pixel(in, [&](int x, int y) {
        const cv::Vec4f& c = src.ptr<cv::Vec4f>(y)[x];
        cv::Vec3f lms = to_lms * cv::Vec3f(c[0], c[1], c[2]);
        lms = lms.mul(balance);
        const cv::Vec3f rgb = to_rgb * lms;
        // RGB is clamped to [0, 1]; alpha is copied unchanged.
        return cv::Vec4f(std::clamp(rgb[0], 0.0f, 1.0f), std::clamp(rgb[1], 0.0f, 1.0f),
                         std::clamp(rgb[2], 0.0f, 1.0f), c[3]);
    });
}

void cpu_halation(const State& state, const cv::Mat& in, cv::Mat& out) {
    const auto& o = state.halation_options;
    const float low = states::map_ranged_value(o.exposure.low), high = states::map_ranged_value(o.exposure.high);
    const float L = states::map_ranged_value(o.local_diffusion), S = states::map_ranged_value(o.smoothness);
    const float G = states::map_ranged_value(o.global_diffusion), hue = states::map_ranged_value(o.hue);
    const float p = states::map_ranged_value(o.power), impact = states::map_ranged_value(o.opacity);
    const float defringe = states::map_ranged_value(o.blue_compensation);
    // This is 1 when the power is at target_min, 0.5 one unit above it and 0.25 three units above
    // it; it scales the red exponent further down.
    const float scattering_amp = 1.0f / (p - o.power.target_min + 1.0f);

    // Working size.
    const float s = std::min(o.basic_size / static_cast<float>(in.rows), 1.0f);
    // s is capped at 1, so frames no taller than basic_size keep their full size. If basic_size
    // were 540, a 1920×1080 frame would be worked at 960×540.
    const int w = static_cast<int>(static_cast<float>(in.cols) * s), h = static_cast<int>(s * in.rows);
    const float f = static_cast<float>(h) / o.basic_size;
    // The blur radius follows the working height through f. Green uses the red radius times hue.
    const float r = L * (1 + S / 3) * f + G * 0.7734f, g = r * hue;

    // Resample (the library's bilinear pass, no shortcut at equal size), erode, smooth.
    cv::Mat resampled(h, w, CV_32FC4);
    per_pixel(resampled, [&](int x, int y) {
        return bilinear(in, map_coord(x, w, in.cols), map_coord(y, h, in.rows));
    });
    const cv::Mat kernel3 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat eroded;
    cv::erode(resampled, eroded, kernel3, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    // Pulls toward the eroded copy by S². With S = 0.5 it moves a quarter of the way.
    if (S != 0) resampled += (eroded - resampled) * (S * S);

    // Highlight mask, widened and blurred.
    const cv::Mat small = sampled(in, w, h);
    cv::Mat mask(h, w, CV_32FC4);
    // Only the mask clamps its thresholds; the glow below uses low unclamped.
    const float mlow = std::clamp(low, 0.0f, 1.0f), mhigh = std::clamp(high, 0.0f, 1.0f);
    per_pixel(mask, [&](int x, int y) {
        const cv::Vec4f& c = small.ptr<cv::Vec4f>(y)[x];
        return cv::Vec4f(1 - smoothstep(mlow, mhigh, c[0]), 1 - smoothstep(mlow, mhigh, c[1]),
                         1 - smoothstep(mlow, mhigh, c[2]), c[3]);
    });
    // high = 1 gives n = 4 (a 9×9 element) and high = 0 gives n = 7 (15×15). high = 0.5 gives 5
    // (11×11).
    const int n = static_cast<int>(std::floor((1 - high) * 3)) + 4;
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * n + 1, 2 * n + 1)),
               cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    log_blur(mask, 6.35f * (p + 1), 4.35f * (p + 1), r, g);

    // Contrast copy, blurred twice.
    cv::Mat glow(h, w, CV_32FC4);
    per_pixel(glow, [&](int x, int y) {
        const cv::Vec4f& c = resampled.ptr<cv::Vec4f>(y)[x];
        return cv::Vec4f(smoothstep(low, 1, c[0]), smoothstep(low, 1, c[1]), smoothstep(low, 1, c[2]), c[3]);
    });
    log_blur(glow, 6.35f * (p + 1), 4.35f * (p + 1), r, g);
    // The second blur widens both radii by p + 1 and uses lower slopes.
    log_blur(glow, 3.35f, 2.35f, r * (p + 1), g * (p + 1));

    // Erode again; the source sampled bicubically down, the eroded copy blended over it.
    cv::erode(resampled, eroded, kernel3, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::Mat base(h, w, CV_32FC4);
    // At equal size the bicubic pass is skipped and the input is copied.
    if (w == in.cols && h == in.rows)
        in.copyTo(base);
    else
        per_pixel(base, [&](int x, int y) {
            return bicubic(in, map_coord(x, w, in.cols), map_coord(y, h, in.rows));
        });
    if (S != 0) base += (eroded - base) * (S * S);

    // The layer pass at full size.
    const cv::Mat ir = sampled(base, in.cols, in.rows), hc = sampled(glow, in.cols, in.rows),
                  hm = sampled(mask, in.cols, in.rows);
    const float scattering = G;
    // G = 0 gives about 1.558 and G = 1.8 gives 0.725.
    const float exponent = (1.87f - scattering / 1.8f) / 1.2f;
    out.create(in.size(), CV_32FC4);
    per_pixel(out, [&](int x, int y) {
        const cv::Vec4f c = in.ptr<cv::Vec4f>(y)[x];
        const cv::Vec4f a = ir.ptr<cv::Vec4f>(y)[x], b = hc.ptr<cv::Vec4f>(y)[x], m = hm.ptr<cv::Vec4f>(y)[x];
        const float mask_luminance = m[0] * 0.299f + m[1] * 0.587f + m[2] * 0.114f;
        float alpha[3], result[3], tmp[3], final_color[3];
        // How far the brighter of the eroded base and the glow rises above the input, per channel,
        // in [0, 1].
        for (int i = 0; i < 3; ++i) alpha[i] = std::clamp(std::max(std::max(a[i], b[i]), c[i]) - c[i], 0.0f, 1.0f);
        alpha[0] = std::clamp(std::max(1.2f * alpha[0], alpha[1]), 0.0f, 1.0f);
        // With red 0.5 and green 0.7, red becomes max(0.6, 0.7) = 0.7 and green becomes
        // min(0.6244, 0.7) = 0.6244.
        alpha[1] = std::min(0.892f * alpha[0], alpha[1]);
        for (int i = 0; i < 3; ++i) {
            alpha[i] = std::clamp(std::pow(alpha[i], exponent), 0.0f, 1.0f);
            result[i] = c[i] + (c[i] + alpha[i] - c[i]) * mask_luminance;
        }
        const float luminance = c[0] * 0.631f + c[1] * 0.1845f + c[2] * 0.1845f;
        // Equals luminance × G. Luminance 0.5 with G = 0.4 gives 0.2.
        const float scattering_mask = luminance + (0 - luminance) * (1 - scattering);
        std::copy(result, result + 3, tmp);
        // Gates the curve step by red brightness; a result of 0 in red keeps tmp.
        const float red_impact = std::pow(std::max(result[0], 0.0f), 2.4f);
        const float exps[3] = {0.20f * scattering_amp, 0.95f, 1.1f};
        for (int i = 0; i < 3; ++i) {
            const float curved = std::clamp(std::pow(std::max(result[i], 0.0f), exps[i]), 0.0f, 1.0f);
            result[i] = result[i] + (curved - result[i]) * scattering_mask;
            result[i] = tmp[i] + (result[i] - tmp[i]) * red_impact;
        }
        for (int i = 0; i < 3; ++i) final_color[i] = std::clamp(result[i] - c[i], 0.0f, 1.0f);
        final_color[1] = 0.732f * std::min(final_color[0], final_color[1]) +
                         (final_color[1] - 0.732f * std::min(final_color[0], final_color[1])) * final_color[0];
        cv::Vec4f o4;
        for (int i = 0; i < 3; ++i) o4[i] = c[i] + final_color[i];
        // Lowers blue in proportion to the red glow.
        if (defringe > 0) o4[2] = o4[2] * (1 - defringe * final_color[0]);
        // Opacity 0 returns the input, and 1 keeps the full glow.
        for (int i = 0; i < 3; ++i) o4[i] = c[i] + (o4[i] - c[i]) * impact;
        o4[3] = c[3];
        return o4;
    });
}

double psnr(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat d;
    cv::absdiff(a, b, d);
    d = d.reshape(1);
    cv::Mat sq;
    cv::multiply(d, d, sq);
    const double mse = cv::mean(sq)[0];
    // The peak is 1.0. Every channel, alpha included, enters the mean. An MSE of 0.0001 gives 40
    // dB, and identical images give 999.
    return mse > 0 ? 10.0 * std::log10(1.0 / mse) : 999.0;
}

} // namespace quenatix::bench
