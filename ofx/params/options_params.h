#pragma once
// Names of the common options page's parameters, and of the buttons of other pages that the instance
// answers itself, for the factory, the instance and the tests.
namespace quenatix::ofx::options_params {

inline constexpr char page[] = "propertiesGroup";
inline constexpr char precision[] = "precisionComputation";
inline constexpr char disable_all_button[] = "allDisableButton";

// Values of the precision choice.
inline constexpr char precision_half[] = "half";
inline constexpr char precision_normal[] = "normal";

// The helper-application buttons: the LUT export page's, the film profile page's, the film print
// page's, the input page's camera download (input_params::download_button) and one no page declares.
inline constexpr char export_button[] = "exportButton";
inline constexpr char film_download_button[] = "filmDownloadButton";
inline constexpr char print_download_button[] = "printDownloadButton";
inline constexpr char update_button[] = "updateButton";

} // namespace quenatix::ofx::options_params
