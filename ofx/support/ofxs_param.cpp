/*
 * Wraps the host's parameter suite for two stages: descriptors, which define parameters while a
 * plug-in is described, and instances, which read and write values on a live effect. Each wrapper
 * holds a PropertySet over the host's properties, so setters and getters of labels, ranges and
 * defaults are property writes and reads. Values and keys go through suite functions that
 * OFXS_PARAM_FN fetches, throwing when the suite or the member is absent, and each returned status
 * passes through check. ParamSetDescriptor::define and ParamSet::fetch keep one wrapper per name
 * in a map, build it on the first request, and throw TypeRequest when a name is asked for as
 * another type. Both need setParamSetHandle first, because every host call they make passes
 * paramSetHandle_.
 */
#include "ofx/support/ofxs_param.h"

#include <algorithm>

namespace OFX {

namespace {

// Every suite call goes through here, so on a host without the parameter suite the first such call
// throws instead of dereferencing null.
const OfxParameterSuiteV1& params() {
    if (!Private::gParamSuite) throwHostMissingSuiteException(kOfxParameterSuite);
    return *Private::gParamSuite;
}

// A suite member the host left empty is a missing host feature, named after the member.
template <class F>
F need(F function, const char* name) {
    // Returns the pointer unchanged, so the check can sit inline in the call expression.
    if (!function) throwHostMissingSuiteException(name);
    return function;
}

// The member name is stringified for the error, so OFXS_PARAM_FN(paramGetValue) reports
// "paramGetValue" when that entry is empty.
#define OFXS_PARAM_FN(member) need(params().member, #member)

// Every suite status in this file is routed through this one function, so status handling lives in
// one place.
void check(OfxStatus status) { throwSuiteStatusException(status); }

struct TypeName {
    ParamTypeEnum type;
    const char* text;
};

// One table serves both lookup directions with a linear search over its ten pairs. A type absent
// from it, such as eDummyParam, maps to "", and an unlisted host string maps to eDummyParam.
const TypeName kTypes[] = {
    {eStringParam, kOfxParamTypeString},       {eIntParam, kOfxParamTypeInteger},
    {eDoubleParam, kOfxParamTypeDouble},       {eDouble2DParam, kOfxParamTypeDouble2D},
    {eBooleanParam, kOfxParamTypeBoolean},     {eChoiceParam, kOfxParamTypeChoice},
    {eStrChoiceParam, kOfxParamTypeStrChoice}, {eGroupParam, kOfxParamTypeGroup},
    {ePageParam, kOfxParamTypePage},           {ePushButtonParam, kOfxParamTypePushButton},
};

const char* doubleTypeName(DoubleTypeEnum type) {
    switch (type) {
    case eDoubleTypePlain: return kOfxParamDoubleTypePlain;
    case eDoubleTypeAngle: return kOfxParamDoubleTypeAngle;
    case eDoubleTypeScale: return kOfxParamDoubleTypeScale;
    case eDoubleTypeTime: return kOfxParamDoubleTypeTime;
    case eDoubleTypeAbsoluteTime: return kOfxParamDoubleTypeAbsoluteTime;
    case eDoubleTypeX: return kOfxParamDoubleTypeX;
    case eDoubleTypeXAbsolute: return kOfxParamDoubleTypeXAbsolute;
    case eDoubleTypeY: return kOfxParamDoubleTypeY;
    case eDoubleTypeYAbsolute: return kOfxParamDoubleTypeYAbsolute;
    case eDoubleTypeXY: return kOfxParamDoubleTypeXY;
    case eDoubleTypeXYAbsolute: return kOfxParamDoubleTypeXYAbsolute;
    }
    // Reached only by a value outside the named cases, which is then described as plain.
    return kOfxParamDoubleTypePlain;
}

const char* stringTypeName(StringTypeEnum type) {
    switch (type) {
    case eStringTypeSingleLine: return kOfxParamStringIsSingleLine;
    case eStringTypeMultiLine: return kOfxParamStringIsMultiLine;
    case eStringTypeFilePath: return kOfxParamStringIsFilePath;
    case eStringTypeDirectoryPath: return kOfxParamStringIsDirectoryPath;
    case eStringTypeLabel: return kOfxParamStringIsLabel;
    case eStringTypeRichTextFormat: return kOfxParamStringIsRichTextFormat;
    }
    // Reached only by a value outside the named cases, which is then treated as single-line.
    return kOfxParamStringIsSingleLine;
}

// Writes all three label properties in one call, so a full label set is never left half written by
// this helper.
void setLabelsOn(PropertySet& props, const std::string& label, const std::string& shortLabel,
                 const std::string& longLabel) {
    props.propSetString(kOfxPropLabel, label);
    props.propSetString(kOfxPropShortLabel, shortLabel);
    props.propSetString(kOfxPropLongLabel, longLabel);
}

} // namespace

const char* mapParamTypeEnumToString(ParamTypeEnum type) {
    for (const TypeName& name : kTypes)
        if (name.type == type) return name.text;
    // An empty name here reaches paramDefine in define, leaving the host to refuse or accept it.
    return "";
}

ParamTypeEnum mapParamTypeStringToEnum(const std::string& type) {
    for (const TypeName& name : kTypes)
        if (type == name.text) return name.type;
    // An unknown host type string yields eDummyParam, which matches no fetch request, so fetch
    // then throws TypeRequest.
    return eDummyParam;
}

// ---- descriptors ----------------------------------------------------------------------------------

ParamDescriptor::ParamDescriptor(const std::string& name, ParamTypeEnum type, OfxPropertySetHandle props)
    : name_(name), type_(type), props_(props) {}

ParamDescriptor::~ParamDescriptor() = default;

void ParamDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }
void ParamDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                const std::string& longLabel) {
    setLabelsOn(props_, label, shortLabel, longLabel);
}
void ParamDescriptor::setHint(const std::string& hint) { props_.propSetString(kOfxParamPropHint, hint); }
void ParamDescriptor::setScriptName(const std::string& name) {
    props_.propSetString(kOfxParamPropScriptName, name);
}
// Booleans are stored as the integers 1 and 0, the form these property flags take.
void ParamDescriptor::setIsSecret(bool secret) { props_.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }
void ParamDescriptor::setEnabled(bool enabled) { props_.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }
// Parenting is recorded by name only, so the group needs no handle of its own here.
void ParamDescriptor::setParent(const GroupParamDescriptor& group) { setParent(group.getName()); }
void ParamDescriptor::setParent(const std::string& groupName) {
    props_.propSetString(kOfxParamPropParent, groupName);
}

void ValueParamDescriptor::setAnimates(bool animates) {
    props_.propSetInt(kOfxParamPropAnimates, animates ? 1 : 0);
}
void ValueParamDescriptor::setEvaluateOnChange(bool evaluate) {
    props_.propSetInt(kOfxParamPropEvaluateOnChange, evaluate ? 1 : 0);
}
void ValueParamDescriptor::setIsPersistant(bool persistant) {
    props_.propSetInt(kOfxParamPropPersistant, persistant ? 1 : 0);
}
void ValueParamDescriptor::setCanUndo(bool canUndo) { props_.propSetInt(kOfxParamPropCanUndo, canUndo ? 1 : 0); }

void DoubleParamDescriptor::setDefault(double value) { props_.propSetDouble(kOfxParamPropDefault, value); }
// Both bounds are written as given; nothing here orders or checks them against the default.
void DoubleParamDescriptor::setRange(double min, double max) {
    props_.propSetDouble(kOfxParamPropMin, min);
    props_.propSetDouble(kOfxParamPropMax, max);
}
void DoubleParamDescriptor::setDisplayRange(double min, double max) {
    props_.propSetDouble(kOfxParamPropDisplayMin, min);
    props_.propSetDouble(kOfxParamPropDisplayMax, max);
}
void DoubleParamDescriptor::setIncrement(double increment) {
    props_.propSetDouble(kOfxParamPropIncrement, increment);
}
void DoubleParamDescriptor::setDigits(int digits) { props_.propSetInt(kOfxParamPropDigits, digits); }
void DoubleParamDescriptor::setDoubleType(DoubleTypeEnum type) {
    props_.propSetString(kOfxParamPropDoubleType, doubleTypeName(type));
}

void Double2DParamDescriptor::setDefault(double x, double y) {
    // Both components are written in one call, as a two-element property.
    props_.propSetDoubleN(kOfxParamPropDefault, {x, y});
}
void Double2DParamDescriptor::setRange(double xmin, double ymin, double xmax, double ymax) {
    props_.propSetDoubleN(kOfxParamPropMin, {xmin, ymin});
    props_.propSetDoubleN(kOfxParamPropMax, {xmax, ymax});
}
void Double2DParamDescriptor::setDisplayRange(double xmin, double ymin, double xmax, double ymax) {
    props_.propSetDoubleN(kOfxParamPropDisplayMin, {xmin, ymin});
    props_.propSetDoubleN(kOfxParamPropDisplayMax, {xmax, ymax});
}
void Double2DParamDescriptor::setIncrement(double increment) {
    props_.propSetDouble(kOfxParamPropIncrement, increment);
}
void Double2DParamDescriptor::setDigits(int digits) { props_.propSetInt(kOfxParamPropDigits, digits); }
void Double2DParamDescriptor::setDoubleType(DoubleTypeEnum type) {
    props_.propSetString(kOfxParamPropDoubleType, doubleTypeName(type));
}
// True only when the host's property reads non-zero.
bool Double2DParamDescriptor::getHostHasNativeOverlayHandle() const {
    return props_.propGetInt(kOfxParamPropHasHostOverlayHandle, 0, false) != 0;
}
void Double2DParamDescriptor::setUseHostNativeOverlayHandle(bool use) {
    props_.propSetInt(kOfxParamPropUseHostOverlayHandle, use ? 1 : 0);
}

void IntParamDescriptor::setDefault(int value) { props_.propSetInt(kOfxParamPropDefault, value); }
void IntParamDescriptor::setRange(int min, int max) {
    props_.propSetInt(kOfxParamPropMin, min);
    props_.propSetInt(kOfxParamPropMax, max);
}
void IntParamDescriptor::setDisplayRange(int min, int max) {
    props_.propSetInt(kOfxParamPropDisplayMin, min);
    props_.propSetInt(kOfxParamPropDisplayMax, max);
}

void BooleanParamDescriptor::setDefault(bool value) { props_.propSetInt(kOfxParamPropDefault, value ? 1 : 0); }

void ChoiceParamDescriptor::setDefault(int index) { props_.propSetInt(kOfxParamPropDefault, index); }
// The option goes to index getNOptions(), which appends it. A non-empty label is folded into the
// hint as an "option: label" line; for example, appending "Low" with "fast" and then "High" with
// "slow" gives the hint "Low: fast\nHigh: slow", after any hint set earlier. A later setHint
// replaces all of these lines.
void ChoiceParamDescriptor::appendOption(const std::string& option, const std::string& label) {
    props_.propSetString(kOfxParamPropChoiceOption, option, getNOptions());
    // An empty label leaves the hint untouched.
    if (label.empty()) return;
    // An integer choice has no place for a label of its own: it is shown in the hint.
    std::string hint = props_.propGetString(kOfxParamPropHint, 0, false);
    // The newline is added only between entries, so the first line has no leading break.
    if (!hint.empty()) hint += "\n";
    props_.propSetString(kOfxParamPropHint, hint + option + ": " + label);
}
// The option count is the property's dimension, so resetOptions brings it back to the host's reset
// size.
int ChoiceParamDescriptor::getNOptions() { return props_.propGetDimension(kOfxParamPropChoiceOption); }
void ChoiceParamDescriptor::resetOptions() { props_.propReset(kOfxParamPropChoiceOption); }

void StrChoiceParamDescriptor::setDefault(const std::string& enumValue) {
    props_.propSetString(kOfxParamPropDefault, enumValue);
}
// Enum values and labels live in two parallel properties at the same index. The index comes from
// the label property's size, so the two stay aligned only while options are added through this
// method.
void StrChoiceParamDescriptor::appendOption(const std::string& enumValue, const std::string& label) {
    const int index = getNOptions();
    props_.propSetString(kOfxParamPropChoiceEnum, enumValue, index);
    props_.propSetString(kOfxParamPropChoiceOption, label, index);
}
int StrChoiceParamDescriptor::getNOptions() { return props_.propGetDimension(kOfxParamPropChoiceOption); }
// Both lists are reset together to keep the enum and label entries paired.
void StrChoiceParamDescriptor::resetOptions() {
    props_.propReset(kOfxParamPropChoiceEnum);
    props_.propReset(kOfxParamPropChoiceOption);
}

void StringParamDescriptor::setDefault(const std::string& value) {
    props_.propSetString(kOfxParamPropDefault, value);
}
void StringParamDescriptor::setStringType(StringTypeEnum type) {
    props_.propSetString(kOfxParamPropStringMode, stringTypeName(type));
}
void StringParamDescriptor::setFilePathExists(bool exists) {
    props_.propSetInt(kOfxParamPropStringFilePathExists, exists ? 1 : 0);
}

void GroupParamDescriptor::setOpen(bool open) { props_.propSetInt(kOfxParamPropGroupOpen, open ? 1 : 0); }

namespace {
// Some hosts start the list with one empty entry: keep only real names.
void appendPageChild(PropertySet& props, const std::string& name) {
    // Reads the current list, removes every empty string rather than only the first, appends the
    // name and writes the whole list back. For example, a host list of [""] becomes ["gain"] after
    // adding "gain". A name added twice is listed twice.
    std::vector<std::string> children = props.propGetStringN(kOfxParamPropPageChild);
    children.erase(std::remove(children.begin(), children.end(), std::string()), children.end());
    children.push_back(name);
    props.propSetStringN(kOfxParamPropPageChild, children);
}
} // namespace

void PageParamDescriptor::addChild(const ParamDescriptor& param) { appendPageChild(props_, param.getName()); }
// Row and column skips are kept as ordinary entries in the same child list, so they hold their
// place among the names.
void PageParamDescriptor::addSkipRow() { appendPageChild(props_, kOfxParamPageSkipRow); }
void PageParamDescriptor::addSkipColumn() { appendPageChild(props_, kOfxParamPageSkipColumn); }

ParamSetDescriptor::~ParamSetDescriptor() = default;

// Stores the handle and binds paramSetProps_ to the host's property set of this parameter set.
// define and addPageToOrder both depend on it, so it has to run before them. A failed host call
// throws and leaves paramSetProps_ unbound.
void ParamSetDescriptor::setParamSetHandle(OfxParamSetHandle handle) {
    paramSetHandle_ = handle;
    OfxPropertySetHandle props = nullptr;
    check(OFXS_PARAM_FN(paramSetGetPropertySet)(handle, &props));
    paramSetProps_.propSetHandle(props);
}

// The first define of a name asks the host to create the parameter and keeps the new descriptor in
// descriptors_, which owns it. Asking again with the same type returns that descriptor without
// another host call; asking with another type throws TypeRequest.
template <class T>
T* ParamSetDescriptor::define(const std::string& name, ParamTypeEnum type) {
    auto found = descriptors_.find(name);
    if (found != descriptors_.end()) {
        if (found->second->getType() != type)
            throw Exception::TypeRequest("parameter \"" + name + "\" already defined as another type");
        // Each defineXParam pairs one enum with one class, so a matching stored type means the
        // object was made by this same T.
        return static_cast<T*>(found->second.get());
    }
    OfxPropertySetHandle props = nullptr;
    // A refused paramDefine throws here, before anything is stored, so the map holds only
    // parameters the host accepted.
    check(OFXS_PARAM_FN(paramDefine)(paramSetHandle_, mapParamTypeEnumToString(type), name.c_str(), &props));
    auto descriptor = std::make_unique<T>(name, type, props);
    // The raw pointer is taken before the move. It stays valid after insertion because the map
    // holds the unique_ptr and keeps the object in place.
    T* result = descriptor.get();
    descriptors_.emplace(name, std::move(descriptor));
    return result;
}

DoubleParamDescriptor* ParamSetDescriptor::defineDoubleParam(const std::string& name) {
    return define<DoubleParamDescriptor>(name, eDoubleParam);
}
Double2DParamDescriptor* ParamSetDescriptor::defineDouble2DParam(const std::string& name) {
    return define<Double2DParamDescriptor>(name, eDouble2DParam);
}
IntParamDescriptor* ParamSetDescriptor::defineIntParam(const std::string& name) {
    return define<IntParamDescriptor>(name, eIntParam);
}
BooleanParamDescriptor* ParamSetDescriptor::defineBooleanParam(const std::string& name) {
    return define<BooleanParamDescriptor>(name, eBooleanParam);
}
ChoiceParamDescriptor* ParamSetDescriptor::defineChoiceParam(const std::string& name) {
    return define<ChoiceParamDescriptor>(name, eChoiceParam);
}
StrChoiceParamDescriptor* ParamSetDescriptor::defineStrChoiceParam(const std::string& name) {
    return define<StrChoiceParamDescriptor>(name, eStrChoiceParam);
}
StringParamDescriptor* ParamSetDescriptor::defineStringParam(const std::string& name) {
    return define<StringParamDescriptor>(name, eStringParam);
}
PushButtonParamDescriptor* ParamSetDescriptor::definePushButtonParam(const std::string& name) {
    return define<PushButtonParamDescriptor>(name, ePushButtonParam);
}
GroupParamDescriptor* ParamSetDescriptor::defineGroupParam(const std::string& name) {
    return define<GroupParamDescriptor>(name, eGroupParam);
}
PageParamDescriptor* ParamSetDescriptor::definePageParam(const std::string& name) {
    return define<PageParamDescriptor>(name, ePageParam);
}

// Looks only at descriptors defined through this set; no host query is made, and an unknown name
// gives null.
ParamDescriptor* ParamSetDescriptor::getParamDescriptor(const std::string& name) const {
    auto found = descriptors_.find(name);
    return found == descriptors_.end() ? nullptr : found->second.get();
}

// Empty entries are stripped before appending, as in appendPageChild, and a page added twice is
// listed twice.
void ParamSetDescriptor::addPageToOrder(const PageParamDescriptor& page) {
    std::vector<std::string> order = paramSetProps_.propGetStringN(kOfxPluginPropParamPageOrder);
    order.erase(std::remove(order.begin(), order.end(), std::string()), order.end());
    order.push_back(page.getName());
    paramSetProps_.propSetStringN(kOfxPluginPropParamPageOrder, order);
}

// ---- instances ------------------------------------------------------------------------------------

Param::Param(const ParamSet* owner, const std::string& name, ParamTypeEnum type, OfxParamHandle handle)
    : owner_(owner), name_(name), type_(type), handle_(handle) {
    // The wrapper binds the host's property set at construction, so a failed lookup throws and no
    // Param is made.
    OfxPropertySetHandle props = nullptr;
    check(OFXS_PARAM_FN(paramGetPropertySet)(handle, &props));
    props_.propSetHandle(props);
}

Param::~Param() = default;

void Param::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }
void Param::setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel) {
    setLabelsOn(props_, label, shortLabel, longLabel);
}
void Param::setHint(const std::string& hint) { props_.propSetString(kOfxParamPropHint, hint); }
void Param::setEnabled(bool enabled) { props_.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }
void Param::setIsSecret(bool secret) { props_.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }
std::string Param::getLabel() const { return props_.propGetString(kOfxPropLabel); }
std::string Param::getHint() const { return props_.propGetString(kOfxParamPropHint); }
bool Param::getIsEnable() const { return props_.propGetInt(kOfxParamPropEnabled) != 0; }
bool Param::getIsSecret() const { return props_.propGetInt(kOfxParamPropSecret) != 0; }

unsigned int ValueParam::getNumKeys() const {
    unsigned int count = 0;
    check(OFXS_PARAM_FN(paramGetNumKeys)(handle_, &count));
    return count;
}

// A negative index is rejected before the unsigned cast, since -1 would otherwise become a very
// large key index.
double ValueParam::getKeyTime(int nthKey) const {
    if (nthKey < 0) throw Exception::Suite(kOfxStatErrBadIndex);
    double time = 0;
    check(OFXS_PARAM_FN(paramGetKeyTime)(handle_, static_cast<unsigned int>(nthKey), &time));
    return time;
}

int ValueParam::getKeyIndex(double time, KeySearchEnum searchDir) const {
    int index = -1;
    const OfxStatus status = OFXS_PARAM_FN(paramGetKeyIndex)(handle_, time, searchDir, &index);
    // kOfxStatFailed means no key lies in the searched direction, which becomes -1. Every other
    // non-OK status goes to check.
    if (status == kOfxStatFailed) return -1;  // no key there
    check(status);
    return index;
}

void ValueParam::deleteKeyAtTime(double time) { check(OFXS_PARAM_FN(paramDeleteKey)(handle_, time)); }
void ValueParam::deleteAllKeys() { check(OFXS_PARAM_FN(paramDeleteAllKeys)(handle_)); }
bool ValueParam::getIsAnimating() const { return props_.propGetInt(kOfxParamPropIsAnimating) != 0; }

// The suite's value calls take variadic pointers whose type must match the parameter's type; fetch
// holds to this by refusing a name requested as another type.
void DoubleParam::getValue(double& value) const { check(OFXS_PARAM_FN(paramGetValue)(handle_, &value)); }
// The initial 0 is only a starting value: getValue either overwrites it or throws.
double DoubleParam::getValue() const {
    double value = 0;
    getValue(value);
    return value;
}
void DoubleParam::getValueAtTime(double time, double& value) const {
    check(OFXS_PARAM_FN(paramGetValueAtTime)(handle_, time, &value));
}
double DoubleParam::getValueAtTime(double time) const {
    double value = 0;
    getValueAtTime(time, value);
    return value;
}
void DoubleParam::setValue(double value) { check(OFXS_PARAM_FN(paramSetValue)(handle_, value)); }
void DoubleParam::setValueAtTime(double time, double value) {
    check(OFXS_PARAM_FN(paramSetValueAtTime)(handle_, time, value));
}
// An instance default is a property write, unlike the value, which goes through the suite.
void DoubleParam::setDefault(double value) { props_.propSetDouble(kOfxParamPropDefault, value); }
double DoubleParam::getDefault() const { return props_.propGetDouble(kOfxParamPropDefault); }
void DoubleParam::setRange(double min, double max) {
    props_.propSetDouble(kOfxParamPropMin, min);
    props_.propSetDouble(kOfxParamPropMax, max);
}
void DoubleParam::getRange(double& min, double& max) const {
    min = props_.propGetDouble(kOfxParamPropMin);
    max = props_.propGetDouble(kOfxParamPropMax);
}
void DoubleParam::setDisplayRange(double min, double max) {
    props_.propSetDouble(kOfxParamPropDisplayMin, min);
    props_.propSetDouble(kOfxParamPropDisplayMax, max);
}
void DoubleParam::getDisplayRange(double& min, double& max) const {
    min = props_.propGetDouble(kOfxParamPropDisplayMin);
    max = props_.propGetDouble(kOfxParamPropDisplayMax);
}
void DoubleParam::setIncrement(double increment) { props_.propSetDouble(kOfxParamPropIncrement, increment); }

// A 2D value is passed as two separate out-pointers, x first and then y.
void Double2DParam::getValue(double& x, double& y) const {
    check(OFXS_PARAM_FN(paramGetValue)(handle_, &x, &y));
}
void Double2DParam::getValueAtTime(double time, double& x, double& y) const {
    check(OFXS_PARAM_FN(paramGetValueAtTime)(handle_, time, &x, &y));
}
void Double2DParam::setValue(double x, double y) { check(OFXS_PARAM_FN(paramSetValue)(handle_, x, y)); }
void Double2DParam::setValueAtTime(double time, double x, double y) {
    check(OFXS_PARAM_FN(paramSetValueAtTime)(handle_, time, x, y));
}
void Double2DParam::setDefault(double x, double y) { props_.propSetDoubleN(kOfxParamPropDefault, {x, y}); }

void IntParam::getValue(int& value) const { check(OFXS_PARAM_FN(paramGetValue)(handle_, &value)); }
int IntParam::getValue() const {
    int value = 0;
    getValue(value);
    return value;
}
void IntParam::getValueAtTime(double time, int& value) const {
    check(OFXS_PARAM_FN(paramGetValueAtTime)(handle_, time, &value));
}
int IntParam::getValueAtTime(double time) const {
    int value = 0;
    getValueAtTime(time, value);
    return value;
}
void IntParam::setValue(int value) { check(OFXS_PARAM_FN(paramSetValue)(handle_, value)); }
void IntParam::setValueAtTime(double time, int value) {
    check(OFXS_PARAM_FN(paramSetValueAtTime)(handle_, time, value));
}
void IntParam::setDefault(int value) { props_.propSetInt(kOfxParamPropDefault, value); }
int IntParam::getDefault() const { return props_.propGetInt(kOfxParamPropDefault); }
void IntParam::setRange(int min, int max) {
    props_.propSetInt(kOfxParamPropMin, min);
    props_.propSetInt(kOfxParamPropMax, max);
}
void IntParam::getRange(int& min, int& max) const {
    min = props_.propGetInt(kOfxParamPropMin);
    max = props_.propGetInt(kOfxParamPropMax);
}
void IntParam::setDisplayRange(int min, int max) {
    props_.propSetInt(kOfxParamPropDisplayMin, min);
    props_.propSetInt(kOfxParamPropDisplayMax, max);
}

// Booleans travel through the suite as int, so any non-zero value reads as true.
void BooleanParam::getValue(bool& value) const {
    int raw = 0;
    check(OFXS_PARAM_FN(paramGetValue)(handle_, &raw));
    value = raw != 0;
}
bool BooleanParam::getValue() const {
    bool value = false;
    getValue(value);
    return value;
}
void BooleanParam::getValueAtTime(double time, bool& value) const {
    int raw = 0;
    check(OFXS_PARAM_FN(paramGetValueAtTime)(handle_, time, &raw));
    value = raw != 0;
}
bool BooleanParam::getValueAtTime(double time) const {
    bool value = false;
    getValueAtTime(time, value);
    return value;
}
// Written as 1 or 0, matching the int form used when reading.
void BooleanParam::setValue(bool value) { check(OFXS_PARAM_FN(paramSetValue)(handle_, value ? 1 : 0)); }
void BooleanParam::setValueAtTime(double time, bool value) {
    check(OFXS_PARAM_FN(paramSetValueAtTime)(handle_, time, value ? 1 : 0));
}
void BooleanParam::setDefault(bool value) { props_.propSetInt(kOfxParamPropDefault, value ? 1 : 0); }
bool BooleanParam::getDefault() const { return props_.propGetInt(kOfxParamPropDefault) != 0; }

void ChoiceParam::getValue(int& index) const { check(OFXS_PARAM_FN(paramGetValue)(handle_, &index)); }
int ChoiceParam::getValue() const {
    int index = 0;
    getValue(index);
    return index;
}
void ChoiceParam::getValueAtTime(double time, int& index) const {
    check(OFXS_PARAM_FN(paramGetValueAtTime)(handle_, time, &index));
}
int ChoiceParam::getValueAtTime(double time) const {
    int index = 0;
    getValueAtTime(time, index);
    return index;
}
void ChoiceParam::setValue(int index) { check(OFXS_PARAM_FN(paramSetValue)(handle_, index)); }
void ChoiceParam::setValueAtTime(double time, int index) {
    check(OFXS_PARAM_FN(paramSetValueAtTime)(handle_, time, index));
}
void ChoiceParam::setDefault(int index) { props_.propSetInt(kOfxParamPropDefault, index); }
int ChoiceParam::getDefault() const { return props_.propGetInt(kOfxParamPropDefault); }
int ChoiceParam::getNOptions() const { return props_.propGetDimension(kOfxParamPropChoiceOption); }
// Appends at the current count, so the new label gets the next index.
void ChoiceParam::appendOption(const std::string& label) {
    props_.propSetString(kOfxParamPropChoiceOption, label, getNOptions());
}
void ChoiceParam::setOption(int index, const std::string& label) {
    props_.propSetString(kOfxParamPropChoiceOption, label, index);
}
void ChoiceParam::getOption(int index, std::string& label) const {
    label = props_.propGetString(kOfxParamPropChoiceOption, index);
}
void ChoiceParam::resetOptions() { props_.propReset(kOfxParamPropChoiceOption); }

// The suite hands back a char pointer that is copied into the string at once. A null pointer
// becomes an empty string.
void StrChoiceParam::getValue(std::string& enumValue) const {
    char* text = nullptr;
    check(OFXS_PARAM_FN(paramGetValue)(handle_, &text));
    enumValue = text ? text : "";
}
std::string StrChoiceParam::getValue() const {
    std::string value;
    getValue(value);
    return value;
}
void StrChoiceParam::getValueAtTime(double time, std::string& enumValue) const {
    char* text = nullptr;
    check(OFXS_PARAM_FN(paramGetValueAtTime)(handle_, time, &text));
    enumValue = text ? text : "";
}
void StrChoiceParam::setValue(const std::string& enumValue) {
    check(OFXS_PARAM_FN(paramSetValue)(handle_, enumValue.c_str()));
}
void StrChoiceParam::setDefault(const std::string& enumValue) {
    props_.propSetString(kOfxParamPropDefault, enumValue);
}
std::string StrChoiceParam::getDefault() const { return props_.propGetString(kOfxParamPropDefault); }
int StrChoiceParam::getNOptions() const { return props_.propGetDimension(kOfxParamPropChoiceOption); }
// Same pairing as the descriptor version: the enum value and the label share the index taken from
// the label count.
void StrChoiceParam::appendOption(const std::string& enumValue, const std::string& label) {
    const int index = getNOptions();
    props_.propSetString(kOfxParamPropChoiceEnum, enumValue, index);
    props_.propSetString(kOfxParamPropChoiceOption, label, index);
}
// One index reads the paired entries from both properties.
void StrChoiceParam::getOption(int index, std::string& enumValue, std::string& label) const {
    enumValue = props_.propGetString(kOfxParamPropChoiceEnum, index);
    label = props_.propGetString(kOfxParamPropChoiceOption, index);
}
void StrChoiceParam::resetOptions() {
    props_.propReset(kOfxParamPropChoiceEnum);
    props_.propReset(kOfxParamPropChoiceOption);
}

void StringParam::getValue(std::string& value) const {
    char* text = nullptr;
    check(OFXS_PARAM_FN(paramGetValue)(handle_, &text));
    value = text ? text : "";
}
std::string StringParam::getValue() const {
    std::string value;
    getValue(value);
    return value;
}
void StringParam::getValueAtTime(double time, std::string& value) const {
    char* text = nullptr;
    check(OFXS_PARAM_FN(paramGetValueAtTime)(handle_, time, &text));
    value = text ? text : "";
}
void StringParam::setValue(const std::string& value) { check(OFXS_PARAM_FN(paramSetValue)(handle_, value.c_str())); }
void StringParam::setDefault(const std::string& value) { props_.propSetString(kOfxParamPropDefault, value); }
std::string StringParam::getDefault() const { return props_.propGetString(kOfxParamPropDefault); }

ParamSet::~ParamSet() = default;

// Unlike the descriptor version, only the handle is stored; no property set is bound here.
void ParamSet::setParamSetHandle(OfxParamSetHandle handle) { paramSetHandle_ = handle; }

// Any non-OK status counts as absent, including host errors other than an unknown name.
bool ParamSet::paramExists(const std::string& name) const {
    OfxParamHandle handle = nullptr;
    OfxPropertySetHandle props = nullptr;
    return OFXS_PARAM_FN(paramGetHandle)(paramSetHandle_, name.c_str(), &handle, &props) == kOfxStatOK;
}

// Throws when the host knows no such name; an unlisted type string comes back as eDummyParam.
ParamTypeEnum ParamSet::getParamType(const std::string& name) const {
    OfxParamHandle handle = nullptr;
    OfxPropertySetHandle props = nullptr;
    check(OFXS_PARAM_FN(paramGetHandle)(paramSetHandle_, name.c_str(), &handle, &props));
    return mapParamTypeStringToEnum(PropertySet(props).propGetString(kOfxParamPropType));
}

// The first fetch of a name asks the host for its handle, checks the host's type string against
// the requested type, and caches a new T with this set as owner. Later fetches compare the cached
// type only. For example, fetchIntParam("gain") on a double parameter throws TypeRequest naming
// the integer type, both on the first call and on later ones.
template <class T>
T* ParamSet::fetch(const std::string& name, ParamTypeEnum type) {
    auto found = params_.find(name);
    if (found == params_.end()) {
        OfxParamHandle handle = nullptr;
        OfxPropertySetHandle props = nullptr;
        check(OFXS_PARAM_FN(paramGetHandle)(paramSetHandle_, name.c_str(), &handle, &props));
        const ParamTypeEnum actual = mapParamTypeStringToEnum(PropertySet(props).propGetString(kOfxParamPropType));
        if (actual != type)
            throw Exception::TypeRequest("parameter \"" + name + "\" is not of type " + mapParamTypeEnumToString(type));
        // The wrapper's constructor calls the host for its property set, so a failure there throws
        // and nothing is cached.
        found = params_.emplace(name, std::make_unique<T>(this, name, type, handle)).first;
    } else if (found->second->getType() != type) {
        throw Exception::TypeRequest("parameter \"" + name + "\" is not of type " + mapParamTypeEnumToString(type));
    }
    return static_cast<T*>(found->second.get());
}

DoubleParam* ParamSet::fetchDoubleParam(const std::string& name) { return fetch<DoubleParam>(name, eDoubleParam); }
Double2DParam* ParamSet::fetchDouble2DParam(const std::string& name) {
    return fetch<Double2DParam>(name, eDouble2DParam);
}
IntParam* ParamSet::fetchIntParam(const std::string& name) { return fetch<IntParam>(name, eIntParam); }
BooleanParam* ParamSet::fetchBooleanParam(const std::string& name) {
    return fetch<BooleanParam>(name, eBooleanParam);
}
ChoiceParam* ParamSet::fetchChoiceParam(const std::string& name) { return fetch<ChoiceParam>(name, eChoiceParam); }
StrChoiceParam* ParamSet::fetchStrChoiceParam(const std::string& name) {
    return fetch<StrChoiceParam>(name, eStrChoiceParam);
}
StringParam* ParamSet::fetchStringParam(const std::string& name) { return fetch<StringParam>(name, eStringParam); }
PushButtonParam* ParamSet::fetchPushButtonParam(const std::string& name) {
    return fetch<PushButtonParam>(name, ePushButtonParam);
}
GroupParam* ParamSet::fetchGroupParam(const std::string& name) { return fetch<GroupParam>(name, eGroupParam); }
PageParam* ParamSet::fetchPageParam(const std::string& name) { return fetch<PageParam>(name, ePageParam); }

// The name goes to the host with the begin call, and endEditBlock closes the block; the two are
// meant to be called as a pair.
void ParamSet::beginEditBlock(const std::string& name) {
    check(OFXS_PARAM_FN(paramEditBegin)(paramSetHandle_, name.c_str()));
}
void ParamSet::endEditBlock() { check(OFXS_PARAM_FN(paramEditEnd)(paramSetHandle_)); }

} // namespace OFX
