#pragma once
// Names of the input page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::input_params {

inline constexpr char page[] = "inputGroup";
// with the camera-source bit
inline constexpr char source[] = "inputSource";
inline constexpr char exposure[] = "cameraExposureComp";
inline constexpr char temperature[] = "inputTemperature";
inline constexpr char tint[] = "inputTint";
// with the defringe bit
inline constexpr char defringe_amount[] = "cameraCAReductionAmount";
inline constexpr char defringe_details[] = "cameraCAReductionDetails";
inline constexpr char defringe_enabled[] = "inputEnabled";
// the camera profile choices, which no flags word declares
inline constexpr char vendor[] = "inputVendor";
inline constexpr char model[] = "inputModel";
inline constexpr char format[] = "inputFormat";
inline constexpr char download_button[] = "cameraDownloadButton";
// hidden texts that keep the chosen camera profile
inline constexpr char vendor_id[] = "inputVendorId";
inline constexpr char model_id[] = "inputModelId";
inline constexpr char format_id[] = "inputFormatId";

} // namespace quenatix::ofx::input_params
