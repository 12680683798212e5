/*
 * Keeps the host's suite pointers in process-wide globals, turns host status codes into exceptions
 * or readable names, maps enum values to and from the host's string constants, and wraps the
 * property suite for PropertySet. setHost must run before loadSuites, which fetches every suite
 * once. releaseSuites clears them again. Each PropertySet call fetches the property suite through
 * a guard that throws while it is not loaded. The throwOnFailure flag then chooses between a
 * specific exception and a quiet zero, null or empty result. Enum and string conversions scan
 * small tables linearly, each with its own fallback for values it does not know.
 */
#include "ofx/support/ofxs_core.h"

#include <cstring>
#include <new>

#include "ofx/api/ofx_status_names.h"
#include "ofx/support/ofxs_log.h"

namespace OFX {

namespace Private {

// Null until setHost runs; loadSuites and fetch dereference it, so setHost has to come first.
OfxHost* gHost = nullptr;
const OfxPropertySuiteV1* gPropSuite = nullptr;
const OfxImageEffectSuiteV1* gEffectSuite = nullptr;
const OfxParameterSuiteV1* gParamSuite = nullptr;
const OfxMemorySuiteV1* gMemorySuite = nullptr;
const OfxMultiThreadSuiteV1* gThreadSuite = nullptr;
const OfxMessageSuiteV1* gMessageSuite = nullptr;
const OfxMessageSuiteV2* gMessageSuiteV2 = nullptr;

void setHost(OfxHost* host) { gHost = host; }

namespace {
template <class Suite>
const Suite* fetch(const char* name, int version) {
    // Yields null when the host offers no suite of that name and version, so every result is
    // checked by the caller.
    return static_cast<const Suite*>(gHost->fetchSuite(gHost->host, name, version));
}
} // namespace

void loadSuites() {
    // Checked before any fetch, because fetch dereferences both the host and its fetchSuite
    // pointer.
    if (!gHost || !gHost->fetchSuite) throwHostMissingSuiteException("OfxHost");
    gPropSuite = fetch<OfxPropertySuiteV1>(kOfxPropertySuite, 1);
    gEffectSuite = fetch<OfxImageEffectSuiteV1>(kOfxImageEffectSuite, 1);
    gParamSuite = fetch<OfxParameterSuiteV1>(kOfxParameterSuite, 1);
    gMemorySuite = fetch<OfxMemorySuiteV1>(kOfxMemorySuite, 1);
    gThreadSuite = fetch<OfxMultiThreadSuiteV1>(kOfxMultiThreadSuite, 1);
    // The version 2 message suite is tried first; only when it is absent does the version 1 fetch
    // below run.
    gMessageSuiteV2 = fetch<OfxMessageSuiteV2>(kOfxMessageSuite, 2);
    // V2 starts with the V1 member, so a V2 suite serves V1 calls too.
    gMessageSuite = gMessageSuiteV2 ? reinterpret_cast<const OfxMessageSuiteV1*>(gMessageSuiteV2)
                                    : fetch<OfxMessageSuiteV1>(kOfxMessageSuite, 1);
    // Only these three suites are required; the memory, thread and message suites may stay null,
    // so code using them must check.
    if (!gPropSuite) throwHostMissingSuiteException(kOfxPropertySuite);
    if (!gEffectSuite) throwHostMissingSuiteException(kOfxImageEffectSuite);
    if (!gParamSuite) throwHostMissingSuiteException(kOfxParameterSuite);
}

// gHost is left as it is, so loadSuites can run again without a new setHost call.
void releaseSuites() {
    gPropSuite = nullptr;
    gEffectSuite = nullptr;
    gParamSuite = nullptr;
    gMemorySuite = nullptr;
    gThreadSuite = nullptr;
    gMessageSuite = nullptr;
    gMessageSuiteV2 = nullptr;
}

} // namespace Private

namespace Exception {

Suite::Suite(OfxStatus status) : status_(status) {}

// Falls back to the unknown text when the status has no name in the status name table.
const char* Suite::what() const noexcept {
    const char* name = ofx_status_name(status_);
    return name ? name : "kOfxStatUnknown";
}

} // namespace Exception

// A status without a name keeps its number, so one with code 12345 reads "kOfxStatUnknown(12345)".
std::string mapStatusToString(OfxStatus status) {
    std::string text = Exception::Suite(status).what();
    if (text == "kOfxStatUnknown") text += "(" + std::to_string(status) + ")";
    return text;
}

// The reply statuses count as success here. A memory error becomes std::bad_alloc, so standard
// allocation handlers catch it, and every other status throws Exception::Suite.
void throwSuiteStatusException(OfxStatus status) {
    switch (status) {
    case kOfxStatOK:
    case kOfxStatReplyYes:
    case kOfxStatReplyNo:
    case kOfxStatReplyDefault: return;
    case kOfxStatErrMemory: throw std::bad_alloc();
    default: throw Exception::Suite(status);
    }
}

void throwHostMissingSuiteException(const std::string& name) {
    // Logged before the throw, so the missing suite is recorded even if the exception is caught
    // quietly.
    Log::error(true, "host is missing %s", name.c_str());
    throw Exception::HostInadequate(name);
}

namespace {

// One table row pairing an enum value with the host's string constant for it.
struct Name {
    int value;
    const char* text;
};

const Name kDepths[] = {{eBitDepthNone, kOfxBitDepthNone},   {eBitDepthUByte, kOfxBitDepthByte},
                        {eBitDepthUShort, kOfxBitDepthShort}, {eBitDepthHalf, kOfxBitDepthHalf},
                        {eBitDepthFloat, kOfxBitDepthFloat}};
const Name kComponents[] = {{ePixelComponentNone, kOfxImageComponentNone},
                            {ePixelComponentRGBA, kOfxImageComponentRGBA},
                            {ePixelComponentRGB, kOfxImageComponentRGB},
                            {ePixelComponentAlpha, kOfxImageComponentAlpha}};
const Name kContexts[] = {{eContextGenerator, kOfxImageEffectContextGenerator},
                          {eContextFilter, kOfxImageEffectContextFilter},
                          {eContextTransition, kOfxImageEffectContextTransition},
                          {eContextPaint, kOfxImageEffectContextPaint},
                          {eContextGeneral, kOfxImageEffectContextGeneral},
                          {eContextRetimer, kOfxImageEffectContextRetimer}};
const Name kPremultiplication[] = {{eImageOpaque, kOfxImageOpaque},
                                   {eImagePreMultiplied, kOfxImagePreMultiplied},
                                   {eImageUnPreMultiplied, kOfxImageUnPreMultiplied}};
const Name kFields[] = {{eFieldNone, kOfxImageFieldNone},     {eFieldBoth, kOfxImageFieldBoth},
                        {eFieldLower, kOfxImageFieldLower},   {eFieldUpper, kOfxImageFieldUpper},
                        {eFieldSingle, kOfxImageFieldSingle}, {eFieldDoubled, kOfxImageFieldDoubled}};
const Name kReasons[] = {{eChangeUserEdit, kOfxChangeUserEdited},
                         {eChangePluginEdit, kOfxChangePluginEdited},
                         {eChangeTime, kOfxChangeTime}};

template <std::size_t N>
const char* to_text(const Name (&names)[N], int value, const char* fallback) {
    for (const Name& name : names)
        if (name.value == value) return name.text;
    return fallback;
}

template <std::size_t N>
int from_text(const Name (&names)[N], const std::string& text, int fallback) {
    for (const Name& name : names)
        if (text == name.text) return name.value;
    return fallback;
}

} // namespace

// Unknown depth values print as the none constant, while unknown depth strings map to
// eBitDepthCustom, so a round trip of a custom depth does not return the same text.
const char* mapBitDepthEnumToStr(BitDepthEnum depth) { return to_text(kDepths, depth, kOfxBitDepthNone); }
BitDepthEnum mapStrToBitDepthEnum(const std::string& text) {
    return static_cast<BitDepthEnum>(from_text(kDepths, text, eBitDepthCustom));
}
const char* mapPixelComponentEnumToStr(PixelComponentEnum components) {
    return to_text(kComponents, components, kOfxImageComponentNone);
}
PixelComponentEnum mapStrToPixelComponentEnum(const std::string& text) {
    // Component strings outside the four known ones become ePixelComponentCustom rather than none.
    return static_cast<PixelComponentEnum>(from_text(kComponents, text, ePixelComponentCustom));
}
// Returns an empty string for a context not in the table, unlike the other to-text maps, which
// return a none constant.
const char* mapContextEnumToStr(ContextEnum context) { return to_text(kContexts, context, ""); }
ContextEnum mapStrToContextEnum(const std::string& text) {
    return static_cast<ContextEnum>(from_text(kContexts, text, eContextNone));
}
PreMultiplicationEnum mapStrToPreMultiplicationEnum(const std::string& text) {
    // An unknown premultiplication string is read as opaque.
    return static_cast<PreMultiplicationEnum>(from_text(kPremultiplication, text, eImageOpaque));
}
FieldEnum mapStrToFieldEnum(const std::string& text) {
    return static_cast<FieldEnum>(from_text(kFields, text, eFieldNone));
}
const char* mapFieldEnumToStr(FieldEnum field) { return to_text(kFields, field, kOfxImageFieldNone); }
InstanceChangeReason mapStrToInstanceChangeReason(const std::string& text) {
    // An unknown change reason is read as a plugin edit.
    return static_cast<InstanceChangeReason>(from_text(kReasons, text, eChangePluginEdit));
}

// ---- PropertySet ----------------------------------------------------------------------------------

namespace {

// Checked on every property call, so PropertySet methods throw HostInadequate when loadSuites has
// not run or releaseSuites has.
const OfxPropertySuiteV1& suite() {
    if (!Private::gPropSuite) throwHostMissingSuiteException(kOfxPropertySuite);
    return *Private::gPropSuite;
}

// Turns a failed property call into the matching exception.
void check(OfxStatus status, const char* name) {
    if (status == kOfxStatOK) return;
    // Only the unknown-property and illegal-value statuses get their own exceptions; any other
    // failure throws Exception::Suite.
    switch (status) {
    case kOfxStatErrUnknown: throw Exception::PropertyUnknownToHost(name);
    case kOfxStatErrValue: throw Exception::PropertyValueIllegalToHost(name);
    default: throw Exception::Suite(status);
    }
}

void report(OfxStatus status, const char* name, bool throwOnFailure) {
    // With throwOnFailure false, a failed call is silently ignored and each getter returns its
    // zero, null or empty default.
    if (status != kOfxStatOK && throwOnFailure) check(status, name);
}

} // namespace

void PropertySet::propSetPointer(const char* name, void* value, int index, bool throwOnFailure) {
    report(suite().propSetPointer(handle_, name, index, value), name, throwOnFailure);
}

void PropertySet::propSetString(const char* name, const std::string& value, int index, bool throwOnFailure) {
    report(suite().propSetString(handle_, name, index, value.c_str()), name, throwOnFailure);
}

void PropertySet::propSetDouble(const char* name, double value, int index, bool throwOnFailure) {
    report(suite().propSetDouble(handle_, name, index, value), name, throwOnFailure);
}

void PropertySet::propSetInt(const char* name, int value, int index, bool throwOnFailure) {
    report(suite().propSetInt(handle_, name, index, value), name, throwOnFailure);
}

void PropertySet::propSetStringN(const char* name, const std::vector<std::string>& values, bool throwOnFailure) {
    // The pointers borrow from the strings in values, which stay alive for the whole host call.
    std::vector<const char*> texts;
    texts.reserve(values.size());
    for (const std::string& value : values) texts.push_back(value.c_str());
    report(suite().propSetStringN(handle_, name, static_cast<int>(texts.size()), texts.data()), name,
           throwOnFailure);
}

void PropertySet::propSetDoubleN(const char* name, const std::vector<double>& values, bool throwOnFailure) {
    report(suite().propSetDoubleN(handle_, name, static_cast<int>(values.size()), values.data()), name,
           throwOnFailure);
}

void PropertySet::propSetIntN(const char* name, const std::vector<int>& values, bool throwOnFailure) {
    report(suite().propSetIntN(handle_, name, static_cast<int>(values.size()), values.data()), name,
           throwOnFailure);
}

void* PropertySet::propGetPointer(const char* name, int index, bool throwOnFailure) const {
    void* value = nullptr;
    const OfxStatus status = suite().propGetPointer(handle_, name, index, &value);
    report(status, name, throwOnFailure);
    // Returns null on failure even if the suite wrote something into value.
    return status == kOfxStatOK ? value : nullptr;
}

std::string PropertySet::propGetString(const char* name, int index, bool throwOnFailure) const {
    char* value = nullptr;
    const OfxStatus status = suite().propGetString(handle_, name, index, &value);
    report(status, name, throwOnFailure);
    // A successful call that hands back a null pointer also yields an empty string.
    return status == kOfxStatOK && value ? std::string(value) : std::string();
}

double PropertySet::propGetDouble(const char* name, int index, bool throwOnFailure) const {
    double value = 0;
    const OfxStatus status = suite().propGetDouble(handle_, name, index, &value);
    report(status, name, throwOnFailure);
    return status == kOfxStatOK ? value : 0.0;
}

int PropertySet::propGetInt(const char* name, int index, bool throwOnFailure) const {
    int value = 0;
    const OfxStatus status = suite().propGetInt(handle_, name, index, &value);
    report(status, name, throwOnFailure);
    return status == kOfxStatOK ? value : 0;
}

std::vector<std::string> PropertySet::propGetStringN(const char* name, bool throwOnFailure) const {
    // Makes one host call per element. An unknown property read with throwOnFailure false has
    // dimension 0 and gives an empty vector.
    const int count = propGetDimension(name, throwOnFailure);
    std::vector<std::string> values;
    for (int i = 0; i < count; ++i) values.push_back(propGetString(name, i, throwOnFailure));
    return values;
}

std::vector<double> PropertySet::propGetDoubleN(const char* name, bool throwOnFailure) const {
    const int count = propGetDimension(name, throwOnFailure);
    // A negative or zero dimension makes an empty vector and skips the bulk call.
    std::vector<double> values(static_cast<std::size_t>(count > 0 ? count : 0));
    // If this bulk read fails without throwing, the vector keeps its zero-filled values of the
    // right length.
    if (count > 0) report(suite().propGetDoubleN(handle_, name, count, values.data()), name, throwOnFailure);
    return values;
}

std::vector<int> PropertySet::propGetIntN(const char* name, bool throwOnFailure) const {
    const int count = propGetDimension(name, throwOnFailure);
    std::vector<int> values(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0) report(suite().propGetIntN(handle_, name, count, values.data()), name, throwOnFailure);
    return values;
}

int PropertySet::propGetDimension(const char* name, bool throwOnFailure) const {
    int count = 0;
    const OfxStatus status = suite().propGetDimension(handle_, name, &count);
    report(status, name, throwOnFailure);
    // Any failure reports dimension 0, so the N-getters treat it as an empty property.
    return status == kOfxStatOK ? count : 0;
}

void PropertySet::propReset(const char* name, bool throwOnFailure) {
    report(suite().propReset(handle_, name), name, throwOnFailure);
}

bool PropertySet::propExists(const char* name) const {
    int count = 0;
    // Never throws for the status itself, but suite() can still throw when the property suite is
    // not loaded.
    return suite().propGetDimension(handle_, name, &count) == kOfxStatOK;
}

} // namespace OFX
