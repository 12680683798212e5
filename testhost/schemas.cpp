/*
 * Fills property sets with the definitions each kind of host object carries: the host, effect
 * descriptors and instances, clip descriptors and instances, parameters, parameter sets and
 * images. Each definition has a default, a dimension, a host-only flag and, for enumerations, the
 * allowed values. A caller creates a PropertySet and calls the matching define_* function.
 * define_effect_instance_props changes kOfxPropType with set_string, so it only works on a set
 * that already holds the effect descriptor definitions. A static table of parameter types answers
 * the dimension, integral and supported queries, and define_param_props uses them to pick default,
 * range and display properties. The writable_* lists name what a plug-in may still change on
 * instances.
 */
#include "testhost/schemas.h"

#include <cfloat>
#include <climits>

namespace quenatix::testhost {

namespace {

// Allowed values for the descriptor's supported-contexts list. They are passed as the allowed
// vector, so each entry the plug-in writes must be one of these six contexts.
const std::vector<std::string> kContexts = {kOfxImageEffectContextGenerator, kOfxImageEffectContextFilter,
                                            kOfxImageEffectContextTransition, kOfxImageEffectContextPaint,
                                            kOfxImageEffectContextGeneral, kOfxImageEffectContextRetimer};
// Allowed entries for the plug-in's supported pixel depths list. kOfxBitDepthNone is included.
const std::vector<std::string> kDepths = {kOfxBitDepthNone, kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthHalf,
                                          kOfxBitDepthFloat};
// Allowed entries for a clip descriptor's supported components.
const std::vector<std::string> kComponents = {kOfxImageComponentNone, kOfxImageComponentRGBA,
                                              kOfxImageComponentRGB, kOfxImageComponentAlpha};
// The two strings accepted by the string-valued on/off properties of the effect descriptor, such
// as no-spatial-awareness and the OpenCL and CPU flags.
const std::vector<std::string> kFalseTrue = {"false", "true"};
// Value for the host_only argument. The plug-in cannot write such a property, but the host's own
// set_* calls still can.
constexpr bool kHostOnly = true;
// A dimension of 0 makes the property variable-length, so the plug-in decides how many values it
// holds.
constexpr int kVariable = 0;

// Gives the label, short label and long label the same text. With the default dimension of -1,
// each takes dimension 1 from its single default and stays writable by the plug-in.
void define_labels(PropertySet& props, const std::string& label) {
    props.define_string(kOfxPropLabel, {label});
    props.define_string(kOfxPropShortLabel, {label});
    props.define_string(kOfxPropLongLabel, {label});
}

} // namespace

// Every property here is host-only, so a plug-in can read the host description but never change
// it. The HostDescription flags pick the API version, whether the string-choice properties exist,
// and what the two OpenCL properties report.
void define_host_props(PropertySet& props, const HostDescription& d) {
    props.define_string(kOfxPropType, {kOfxTypeImageEffectHost}, 1, kHostOnly);
    props.define_string(kOfxPropName, {d.name}, 1, kHostOnly);
    props.define_string(kOfxPropLabel, {d.label}, 1, kHostOnly);
    // The dimension is variable, but the three defaults report a version of 1.0.0.
    props.define_int(kOfxPropVersion, {1, 0, 0}, kVariable, kHostOnly);
    props.define_string(kOfxPropVersionLabel, {"1.0"}, 1, kHostOnly);
    // With string_choice set this gives {1, 5}; without it, {1, 4}. The reported API version
    // therefore matches whether the two string-choice properties below are defined.
    props.define_int(kOfxPropAPIVersion, {1, d.string_choice ? 5 : 4}, kVariable, kHostOnly);
    props.define_pointer(kOfxPropHostOSHandle, 1, kHostOnly);
    props.define_int(kOfxImageEffectHostPropIsBackground, {1}, 1, kHostOnly);
    props.define_int(kOfxImageEffectPropSupportsOverlays, {0}, 1, kHostOnly);
    props.define_int(kOfxImageEffectPropSupportsMultiResolution, {1}, 1, kHostOnly);
    props.define_int(kOfxImageEffectPropSupportsTiles, {1}, 1, kHostOnly);
    props.define_int(kOfxImageEffectPropTemporalClipAccess, {0}, 1, kHostOnly);
    // RGBA is the only component the host lists, although plug-ins may declare more on their
    // clips.
    props.define_string(kOfxImageEffectPropSupportedComponents, {kOfxImageComponentRGBA}, kVariable, kHostOnly);
    props.define_string(kOfxImageEffectPropSupportedContexts,
                        {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}, kVariable, kHostOnly);
    props.define_string(kOfxImageEffectPropSupportedPixelDepths,
                        {kOfxBitDepthFloat, kOfxBitDepthShort, kOfxBitDepthByte}, kVariable, kHostOnly);
    props.define_int(kOfxImageEffectPropSupportsMultipleClipDepths, {0}, 1, kHostOnly);
    props.define_int(kOfxImageEffectPropSupportsMultipleClipPARs, {0}, 1, kHostOnly);
    props.define_int(kOfxImageEffectPropSetableFrameRate, {0}, 1, kHostOnly);
    props.define_int(kOfxImageEffectPropSetableFielding, {0}, 1, kHostOnly);
    props.define_int(kOfxParamHostPropSupportsCustomInteract, {0}, 1, kHostOnly);
    props.define_int(kOfxParamHostPropSupportsStringAnimation, {0}, 1, kHostOnly);
    props.define_int(kOfxParamHostPropSupportsChoiceAnimation, {1}, 1, kHostOnly);
    props.define_int(kOfxParamHostPropSupportsBooleanAnimation, {1}, 1, kHostOnly);
    props.define_int(kOfxParamHostPropSupportsCustomAnimation, {0}, 1, kHostOnly);
    if (d.string_choice) {  // a host before OFX 1.5 does not know these
        props.define_int(kOfxParamHostPropSupportsStrChoice, {1}, 1, kHostOnly);
        props.define_int(kOfxParamHostPropSupportsStrChoiceAnimation, {0}, 1, kHostOnly);
    }
    props.define_int(kOfxParamHostPropSupportsParametricAnimation, {0}, 1, kHostOnly);
    // -1 reports no limit on the number of parameters.
    props.define_int(kOfxParamHostPropMaxParameters, {-1}, 1, kHostOnly);
    props.define_int(kOfxParamHostPropMaxPages, {0}, 1, kHostOnly);
    // Two fixed values, rows then columns, both zero.
    props.define_int(kOfxParamHostPropPageRowColumnCount, {0, 0}, 2, kHostOnly);
    props.define_int(kOfxImageEffectInstancePropSequentialRender, {0}, 1, kHostOnly);
    props.define_int(kOfxImageEffectPropRenderQualityDraft, {0}, 1, kHostOnly);
    props.define_string(kOfxImageEffectHostPropNativeOrigin, {kOfxImageEffectHostPropNativeOriginBottomLeft}, 1,
                        kHostOnly);
    // OpenCL support is reported as the strings "true" or "false" from the HostDescription flags,
    // so a test can present a host with or without buffer or image support.
    props.define_string(kOfxImageEffectPropOpenCLRenderSupported, {d.opencl_buffers ? "true" : "false"}, 1,
                        kHostOnly);
    props.define_string(kOfxImageEffectPropOpenCLSupported, {d.opencl_images ? "true" : "false"}, 1, kHostOnly);
    props.define_string(kOfxImageEffectPropCPURenderSupported, {"true"}, 1, kHostOnly);
    props.define_string(kOfxImageEffectPropOpenGLRenderSupported, {"false"}, 1, kHostOnly);
}

// Definitions for a plug-in's effect descriptor. Apart from the type and the bundle file path,
// every property here is writable by the plug-in and starts at the standard's default. bundle_path
// is stored exactly as given.
void define_effect_descriptor_props(PropertySet& props, const std::string& bundle_path) {
    props.define_string(kOfxPropType, {kOfxTypeImageEffect}, 1, kHostOnly);
    define_labels(props, "");
    // Variable length, starting as the single version number 0.
    props.define_int(kOfxPropVersion, {0}, kVariable);
    props.define_string(kOfxPropVersionLabel, {""});
    props.define_string(kOfxPropPluginDescription, {""});
    // Icon takes exactly two strings, both empty at first.
    props.define_string(kOfxPropIcon, {"", ""}, 2);
    // Starts empty and variable-length, so the plug-in fills it. Each entry must be one of
    // kContexts; the depths on the next line work the same way against kDepths.
    props.define_string(kOfxImageEffectPropSupportedContexts, {}, kVariable, false, kContexts);
    props.define_string(kOfxImageEffectPropSupportedPixelDepths, {}, kVariable, false, kDepths);
    props.define_string(kOfxImageEffectPluginPropGrouping, {""});
    props.define_int(kOfxImageEffectPluginPropSingleInstance, {0});
    props.define_int(kOfxImageEffectPluginPropHostFrameThreading, {1});
    // Defaults to instance-safe and accepts only the three thread-safety levels listed.
    props.define_string(kOfxImageEffectPluginRenderThreadSafety, {kOfxImageEffectRenderInstanceSafe}, 1, false,
                        {kOfxImageEffectRenderUnsafe, kOfxImageEffectRenderInstanceSafe,
                         kOfxImageEffectRenderFullySafe});
    props.define_int(kOfxImageEffectPropSupportsTiles, {1});
    props.define_int(kOfxImageEffectPropSupportsMultiResolution, {1});
    props.define_int(kOfxImageEffectPropTemporalClipAccess, {0});
    props.define_int(kOfxImageEffectPropSupportsMultipleClipDepths, {0});
    props.define_int(kOfxImageEffectPropSupportsMultipleClipPARs, {0});
    props.define_int(kOfxImageEffectPluginPropFieldRenderTwiceAlways, {1});
    // A variable-length list of parameter names. It has no allowed list, so any names are
    // accepted.
    props.define_string(kOfxImageEffectPropClipPreferencesSlaveParam, {}, kVariable);
    props.define_int(kOfxImageEffectInstancePropSequentialRender, {0});
    // Both overlay entry points are single writable pointers. No default is passed.
    props.define_pointer(kOfxImageEffectPluginPropOverlayInteractV1);
    props.define_pointer(kOfxImageEffectPluginPropOverlayInteractV2);
    props.define_string(kOfxImageEffectPropNoSpatialAwareness, {"false"}, 1, false, kFalseTrue);
    // OpenCL render support and, further down, OpenGL render support accept a third value,
    // "needed", besides false and true.
    props.define_string(kOfxImageEffectPropOpenCLRenderSupported, {"false"}, 1, false, {"false", "true", "needed"});
    props.define_string(kOfxImageEffectPropOpenCLSupported, {"false"}, 1, false, kFalseTrue);
    props.define_string(kOfxImageEffectPropCPURenderSupported, {"true"}, 1, false, kFalseTrue);
    props.define_string(kOfxImageEffectPropOpenGLRenderSupported, {"false"}, 1, false,
                        {"false", "true", "needed"});
    // The bundle path is host-only, so the plug-in cannot redirect it.
    props.define_string(kOfxPluginPropFilePath, {bundle_path}, 1, kHostOnly);
}

// Adds the instance properties to a set that already holds the effect descriptor definitions. The
// type is changed with set_string rather than defined again, and set_string throws
// std::logic_error on an undefined name, so the descriptor function must have run on this set
// first. The project defaults to a 1920 by 1080 frame at offset 0, pixel aspect 1, 100 frames at
// 24 frames per second, not interactive.
void define_effect_instance_props(PropertySet& props, const std::string& context) {
    props.set_string(kOfxPropType, kOfxTypeImageEffectInstance);
    // The context the instance was created for. It is host-only, so the plug-in can read it but
    // not change it.
    props.define_string(kOfxImageEffectPropContext, {context}, 1, kHostOnly);
    // Instance data stays writable. It is the only name in writable_instance_props.
    props.define_pointer(kOfxPropInstanceData);
    props.define_double(kOfxImageEffectPropProjectSize, {1920, 1080}, 2, kHostOnly);
    props.define_double(kOfxImageEffectPropProjectOffset, {0, 0}, 2, kHostOnly);
    props.define_double(kOfxImageEffectPropProjectExtent, {1920, 1080}, 2, kHostOnly);
    props.define_double(kOfxImageEffectPropProjectPixelAspectRatio, {1.0}, 1, kHostOnly);
    props.define_double(kOfxImageEffectInstancePropEffectDuration, {100.0}, 1, kHostOnly);
    props.define_double(kOfxImageEffectPropFrameRate, {24.0}, 1, kHostOnly);
    props.define_int(kOfxPropIsInteractive, {0}, 1, kHostOnly);
}

// Definitions for a clip descriptor. The clip's name and type are host-only, and the labels start
// as the clip name. Supported components start empty and accept only kComponents entries. Field
// extraction defaults to doubled.
void define_clip_descriptor_props(PropertySet& props, const std::string& name) {
    props.define_string(kOfxPropType, {kOfxTypeClip}, 1, kHostOnly);
    props.define_string(kOfxPropName, {name}, 1, kHostOnly);
    define_labels(props, name);
    props.define_string(kOfxImageEffectPropSupportedComponents, {}, kVariable, false, kComponents);
    props.define_int(kOfxImageEffectPropTemporalClipAccess, {0});
    props.define_int(kOfxImageClipPropOptional, {0});
    props.define_string(kOfxImageClipPropFieldExtraction, {kOfxImageFieldDoubled}, 1, false,
                        {kOfxImageFieldBoth, kOfxImageFieldSingle, kOfxImageFieldDoubled});
    props.define_int(kOfxImageClipPropIsMask, {0});
    props.define_int(kOfxImageEffectPropSupportsTiles, {1});
}

// Values the host reports for a clip on an instance: float RGBA, unpremultiplied, pixel aspect 1,
// 24 frames per second, frames 0 to 100, connected. All of them are host-only. None of these names
// is also defined by define_clip_descriptor_props, so both functions can fill one set.
void define_clip_instance_props(PropertySet& props) {
    props.define_string(kOfxImageEffectPropPixelDepth, {kOfxBitDepthFloat}, 1, kHostOnly);
    props.define_string(kOfxImageEffectPropComponents, {kOfxImageComponentRGBA}, 1, kHostOnly);
    props.define_string(kOfxImageClipPropUnmappedPixelDepth, {kOfxBitDepthFloat}, 1, kHostOnly);
    props.define_string(kOfxImageClipPropUnmappedComponents, {kOfxImageComponentRGBA}, 1, kHostOnly);
    props.define_string(kOfxImageEffectPropPreMultiplication, {kOfxImageUnPreMultiplied}, 1, kHostOnly);
    props.define_double(kOfxImagePropPixelAspectRatio, {1.0}, 1, kHostOnly);
    props.define_double(kOfxImageEffectPropFrameRate, {24.0}, 1, kHostOnly);
    props.define_double(kOfxImageEffectPropFrameRange, {0.0, 100.0}, 2, kHostOnly);
    props.define_string(kOfxImageClipPropFieldOrder, {kOfxImageFieldNone}, 1, kHostOnly);
    props.define_int(kOfxImageClipPropConnected, {1}, 1, kHostOnly);
    props.define_double(kOfxImageEffectPropUnmappedFrameRange, {0.0, 100.0}, 2, kHostOnly);
    props.define_double(kOfxImageEffectPropUnmappedFrameRate, {24.0}, 1, kHostOnly);
    props.define_int(kOfxImageClipPropContinuousSamples, {0}, 1, kHostOnly);
}

namespace {

// One row per parameter type: how many values it has per dimension, whether they are integers, and
// whether this host lets a plug-in define it.
struct ParamKind {
    const char* type;
    int dimensions;  // 0: no value, -1: text
    bool integral;
    bool supported;
};

// find_kind scans this table linearly for an exact match, so row order does not matter. Custom,
// Bytes and the parametric type are listed but marked unsupported. This lets paramDefine report
// them as unsupported rather than unknown.
const ParamKind kParamKinds[] = {
    {kOfxParamTypeInteger, 1, true, true},     {kOfxParamTypeDouble, 1, false, true},
    {kOfxParamTypeBoolean, 1, true, true},     {kOfxParamTypeChoice, 1, true, true},
    {kOfxParamTypeStrChoice, -1, false, true}, {kOfxParamTypeRGBA, 4, false, true},
    {kOfxParamTypeRGB, 3, false, true},        {kOfxParamTypeDouble2D, 2, false, true},
    {kOfxParamTypeInteger2D, 2, true, true},   {kOfxParamTypeDouble3D, 3, false, true},
    {kOfxParamTypeInteger3D, 3, true, true},   {kOfxParamTypeString, -1, false, true},
    {kOfxParamTypeGroup, 0, false, true},      {kOfxParamTypePage, 0, false, true},
    {kOfxParamTypePushButton, 0, false, true}, {kOfxParamTypeCustom, -1, false, false},
    {kOfxParamTypeBytes, 0, false, false},     {"OfxParamTypeParametric", 0, false, false},
};

// Compares the whole type string. A type not in the table gives null.
const ParamKind* find_kind(const std::string& type) {
    for (const ParamKind& kind : kParamKinds)
        if (type == kind.type) return &kind;
    return nullptr;
}

// Only the three double types get increment, digits, double type and coordinate system. RGB and
// RGBA are not included, even though they hold doubles.
bool is_double_kind(const std::string& type) {
    return type == kOfxParamTypeDouble || type == kOfxParamTypeDouble2D || type == kOfxParamTypeDouble3D;
}

} // namespace

// A type is known if it has a table row, whether or not it is supported.
bool param_type_known(const std::string& type) { return find_kind(type) != nullptr; }
bool param_type_supported(const std::string& type) {
    const ParamKind* kind = find_kind(type);
    return kind && kind->supported;
}
// An unknown type reports 0, the same as a type without a value.
int param_dimensions(const std::string& type) {
    const ParamKind* kind = find_kind(type);
    return kind ? kind->dimensions : 0;
}
// An unknown type counts as non-integral.
bool param_is_integral(const std::string& type) {
    const ParamKind* kind = find_kind(type);
    return kind && kind->integral;
}

// Common properties come first. Group, page and push button stop early because they hold no value.
// Value types then get animation, caching, default and range properties sized by the type's
// dimensions and integral flag. For example, Integer2D gets the int default {0, 0} with minimums
// {INT_MIN, INT_MIN}, RGB gets three double zeros, and String and StrChoice get one empty-string
// default and no range.
void define_param_props(PropertySet& props, const std::string& type, const std::string& name) {
    props.define_string(kOfxPropType, {kOfxTypeParameter}, 1, kHostOnly);
    props.define_string(kOfxPropName, {name}, 1, kHostOnly);
    define_labels(props, name);
    props.define_string(kOfxParamPropType, {type}, 1, kHostOnly);
    props.define_int(kOfxParamPropSecret, {0});
    props.define_string(kOfxParamPropHint, {""});
    props.define_string(kOfxParamPropScriptName, {name});
    props.define_string(kOfxParamPropParent, {""});
    props.define_int(kOfxParamPropEnabled, {1});
    props.define_pointer(kOfxParamPropDataPtr);

    // A group carries only its open state, which defaults to open.
    if (type == kOfxParamTypeGroup) {
        props.define_int(kOfxParamPropGroupOpen, {1});
        return;
    }
    // A page carries only its list of child names, which starts empty and variable-length.
    if (type == kOfxParamTypePage) {
        props.define_string(kOfxParamPropPageChild, {}, kVariable);
        return;
    }
    if (type == kOfxParamTypePushButton) return;

    // dims is -1 for the text types (String and StrChoice here), which is how text is detected on
    // the next lines.
    const int dims = param_dimensions(type);
    const bool integral = param_is_integral(type);
    const bool text = dims < 0;
    // Numbers animate by default; text, switches and choices do not.
    const bool animates = !text && type != kOfxParamTypeBoolean && type != kOfxParamTypeChoice;
    // Double, the 2D and 3D types, RGB and RGBA default to 1. Boolean, Choice, String and
    // StrChoice default to 0.
    props.define_int(kOfxParamPropAnimates, {animates ? 1 : 0});
    // Animating and auto-keying are host-only state. The key functions of the parameter suite keep
    // the animating flag in step with the key map.
    props.define_int(kOfxParamPropIsAnimating, {0}, 1, kHostOnly);
    props.define_int(kOfxParamPropIsAutoKeying, {0}, 1, kHostOnly);
    props.define_int(kOfxParamPropPersistant, {1});
    props.define_int(kOfxParamPropEvaluateOnChange, {1});
    // Starts at 0, and the plug-in may set it.
    props.define_int(kOfxParamPropPluginMayWrite, {0});
    props.define_int(kOfxParamPropCanUndo, {1});
    // Cache invalidation defaults to value change and accepts only the three levels listed.
    props.define_string(kOfxParamPropCacheInvalidation, {kOfxParamInvalidateValueChange}, 1, false,
                        {kOfxParamInvalidateValueChange, kOfxParamInvalidateValueChangeToEnd,
                         kOfxParamInvalidateAll});

    // Text types get one empty string. Integral types get dims int zeros, and the other types get
    // dims double zeros. So Boolean and Choice default to a single int 0, and RGBA defaults to
    // four double zeros.
    if (text) {
        props.define_string(kOfxParamPropDefault, {""});
    } else if (integral) {
        // dims is not negative on this branch, because negative dims took the text branch.
        props.define_int(kOfxParamPropDefault, std::vector<int>(static_cast<std::size_t>(dims), 0));
    } else {
        props.define_double(kOfxParamPropDefault, std::vector<double>(static_cast<std::size_t>(dims), 0.0));
    }

    // The same test as for animates: booleans, choices and text get no min, max or display range.
    // Because text is excluded, dims is at least 1 here.
    const bool ranged = !text && type != kOfxParamTypeBoolean && type != kOfxParamTypeChoice;
    if (ranged && integral) {
        const std::size_t n = static_cast<std::size_t>(dims);
        // The integer limits start at the full range of int, so any value is in range until the
        // plug-in narrows them.
        props.define_int(kOfxParamPropMin, std::vector<int>(n, INT_MIN));
        props.define_int(kOfxParamPropMax, std::vector<int>(n, INT_MAX));
        props.define_int(kOfxParamPropDisplayMin, std::vector<int>(n, INT_MIN));
        props.define_int(kOfxParamPropDisplayMax, std::vector<int>(n, INT_MAX));
    } else if (ranged) {
        const std::size_t n = static_cast<std::size_t>(dims);
        // -DBL_MAX is used as the lower bound because DBL_MIN is the smallest positive double, not
        // the most negative one.
        props.define_double(kOfxParamPropMin, std::vector<double>(n, -DBL_MAX));
        props.define_double(kOfxParamPropMax, std::vector<double>(n, DBL_MAX));
        props.define_double(kOfxParamPropDisplayMin, std::vector<double>(n, -DBL_MAX));
        props.define_double(kOfxParamPropDisplayMax, std::vector<double>(n, DBL_MAX));
    }
    // Increment 1.0, two display digits, a plain double type and canonical coordinates. The last
    // two accept only the values listed.
    if (is_double_kind(type)) {
        props.define_double(kOfxParamPropIncrement, {1.0});
        props.define_int(kOfxParamPropDigits, {2});
        props.define_string(kOfxParamPropDoubleType, {kOfxParamDoubleTypePlain}, 1, false,
                            {kOfxParamDoubleTypePlain, kOfxParamDoubleTypeScale, kOfxParamDoubleTypeAngle,
                             kOfxParamDoubleTypeTime, kOfxParamDoubleTypeAbsoluteTime, kOfxParamDoubleTypeX,
                             kOfxParamDoubleTypeY, kOfxParamDoubleTypeXAbsolute, kOfxParamDoubleTypeYAbsolute,
                             kOfxParamDoubleTypeXY, kOfxParamDoubleTypeXYAbsolute});
        props.define_string(kOfxParamPropDefaultCoordinateSystem, {kOfxParamCoordinatesCanonical}, 1, false,
                            {kOfxParamCoordinatesCanonical, kOfxParamCoordinatesNormalised});
    }
    // Only one-dimensional doubles get the time-marker flag.
    if (type == kOfxParamTypeDouble) props.define_int(kOfxParamPropShowTimeMarker, {0});
    // One label per component: "x", "y" for the 2D types and "x", "y", "z" for the 3D types.
    if (type == kOfxParamTypeDouble2D || type == kOfxParamTypeInteger2D)
        props.define_string(kOfxParamPropDimensionLabel, {"x", "y"}, 2);
    if (type == kOfxParamTypeDouble3D || type == kOfxParamTypeInteger3D)
        props.define_string(kOfxParamPropDimensionLabel, {"x", "y", "z"}, 3);
    // paramDefine raises the host-only flag below to 1 when the host option for overlay handles is
    // on.
    if (type == kOfxParamTypeDouble2D) {
        // This host draws no handles of its own.
        props.define_int(kOfxParamPropHasHostOverlayHandle, {0}, 1, kHostOnly);
        props.define_int(kOfxParamPropUseHostOverlayHandle, {0});
    }
    // Both choice types start with empty, variable-length option and order lists.
    if (type == kOfxParamTypeChoice || type == kOfxParamTypeStrChoice) {
        props.define_string(kOfxParamPropChoiceOption, {}, kVariable);
        props.define_int(kOfxParamPropChoiceOrder, {}, kVariable);
    }
    // Only the string choice carries the enumeration strings.
    if (type == kOfxParamTypeStrChoice) props.define_string(kOfxParamPropChoiceEnum, {}, kVariable);
    // String mode defaults to single line and accepts only the six modes listed. File-path-exists
    // defaults to 1.
    if (type == kOfxParamTypeString) {
        props.define_string(kOfxParamPropStringMode, {kOfxParamStringIsSingleLine}, 1, false,
                            {kOfxParamStringIsSingleLine, kOfxParamStringIsMultiLine, kOfxParamStringIsFilePath,
                             kOfxParamStringIsDirectoryPath, kOfxParamStringIsLabel,
                             kOfxParamStringIsRichTextFormat});
        props.define_int(kOfxParamPropStringFilePathExists, {1});
    }
}

// Parameter sets carry the page order, which starts as an empty variable-length list, and the
// needs-syncing flag at 0. Both are writable.
void define_param_set_props(PropertySet& props) {
    props.define_string(kOfxPluginPropParamPageOrder, {}, kVariable);
    props.define_int(kOfxPropParamSetNeedsSyncing, {0});
}

// Every image property is host-only. Bounds and region of definition are four ints each, and
// render scale is two doubles starting at 1.0.
void define_image_props(PropertySet& props) {
    props.define_string(kOfxPropType, {kOfxTypeImage}, 1, kHostOnly);
    props.define_pointer(kOfxImagePropData, 1, kHostOnly);
    props.define_int(kOfxImagePropBounds, {0, 0, 0, 0}, 4, kHostOnly);
    props.define_int(kOfxImagePropRegionOfDefinition, {0, 0, 0, 0}, 4, kHostOnly);
    props.define_int(kOfxImagePropRowBytes, {0}, 1, kHostOnly);
    props.define_string(kOfxImageEffectPropPixelDepth, {kOfxBitDepthFloat}, 1, kHostOnly);
    props.define_string(kOfxImageEffectPropComponents, {kOfxImageComponentRGBA}, 1, kHostOnly);
    props.define_string(kOfxImageEffectPropPreMultiplication, {kOfxImageUnPreMultiplied}, 1, kHostOnly);
    props.define_double(kOfxImageEffectPropRenderScale, {1.0, 1.0}, 2, kHostOnly);
    props.define_double(kOfxImagePropPixelAspectRatio, {1.0}, 1, kHostOnly);
    props.define_string(kOfxImagePropField, {kOfxImageFieldNone}, 1, kHostOnly);
    props.define_string(kOfxImagePropUniqueIdentifier, {""}, 1, kHostOnly);
    props.define_pointer(kOfxImageEffectPropOpenCLImage, 1, kHostOnly);
}

// The function-local static builds the list once, on the first call, and the returned reference
// stays valid for the rest of the program.
const std::vector<std::string>& writable_instance_props() {
    static const std::vector<std::string> names = {kOfxPropInstanceData};
    return names;
}

// On a parameter instance the plug-in may still change these: labels, hint, enabled, secret, data
// pointer, default, the four limits, increment, digits, the choice lists and evaluate-on-change.
// Any other name, such as animates or string mode, becomes read-only.
const std::vector<std::string>& writable_param_instance_props() {
    static const std::vector<std::string> names = {
        kOfxPropLabel,          kOfxPropShortLabel,        kOfxPropLongLabel,          kOfxParamPropHint,
        kOfxParamPropEnabled,   kOfxParamPropSecret,       kOfxParamPropDataPtr,       kOfxParamPropDefault,
        kOfxParamPropMin,       kOfxParamPropMax,          kOfxParamPropDisplayMin,    kOfxParamPropDisplayMax,
        kOfxParamPropIncrement, kOfxParamPropDigits,       kOfxParamPropChoiceOption,  kOfxParamPropChoiceEnum,
        kOfxParamPropChoiceOrder, kOfxParamPropEvaluateOnChange};
    return names;
}

} // namespace quenatix::testhost
