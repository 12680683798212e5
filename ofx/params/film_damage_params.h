#pragma once
// Names of the film damage page's parameters, for its describe and fetch and for the tests. The five
// parameters of each damage kind are named at run time from the kind's name.
#include <string>

namespace quenatix::ofx::film_damage_params {

inline constexpr char page[] = "filmDamageGroup";
inline constexpr char preset_selector[] = "filmDamageGlobalPresetSelector";
inline constexpr char total_amount[] = "amountImpactDamageGroup";
inline constexpr char period[] = "filmDamageGlobalPeriod";
inline constexpr char opacity[] = "filmDamageGlobalOpacity";
inline constexpr char chromaticity[] = "filmDamageGlobalChromaticity";
inline constexpr char amount_jitter[] = "filmDamageAmountJitter";
inline constexpr char enabled[] = "filmDamageEnabled";

// Suffixes of a kind's parameters.
inline constexpr char kind_amount[] = "_amount";
inline constexpr char kind_scale[] = "_scale";
inline constexpr char kind_size_balance[] = "_size_balance";
inline constexpr char kind_negative_balance[] = "_negative_balance";
inline constexpr char kind_enabled[] = "_enabled";

// "filmDamageGroup" + kind name + suffix, for example "filmDamageGroupDust_amount".
inline std::string kind_param(const std::string& kind_name, const char* suffix) {
    return std::string(page) + kind_name + suffix;
}

} // namespace quenatix::ofx::film_damage_params
