#pragma once
// Core of the C++ support library over our OpenFX C interface: enumerations, exceptions, the
// property-set wrapper and the suites fetched from the host.
#include <stdexcept>
#include <string>
#include <vector>

#include "ofx/api/ofx_api.h"

namespace OFX {

// The numbers matter: logs print them (float is 4, RGBA is 1).
enum BitDepthEnum { eBitDepthNone = 0, eBitDepthUByte, eBitDepthUShort, eBitDepthHalf, eBitDepthFloat, eBitDepthCustom };
enum PixelComponentEnum { ePixelComponentNone = 0, ePixelComponentRGBA, ePixelComponentRGB, ePixelComponentAlpha,
                          ePixelComponentCustom };
enum PreMultiplicationEnum { eImageOpaque = 0, eImagePreMultiplied, eImageUnPreMultiplied };
enum FieldEnum { eFieldNone = 0, eFieldBoth, eFieldLower, eFieldUpper, eFieldSingle, eFieldDoubled };
enum ContextEnum { eContextNone = 0, eContextGenerator, eContextFilter, eContextTransition, eContextPaint,
                   eContextGeneral, eContextRetimer };
enum RenderSafetyEnum { eRenderUnsafe = 0, eRenderInstanceSafe, eRenderFullySafe };
enum InstanceChangeReason { eChangeUserEdit = 0, eChangePluginEdit, eChangeTime };

namespace Exception {

// A suite call failed; what() is the status name, for example "kOfxStatErrUnsupported".
class Suite : public std::exception {
public:
    explicit Suite(OfxStatus status);
    OfxStatus status() const { return status_; }
    const char* what() const noexcept override;

private:
    OfxStatus status_;
};

// The host lacks a suite or a suite function; what() names it (for example "paramDeleteAllKeys").
class HostInadequate : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host does not know a property name; what() is the name.
class PropertyUnknownToHost : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host refused a property value (wrong type); what() is the name.
class PropertyValueIllegalToHost : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A parameter or clip was asked for as the wrong kind.
class TypeRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Exception

// "kOfxStatOK", "kOfxStatErrUnsupported", ...; "kOfxStatUnknown(<n>)" for a value outside the standard.
std::string mapStatusToString(OfxStatus status);
// OK and the replies return; kOfxStatErrMemory throws std::bad_alloc; anything else Exception::Suite.
void throwSuiteStatusException(OfxStatus status);
[[noreturn]] void throwHostMissingSuiteException(const std::string& name);

const char* mapBitDepthEnumToStr(BitDepthEnum depth);
BitDepthEnum mapStrToBitDepthEnum(const std::string& text);
const char* mapPixelComponentEnumToStr(PixelComponentEnum components);
PixelComponentEnum mapStrToPixelComponentEnum(const std::string& text);
const char* mapContextEnumToStr(ContextEnum context);
ContextEnum mapStrToContextEnum(const std::string& text);
PreMultiplicationEnum mapStrToPreMultiplicationEnum(const std::string& text);
FieldEnum mapStrToFieldEnum(const std::string& text);
const char* mapFieldEnumToStr(FieldEnum field);
InstanceChangeReason mapStrToInstanceChangeReason(const std::string& text);

// A host property set. Failures throw (PropertyUnknownToHost, PropertyValueIllegalToHost, Suite) unless
// throwOnFailure is false, in which case setters do nothing and getters answer zero, "" or null.
class PropertySet {
public:
    explicit PropertySet(OfxPropertySetHandle handle = nullptr) : handle_(handle) {}
    OfxPropertySetHandle propSetHandle() const { return handle_; }
    void propSetHandle(OfxPropertySetHandle handle) { handle_ = handle; }

    void propSetPointer(const char* name, void* value, int index = 0, bool throwOnFailure = true);
    void propSetString(const char* name, const std::string& value, int index = 0, bool throwOnFailure = true);
    void propSetDouble(const char* name, double value, int index = 0, bool throwOnFailure = true);
    void propSetInt(const char* name, int value, int index = 0, bool throwOnFailure = true);
    void propSetStringN(const char* name, const std::vector<std::string>& values, bool throwOnFailure = true);
    void propSetDoubleN(const char* name, const std::vector<double>& values, bool throwOnFailure = true);
    void propSetIntN(const char* name, const std::vector<int>& values, bool throwOnFailure = true);

    void* propGetPointer(const char* name, int index = 0, bool throwOnFailure = true) const;
    std::string propGetString(const char* name, int index = 0, bool throwOnFailure = true) const;
    double propGetDouble(const char* name, int index = 0, bool throwOnFailure = true) const;
    int propGetInt(const char* name, int index = 0, bool throwOnFailure = true) const;
    std::vector<std::string> propGetStringN(const char* name, bool throwOnFailure = true) const;
    std::vector<double> propGetDoubleN(const char* name, bool throwOnFailure = true) const;
    std::vector<int> propGetIntN(const char* name, bool throwOnFailure = true) const;

    int propGetDimension(const char* name, bool throwOnFailure = true) const;
    void propReset(const char* name, bool throwOnFailure = true);
    // True when the host knows the property on this set.
    bool propExists(const char* name) const;

private:
    OfxPropertySetHandle handle_;
};

namespace Private {

// The host and its suites, fetched when the first plug-in of the binary is loaded.
extern OfxHost* gHost;
extern const OfxPropertySuiteV1* gPropSuite;
extern const OfxImageEffectSuiteV1* gEffectSuite;
extern const OfxParameterSuiteV1* gParamSuite;
extern const OfxMemorySuiteV1* gMemorySuite;
extern const OfxMultiThreadSuiteV1* gThreadSuite;
extern const OfxMessageSuiteV1* gMessageSuite;
extern const OfxMessageSuiteV2* gMessageSuiteV2;

void setHost(OfxHost* host);
// Fetches every suite; throws Exception::HostInadequate when the property, image-effect or parameter
// suite is missing. The other suites are optional (null when absent).
void loadSuites();
// Forgets the suites (after the last unload).
void releaseSuites();

} // namespace Private

} // namespace OFX
