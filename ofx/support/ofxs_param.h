/*
 * Declares the plug-in side of OFX parameters in two mirrored layers: descriptor classes used
 * while an effect is being described, and instance classes used on a live effect.
 * ParamSetDescriptor creates descriptors by name through one shared template and owns each of
 * them. ParamSet creates and caches the instance wrappers the same way, and each wrapper keeps a
 * pointer back to its owning set and the host's parameter handle. Both sets start with a null
 * parameter-set handle that setParamSetHandle replaces. Each object records a ParamTypeEnum, and a
 * request whose kind disagrees with the recorded kind is rejected.
 */
#pragma once
// Parameters: the descriptors a plug-in declares in describe-in-context, and the instance-side
// parameters it reads and writes afterwards.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ofx/support/ofxs_core.h"

namespace OFX {

// Kinds of parameter recorded by every descriptor and instance. The value is fixed at construction
// and compared when a name is defined or fetched again, so eChoiceParam and eStrChoiceParam count
// as different kinds even though both offer options.
enum ParamTypeEnum {
    eDummyParam = 0,
    eStringParam,
    eIntParam,
    eDoubleParam,
    eDouble2DParam,
    eBooleanParam,
    eChoiceParam,
    eStrChoiceParam,
    eGroupParam,
    ePageParam,
    ePushButtonParam,
};

// Interpretation of a double value, passed to setDoubleType on both the one- and two-dimensional
// double descriptors.
enum DoubleTypeEnum {
    eDoubleTypePlain = 0,
    eDoubleTypeAngle,
    eDoubleTypeScale,
    eDoubleTypeTime,
    eDoubleTypeAbsoluteTime,
    eDoubleTypeX,
    eDoubleTypeXAbsolute,
    eDoubleTypeY,
    eDoubleTypeYAbsolute,
    eDoubleTypeXY,
    eDoubleTypeXYAbsolute,
};

// Presentation of a string parameter, passed to StringParamDescriptor::setStringType.
enum StringTypeEnum {
    eStringTypeSingleLine = 0,
    eStringTypeMultiLine,
    eStringTypeFilePath,
    eStringTypeDirectoryPath,
    eStringTypeLabel,
    eStringTypeRichTextFormat,
};

// The sign gives the search direction from the given time. getKeyIndex takes this value and
// returns -1 when no key lies that way.
enum KeySearchEnum { eKeySearchBackwards = -1, eKeySearchNear = 0, eKeySearchForwards = 1 };

// Conversion in both directions between the enumerators and the type names the host uses for
// parameters.
const char* mapParamTypeEnumToString(ParamTypeEnum type);
ParamTypeEnum mapParamTypeStringToEnum(const std::string& type);

// ---- descriptors ----------------------------------------------------------------------------------

class GroupParamDescriptor;

// Common base of every descriptor. Copying is deleted because ParamSetDescriptor owns each
// descriptor through a unique_ptr and hands out raw pointers to it.
class ParamDescriptor {
public:
    ParamDescriptor(const std::string& name, ParamTypeEnum type, OfxPropertySetHandle props);
    virtual ~ParamDescriptor();
    ParamDescriptor(const ParamDescriptor&) = delete;
    ParamDescriptor& operator=(const ParamDescriptor&) = delete;

    const std::string& getName() const { return name_; }
    ParamTypeEnum getType() const { return type_; }
    PropertySet& getPropertySet() { return props_; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    void setHint(const std::string& hint);
    void setScriptName(const std::string& name);
    void setIsSecret(bool secret);
    void setEnabled(bool enabled);
    // Either overload places this parameter inside a group: one takes the group's descriptor, the
    // other only the group's name.
    void setParent(const GroupParamDescriptor& group);
    void setParent(const std::string& groupName);

protected:
    std::string name_;
    ParamTypeEnum type_;
    // Property set of this descriptor. The setters of this class and its subclasses write their
    // values into it.
    PropertySet props_;
};

// Parameters that hold a value.
class ValueParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    // Value-side flags shared by every parameter kind that carries a value. Push buttons, groups
    // and pages derive from ParamDescriptor directly and so do not have them.
    void setAnimates(bool animates);
    void setEvaluateOnChange(bool evaluate);
    void setIsPersistant(bool persistant);
    void setCanUndo(bool canUndo);
};

class DoubleParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(double value);
    // The hard limits of the value, as opposed to setDisplayRange, which covers only the span the
    // host's control shows.
    void setRange(double min, double max);
    void setDisplayRange(double min, double max);
    void setIncrement(double increment);
    void setDigits(int digits);
    // Takes a DoubleTypeEnum that tells the host what the number measures.
    void setDoubleType(DoubleTypeEnum type);
};

class Double2DParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(double x, double y);
    // The arguments give both minimums first, then both maximums, not x then y pairs. For example,
    // x in 0..1 and y in 0..2 is written setRange(0, 0, 1, 2).
    void setRange(double xmin, double ymin, double xmax, double ymax);
    void setDisplayRange(double xmin, double ymin, double xmax, double ymax);
    void setIncrement(double increment);
    void setDigits(int digits);
    void setDoubleType(DoubleTypeEnum type);
    // Whether the host draws its own handle for this kind of parameter.
    bool getHostHasNativeOverlayHandle() const;
    // Pairs with getHostHasNativeOverlayHandle: ask whether the host draws a handle before
    // choosing to rely on it.
    void setUseHostNativeOverlayHandle(bool use);
};

class IntParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(int value);
    void setRange(int min, int max);
    void setDisplayRange(int min, int max);
};

class BooleanParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(bool value);
};

class ChoiceParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    // The index refers to the options added with appendOption.
    void setDefault(int index);
    // With a label, the hint gains a line "<option>: <label>" for it.
    void appendOption(const std::string& option, const std::string& label = std::string());
    int getNOptions();
    void resetOptions();
};

// A choice whose value is the option's enumeration text.
class StrChoiceParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(const std::string& enumValue);
    // Unlike the integer choice, the label here has no default, and the value stored is enumValue
    // rather than a position.
    void appendOption(const std::string& enumValue, const std::string& label);
    int getNOptions();
    void resetOptions();
};

class StringParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(const std::string& value);
    void setStringType(StringTypeEnum type);
    // The flag is meant for the path kinds of StringTypeEnum.
    void setFilePathExists(bool exists);
};

class PushButtonParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
};

class GroupParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    // Sets whether the group is shown open.
    void setOpen(bool open);
};

class PageParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    // Appends to the page's children (OfxParamPropPageChild).
    void addChild(const ParamDescriptor& param);
    // Adds a layout gap instead of a parameter to the page's child list. The gap keeps its place
    // relative to the addChild calls around it.
    void addSkipRow();
    void addSkipColumn();
};

// The parameters of an effect descriptor. Defining a name twice returns the first descriptor when the
// type agrees and throws Exception::TypeRequest when it does not.
class ParamSetDescriptor {
public:
    ParamSetDescriptor() = default;
    // Destroying the set also destroys every descriptor it returned, so any pointer from a define
    // call becomes invalid.
    virtual ~ParamSetDescriptor();
    ParamSetDescriptor(const ParamSetDescriptor&) = delete;
    ParamSetDescriptor& operator=(const ParamSetDescriptor&) = delete;

    // Until this is called, the handle stays null.
    void setParamSetHandle(OfxParamSetHandle handle);
    OfxParamSetHandle getParamSetHandle() const { return paramSetHandle_; }
    PropertySet& getParamSetProps() { return paramSetProps_; }

    DoubleParamDescriptor* defineDoubleParam(const std::string& name);
    Double2DParamDescriptor* defineDouble2DParam(const std::string& name);
    IntParamDescriptor* defineIntParam(const std::string& name);
    BooleanParamDescriptor* defineBooleanParam(const std::string& name);
    ChoiceParamDescriptor* defineChoiceParam(const std::string& name);
    StrChoiceParamDescriptor* defineStrChoiceParam(const std::string& name);
    StringParamDescriptor* defineStringParam(const std::string& name);
    PushButtonParamDescriptor* definePushButtonParam(const std::string& name);
    GroupParamDescriptor* defineGroupParam(const std::string& name);
    PageParamDescriptor* definePageParam(const std::string& name);

    // Null when this descriptor has defined no parameter of that name.
    ParamDescriptor* getParamDescriptor(const std::string& name) const;
    // Appends a page to OfxPluginPropParamPageOrder.
    void addPageToOrder(const PageParamDescriptor& page);

private:
    // Shared body of every defineXxxParam: each public method passes its own ParamTypeEnum
    // together with the matching descriptor class as T.
    template <class T>
    T* define(const std::string& name, ParamTypeEnum type);

    OfxParamSetHandle paramSetHandle_ = nullptr;
    PropertySet paramSetProps_;
    // Owns every descriptor, keyed by name, so a second define of the same name can find the
    // first. A std::map keeps its keys sorted by name, so this container does not hold the
    // definition order. The order of pages is kept separately by addPageToOrder.
    std::map<std::string, std::unique_ptr<ParamDescriptor>> descriptors_;
};

// ---- instances ------------------------------------------------------------------------------------

class ParamSet;

// Base of every instance-side parameter. Copying is deleted because ParamSet owns each Param and
// its fetch methods return the same pointer on every call.
class Param {
public:
    Param(const ParamSet* owner, const std::string& name, ParamTypeEnum type, OfxParamHandle handle);
    virtual ~Param();
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    const std::string& getName() const { return name_; }
    ParamTypeEnum getType() const { return type_; }
    OfxParamHandle getHandle() const { return handle_; }
    PropertySet& getPropertySet() { return props_; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    void setHint(const std::string& hint);
    void setEnabled(bool enabled);
    void setIsSecret(bool secret);
    std::string getLabel() const;
    std::string getHint() const;
    bool getIsEnable() const;
    bool getIsSecret() const;

protected:
    // The ParamSet that fetched this parameter. It is not owned here.
    const ParamSet* owner_;
    std::string name_;
    ParamTypeEnum type_;
    // Host handle through which the getters and setters reach this parameter's value and
    // properties.
    OfxParamHandle handle_;
    PropertySet props_;
};

class ValueParam : public Param {
public:
    using Param::Param;
    // The key count is unsigned, while getKeyTime takes a signed index.
    unsigned int getNumKeys() const;
    double getKeyTime(int nthKey) const;
    // -1 when there is no key in that direction.
    int getKeyIndex(double time, KeySearchEnum searchDir) const;
    void deleteKeyAtTime(double time);
    void deleteAllKeys();
    bool getIsAnimating() const;
};

class DoubleParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    // Each getter comes in two forms: one fills an out-parameter, the other returns the value.
    void getValue(double& value) const;
    double getValue() const;
    // Reads the value at the given time rather than the current value.
    void getValueAtTime(double time, double& value) const;
    double getValueAtTime(double time) const;
    void setValue(double value);
    void setValueAtTime(double time, double value);
    void setDefault(double value);
    double getDefault() const;
    void setRange(double min, double max);
    void getRange(double& min, double& max) const;
    void setDisplayRange(double min, double max);
    void getDisplayRange(double& min, double& max) const;
    void setIncrement(double increment);
};

class Double2DParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    // The two-dimensional parameter has only the out-parameter forms, one for x and one for y.
    void getValue(double& x, double& y) const;
    void getValueAtTime(double time, double& x, double& y) const;
    void setValue(double x, double y);
    void setValueAtTime(double time, double x, double y);
    void setDefault(double x, double y);
};

class IntParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    void getValue(int& value) const;
    int getValue() const;
    void getValueAtTime(double time, int& value) const;
    int getValueAtTime(double time) const;
    void setValue(int value);
    void setValueAtTime(double time, int value);
    void setDefault(int value);
    int getDefault() const;
    void setRange(int min, int max);
    void getRange(int& min, int& max) const;
    void setDisplayRange(int min, int max);
};

class BooleanParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    void getValue(bool& value) const;
    bool getValue() const;
    void getValueAtTime(double time, bool& value) const;
    bool getValueAtTime(double time) const;
    void setValue(bool value);
    void setValueAtTime(double time, bool value);
    void setDefault(bool value);
    bool getDefault() const;
};

class ChoiceParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    void getValue(int& index) const;
    int getValue() const;
    void getValueAtTime(double time, int& index) const;
    int getValueAtTime(double time) const;
    void setValue(int index);
    void setValueAtTime(double time, int index);
    void setDefault(int index);
    int getDefault() const;
    int getNOptions() const;
    // Options can also be changed on an instance. The instance form of appendOption takes only a
    // label.
    void appendOption(const std::string& label);
    void setOption(int index, const std::string& label);
    void getOption(int index, std::string& label) const;
    void resetOptions();
};

class StrChoiceParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    // The value is the enumeration text of the selected option, not its position.
    void getValue(std::string& enumValue) const;
    std::string getValue() const;
    void getValueAtTime(double time, std::string& enumValue) const;
    void setValue(const std::string& enumValue);
    void setDefault(const std::string& enumValue);
    std::string getDefault() const;
    int getNOptions() const;
    void appendOption(const std::string& enumValue, const std::string& label);
    // Returns both the enumeration text and the label of the option at that position.
    void getOption(int index, std::string& enumValue, std::string& label) const;
    void resetOptions();
};

class StringParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    void getValue(std::string& value) const;
    std::string getValue() const;
    void getValueAtTime(double time, std::string& value) const;
    void setValue(const std::string& value);
    void setDefault(const std::string& value);
    std::string getDefault() const;
};

// Push buttons, groups and pages carry no value, so they derive from Param rather than ValueParam.
class PushButtonParam : public Param {
public:
    using Param::Param;
};

class GroupParam : public Param {
public:
    using Param::Param;
};

class PageParam : public Param {
public:
    using Param::Param;
};

// The parameters of an effect instance. Fetching the same name twice returns the same object; asking
// for a name the host does not have throws Exception::Suite(kOfxStatErrUnknown), asking for the wrong
// kind throws Exception::TypeRequest.
class ParamSet {
public:
    ParamSet() = default;
    // Destroying the set also destroys every Param it returned.
    virtual ~ParamSet();
    ParamSet(const ParamSet&) = delete;
    ParamSet& operator=(const ParamSet&) = delete;

    void setParamSetHandle(OfxParamSetHandle handle);
    OfxParamSetHandle getParamSetHandle() const { return paramSetHandle_; }

    // Asks the host's parameter suite for a handle of that name.
    bool paramExists(const std::string& name) const;
    // Reports the kind the host holds for the name. The fetch template needs this to reject a
    // request for the wrong kind.
    ParamTypeEnum getParamType(const std::string& name) const;

    DoubleParam* fetchDoubleParam(const std::string& name);
    Double2DParam* fetchDouble2DParam(const std::string& name);
    IntParam* fetchIntParam(const std::string& name);
    BooleanParam* fetchBooleanParam(const std::string& name);
    ChoiceParam* fetchChoiceParam(const std::string& name);
    StrChoiceParam* fetchStrChoiceParam(const std::string& name);
    StringParam* fetchStringParam(const std::string& name);
    PushButtonParam* fetchPushButtonParam(const std::string& name);
    GroupParam* fetchGroupParam(const std::string& name);
    PageParam* fetchPageParam(const std::string& name);

    // Groups value changes into one undoable step on hosts that support it.
    void beginEditBlock(const std::string& name);
    // Closes the block opened by beginEditBlock. Calls should come in matching pairs around the
    // changes to be grouped.
    void endEditBlock();

private:
    // Shared body of the fetchXxxParam methods. It returns the cached object when the name was
    // fetched before, and otherwise checks that the parameter exists and has the requested kind
    // before creating T.
    template <class T>
    T* fetch(const std::string& name, ParamTypeEnum type);

    OfxParamSetHandle paramSetHandle_ = nullptr;
    // Cache of the fetched wrappers. Each one lives as long as this set, which lets repeated
    // fetches return the same pointer.
    std::map<std::string, std::unique_ptr<Param>> params_;
};

} // namespace OFX
