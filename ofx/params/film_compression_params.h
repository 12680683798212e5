#pragma once
// Names of the film compression page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::film_compression_params {

inline constexpr char page[] = "filmCompressionGroup";
inline constexpr char impact[] = "compressionLevel";
inline constexpr char white_point[] = "compressionWhitePoint";
inline constexpr char tone_range[] = "compressionToneRange";
inline constexpr char color_density[] = "compressionPreserveSaturation";
inline constexpr char enabled[] = "filmCompressionGroupEnabled";

} // namespace quenatix::ofx::film_compression_params
