#pragma once
// Names of the grain page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::grain_params {

inline constexpr char page[] = "grainGroup";
inline constexpr char profile_selector[] = "grainProfileSelector";
inline constexpr char size[] = "grainSizeScale";
inline constexpr char amount[] = "grainAmount";
inline constexpr char resolution[] = "grainResolutionFactor";
inline constexpr char shadows[] = "grainShadows";
inline constexpr char midtones[] = "grainMidtones";
inline constexpr char highlights[] = "grainHighlights";
inline constexpr char chroma[] = "grainColorAmount";
inline constexpr char film_type[] = "grainResolutionType";
inline constexpr char generator[] = "grainTypeGenerator";
inline constexpr char uniformity[] = "grainClusterSize";
inline constexpr char clustered[] = "grainIsClustered";
inline constexpr char enabled[] = "grainEnabled";

} // namespace quenatix::ofx::grain_params
