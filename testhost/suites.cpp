// The suites the host serves. Every handle is checked against the registry; every refusal uses the
// status the standard names for it.
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "gpu/base/utils.h"
#include "testhost/host_internal.h"
#include "testhost/schemas.h"

namespace quenatix::testhost {

// Casts the pointer only when the registry lists it as an effect, so a freed or foreign pointer
// yields null instead of a dangling object. const_cast is needed because suite arguments arrive as
// const void*.
EffectObject* effect_from_handle(const void* handle) {
    return is_handle(handle, HandleKind::Effect) ? static_cast<EffectObject*>(const_cast<void*>(handle)) : nullptr;
}

namespace {

// ---- property suite -------------------------------------------------------------------------------

OfxStatus note(const PropertySet* props, const char* name, OfxStatus status) {
    // Reports each failed property call to the current host, if there is one, with the set (null
    // when the handle was bad) and the property name. The status is returned unchanged so callers
    // can write return note(...).
    if (status != kOfxStatOK) {
        if (HostImpl* host = HostImpl::current()) host->property_error(props, name, status);
    }
    return status;
}

// After the handle check, every rule on name, index, type and writability is left to
// PropertySet::plugin_set.
OfxStatus prop_set(OfxPropertySetHandle handle, const char* name, int index, PropValue value) {
    PropertySet* props = PropertySet::from_handle(handle);
    if (!props) return note(nullptr, name, kOfxStatErrBadHandle);
    return note(props, name, props->plugin_set(name, index, value));
}

// The array form of prop_set. The whole vector goes to plugin_set_n in a single call.
OfxStatus prop_set_n(OfxPropertySetHandle handle, const char* name, std::vector<PropValue> values) {
    PropertySet* props = PropertySet::from_handle(handle);
    if (!props) return note(nullptr, name, kOfxStatErrBadHandle);
    return note(props, name, props->plugin_set_n(name, values));
}

// The argument becomes the PropValue alternative of its own C++ type, so plugin_set learns the
// intended property type from the setter that was called.
OfxStatus propSetPointer(OfxPropertySetHandle h, const char* name, int index, void* value) {
    return prop_set(h, name, index, value);
}
// A null string is refused before a std::string is built from it, because constructing one from a
// null pointer is undefined behaviour.
OfxStatus propSetString(OfxPropertySetHandle h, const char* name, int index, const char* value) {
    if (!value) return note(PropertySet::from_handle(h), name, kOfxStatErrValue);
    return prop_set(h, name, index, std::string(value));
}
OfxStatus propSetDouble(OfxPropertySetHandle h, const char* name, int index, double value) {
    return prop_set(h, name, index, value);
}
// An int stays the int alternative of the variant and is not widened to double.
OfxStatus propSetInt(OfxPropertySetHandle h, const char* name, int index, int value) {
    return prop_set(h, name, index, value);
}

// Checks the count and the array, converts every element, and only then calls prop_set_n. An
// element that fails conversion therefore ends the call before anything is stored. A count of 0
// with a null array passes and hands plugin_set_n an empty vector.
template <class T, class Convert>
OfxStatus set_n(OfxPropertySetHandle h, const char* name, int count, const T* values, Convert convert) {
    // A negative count is reported as a bad index.
    if (count < 0) return note(PropertySet::from_handle(h), name, kOfxStatErrBadIndex);
    // A null array is accepted only when no elements are to be read from it.
    if (count > 0 && !values) return note(PropertySet::from_handle(h), name, kOfxStatErrValue);
    std::vector<PropValue> converted;
    for (int i = 0; i < count; ++i) {
        if (!convert(values[i], converted)) return note(PropertySet::from_handle(h), name, kOfxStatErrValue);
    }
    return prop_set_n(h, name, std::move(converted));
}

OfxStatus propSetPointerN(OfxPropertySetHandle h, const char* name, int count, void* const* values) {
    // Pointers are stored as given, null included.
    return set_n(h, name, count, values, [](void* v, std::vector<PropValue>& out) {
        out.emplace_back(v);
        return true;
    });
}
OfxStatus propSetStringN(OfxPropertySetHandle h, const char* name, int count, const char* const* values) {
    return set_n(h, name, count, values, [](const char* v, std::vector<PropValue>& out) {
        // A null element makes the whole array set fail with kOfxStatErrValue.
        if (!v) return false;
        out.emplace_back(std::string(v));
        return true;
    });
}
OfxStatus propSetDoubleN(OfxPropertySetHandle h, const char* name, int count, const double* values) {
    return set_n(h, name, count, values, [](double v, std::vector<PropValue>& out) {
        out.emplace_back(v);
        return true;
    });
}
OfxStatus propSetIntN(OfxPropertySetHandle h, const char* name, int count, const int* values) {
    return set_n(h, name, count, values, [](int v, std::vector<PropValue>& out) {
        out.emplace_back(v);
        return true;
    });
}

template <class T>
OfxStatus prop_get(OfxPropertySetHandle h, const char* name, int index, PropType type, T* value) {
    const PropertySet* props = PropertySet::from_handle(h);
    if (!props) return note(nullptr, name, kOfxStatErrBadHandle);
    // A bad handle is reported before a null output pointer, because the handle is checked first.
    if (!value) return note(props, name, kOfxStatErrValue);
    PropValue result;
    const OfxStatus status = props->plugin_get(name, index, type, result);
    if (status == kOfxStatOK) *value = std::get<T>(result);
    return note(props, name, status);
}

OfxStatus propGetPointer(OfxPropertySetHandle h, const char* name, int index, void** value) {
    return prop_get(h, name, index, PropType::Pointer, value);
}
OfxStatus propGetDouble(OfxPropertySetHandle h, const char* name, int index, double* value) {
    return prop_get(h, name, index, PropType::Double, value);
}
OfxStatus propGetInt(OfxPropertySetHandle h, const char* name, int index, int* value) {
    return prop_get(h, name, index, PropType::Int, value);
}
// Strings do not go through prop_get: the char* comes from plugin_get_string, and char* is not a
// PropValue alternative.
OfxStatus propGetString(OfxPropertySetHandle h, const char* name, int index, char** value) {
    const PropertySet* props = PropertySet::from_handle(h);
    if (!props) return note(nullptr, name, kOfxStatErrBadHandle);
    if (!value) return note(props, name, kOfxStatErrValue);
    return note(props, name, props->plugin_get_string(name, index, value));
}

// Reads count values after checking the dimension, so that a short property fails as a whole.
template <class Get, class T>
OfxStatus get_n(OfxPropertySetHandle h, const char* name, int count, T* values, Get get) {
    const PropertySet* props = PropertySet::from_handle(h);
    if (!props) return note(nullptr, name, kOfxStatErrBadHandle);
    if (count < 0) return note(props, name, kOfxStatErrBadIndex);
    if (count > 0 && !values) return note(props, name, kOfxStatErrValue);
    // Reading the dimension first makes a short property fail as a whole. Asking for 3 values of a
    // 2-value property gives kOfxStatErrBadIndex with nothing written, while asking for 1 of 2
    // reads only the first value.
    int dimension = 0;
    OfxStatus status = props->plugin_dimension(name, &dimension);
    if (status != kOfxStatOK) return note(props, name, status);
    if (count > dimension) return note(props, name, kOfxStatErrBadIndex);
    for (int i = 0; i < count; ++i) {
        // Each element goes through the single-value getter, which looks up the handle again and
        // reports its own failures through note. The status is therefore returned without calling
        // note a second time.
        status = get(h, name, i, &values[i]);
        if (status != kOfxStatOK) return status;
    }
    // A count of 0 succeeds without reading anything.
    return kOfxStatOK;
}

OfxStatus propGetPointerN(OfxPropertySetHandle h, const char* name, int count, void** values) {
    // The public single-value getters serve as Get, so each array read follows exactly the same
    // path as a single read.
    return get_n(h, name, count, values, propGetPointer);
}
OfxStatus propGetStringN(OfxPropertySetHandle h, const char* name, int count, char** values) {
    return get_n(h, name, count, values, propGetString);
}
OfxStatus propGetDoubleN(OfxPropertySetHandle h, const char* name, int count, double* values) {
    return get_n(h, name, count, values, propGetDouble);
}
OfxStatus propGetIntN(OfxPropertySetHandle h, const char* name, int count, int* values) {
    return get_n(h, name, count, values, propGetInt);
}

OfxStatus propReset(OfxPropertySetHandle h, const char* name) {
    PropertySet* props = PropertySet::from_handle(h);
    if (!props) return note(nullptr, name, kOfxStatErrBadHandle);
    return note(props, name, props->plugin_reset(name));
}

OfxStatus propGetDimension(OfxPropertySetHandle h, const char* name, int* count) {
    const PropertySet* props = PropertySet::from_handle(h);
    if (!props) return note(nullptr, name, kOfxStatErrBadHandle);
    if (!count) return note(props, name, kOfxStatErrValue);
    return note(props, name, props->plugin_dimension(name, count));
}

// Positional initialisation in the member order of OfxPropertySuiteV1: single setters, array
// setters, single getters, array getters, reset, dimension. Reordering these entries would wire
// the plug-in's calls to the wrong functions.
const OfxPropertySuiteV1 kPropertySuite = {
    propSetPointer,  propSetString,  propSetDouble,  propSetInt,      propSetPointerN, propSetStringN,
    propSetDoubleN,  propSetIntN,    propGetPointer, propGetString,   propGetDouble,   propGetInt,
    propGetPointerN, propGetStringN, propGetDoubleN, propGetIntN,     propReset,       propGetDimension,
};

// ---- image effect suite ---------------------------------------------------------------------------

ClipObject* clip_from_handle(const void* handle) {
    // Same registry check as effect_from_handle, for clips.
    return is_handle(handle, HandleKind::Clip) ? static_cast<ClipObject*>(const_cast<void*>(handle)) : nullptr;
}

// Works on both descriptors and instances, because both are EffectObjects.
OfxStatus getPropertySet(OfxImageEffectHandle h, OfxPropertySetHandle* props) {
    EffectObject* effect = effect_from_handle(h);
    if (!effect) return kOfxStatErrBadHandle;
    if (!props) return kOfxStatErrValue;
    *props = effect->props.handle();
    return kOfxStatOK;
}

OfxStatus getParamSet(OfxImageEffectHandle h, OfxParamSetHandle* params) {
    EffectObject* effect = effect_from_handle(h);
    if (!effect) return kOfxStatErrBadHandle;
    if (!params) return kOfxStatErrValue;
    *params = effect->params.handle();
    return kOfxStatOK;
}

// Clips can only be defined on a descriptor; an effect with an instance is refused. The name must
// be non-empty and unique within the effect. The returned properties handle stays valid after the
// move into effect->clips, because the unique_ptr moves but the ClipObject itself does not.
OfxStatus clipDefine(OfxImageEffectHandle h, const char* name, OfxPropertySetHandle* props) {
    EffectObject* effect = effect_from_handle(h);
    if (!effect) return kOfxStatErrBadHandle;
    if (effect->instance) return kOfxStatErrUnsupported;  // clips are declared, not added later
    if (!name || !*name) return kOfxStatErrValue;
    if (effect->find_clip(name)) return kOfxStatErrExists;
    auto clip = std::make_unique<ClipObject>(effect, name);
    define_clip_descriptor_props(clip->props, name);
    // The properties pointer is optional and is written only when given.
    if (props) *props = clip->props.handle();
    effect->clips.push_back(std::move(clip));
    return kOfxStatOK;
}

OfxStatus clipGetHandle(OfxImageEffectHandle h, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
    // Only instances hand out clip handles; a descriptor effect is reported as a bad handle. An
    // unknown clip name gives kOfxStatErrUnknown.
    EffectObject* effect = effect_from_handle(h);
    if (!effect || !effect->instance) return kOfxStatErrBadHandle;
    if (!name || !clip) return kOfxStatErrValue;
    ClipObject* found = effect->find_clip(name);
    if (!found) return kOfxStatErrUnknown;
    *clip = found->handle();
    if (props) *props = found->props.handle();
    return kOfxStatOK;
}

OfxStatus clipGetPropertySet(OfxImageClipHandle h, OfxPropertySetHandle* props) {
    ClipObject* clip = clip_from_handle(h);
    if (!clip) return kOfxStatErrBadHandle;
    if (!props) return kOfxStatErrValue;
    *props = clip->props.handle();
    return kOfxStatOK;
}

// The requested region is ignored. The call needs the owning effect to have an instance and passes
// the work to fetch_frame_image.
OfxStatus clipGetImage(OfxImageClipHandle h, OfxTime time, const OfxRectD*, OfxPropertySetHandle* image) {
    ClipObject* clip = clip_from_handle(h);
    if (!clip || !clip->effect->instance) return kOfxStatErrBadHandle;
    if (!image) return kOfxStatErrValue;
    return fetch_frame_image(*clip->effect->instance, *clip, time, image);
}

// All checks on the image handle are left to release_frame_image.
OfxStatus clipReleaseImage(OfxPropertySetHandle image) { return release_frame_image(image); }

// The time is ignored. When a frame is loaded and the source clip is connected, the source's pixel
// bounds are divided by the render scale to give canonical coordinates: bounds 0,0,960,540 at
// scale 0.5 become 0,0,1920,1080. Otherwise the result is the project extent starting at the
// origin.
OfxStatus clipGetRegionOfDefinition(OfxImageClipHandle h, OfxTime, OfxRectD* bounds) {
    ClipObject* clip = clip_from_handle(h);
    if (!clip || !clip->effect->instance) return kOfxStatErrBadHandle;
    if (!bounds) return kOfxStatErrValue;
    const InstanceState& instance = *clip->effect->instance;
    if (instance.has_frame && instance.source.connected) {
        const OfxRectI& b = instance.source.caller.bounds;
        const OfxPointD& s = instance.render_scale;
        *bounds = OfxRectD{b.x1 / s.x, b.y1 / s.y, b.x2 / s.x, b.y2 / s.y};
    } else {
        // get_doubles throws std::logic_error on an undefined name. On an instance,
        // define_effect_instance_props defines the extent as two values.
        const std::vector<double> extent = clip->effect->props.get_doubles(kOfxImageEffectPropProjectExtent);
        *bounds = OfxRectD{0, 0, extent[0], extent[1]};
    }
    return kOfxStatOK;
}

// Always returns 0, so the plug-in is never told to abort.
int abortEffect(OfxImageEffectHandle) { return 0; }

// The block's own address serves as its handle. locks counts lock calls not yet matched by
// unlocks.
struct ImageMemory {
    std::vector<unsigned char> data;
    int locks = 0;
};

// A null effect handle is accepted; a non-null one must be a registered effect. A failed
// allocation or resize throws std::bad_alloc, which becomes kOfxStatErrMemory. The block is
// registered before its handle is handed out, so later calls can check it.
OfxStatus imageMemoryAlloc(OfxImageEffectHandle h, size_t bytes, OfxImageMemoryHandle* memory) {
    if (h && !effect_from_handle(h)) return kOfxStatErrBadHandle;
    if (!memory) return kOfxStatErrValue;
    try {
        auto* block = new ImageMemory();
        block->data.resize(bytes);
        register_handle(block, HandleKind::ImageMemory);
        *memory = reinterpret_cast<OfxImageMemoryHandle>(block);
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    }
    return kOfxStatOK;
}

// The handle is unregistered before the delete, so the registry never lists freed memory. The lock
// count is not consulted.
OfxStatus imageMemoryFree(OfxImageMemoryHandle memory) {
    if (!is_handle(memory, HandleKind::ImageMemory)) return kOfxStatErrBadHandle;
    unregister_handle(memory);
    delete reinterpret_cast<ImageMemory*>(memory);
    return kOfxStatOK;
}

// Each lock call returns the same address, because the vector is never resized after allocation.
OfxStatus imageMemoryLock(OfxImageMemoryHandle memory, void** pointer) {
    if (!is_handle(memory, HandleKind::ImageMemory)) return kOfxStatErrBadHandle;
    if (!pointer) return kOfxStatErrValue;
    auto* block = reinterpret_cast<ImageMemory*>(memory);
    ++block->locks;
    *pointer = block->data.data();
    return kOfxStatOK;
}

// Unlocking more often than the block was locked fails with kOfxStatFailed and leaves the count at
// 0.
OfxStatus imageMemoryUnlock(OfxImageMemoryHandle memory) {
    if (!is_handle(memory, HandleKind::ImageMemory)) return kOfxStatErrBadHandle;
    auto* block = reinterpret_cast<ImageMemory*>(memory);
    if (block->locks == 0) return kOfxStatFailed;
    --block->locks;
    return kOfxStatOK;
}

// Positional initialisation in the member order of OfxImageEffectSuiteV1.
const OfxImageEffectSuiteV1 kImageEffectSuite = {
    getPropertySet, getParamSet,      clipDefine,       clipGetHandle,   clipGetPropertySet,
    clipGetImage,   clipReleaseImage, clipGetRegionOfDefinition, abortEffect, imageMemoryAlloc,
    imageMemoryFree, imageMemoryLock, imageMemoryUnlock,
};

// ---- parameter suite ------------------------------------------------------------------------------

ParamSetObject* param_set_from_handle(const void* handle) {
    // Same registry check as effect_from_handle, for parameter sets.
    return is_handle(handle, HandleKind::ParamSet) ? static_cast<ParamSetObject*>(const_cast<void*>(handle))
                                                   : nullptr;
}

ParamObject* param_from_handle(const void* handle) {
    return is_handle(handle, HandleKind::Param) ? static_cast<ParamObject*>(const_cast<void*>(handle)) : nullptr;
}

// A parameter of an instance that holds a value, or null.
ParamObject* value_param(OfxParamHandle handle, OfxStatus& status) {
    // A descriptor parameter has no values, so its handle is reported as bad. A parameter without
    // a value gives kOfxStatErrValue. Each value call of the suite starts here.
    ParamObject* param = param_from_handle(handle);
    if (!param || !param->owner->effect->instance) {
        status = kOfxStatErrBadHandle;  // descriptors have no values
        return nullptr;
    }
    if (!param->has_value()) {
        status = kOfxStatErrValue;
        return nullptr;
    }
    status = kOfxStatOK;
    return param;
}

// The order of the checks decides which status the plug-in sees: bad handle, then definition on an
// instance (unsupported), missing arguments (value), a type not in the table (unknown), a listed
// type marked unsupported, string choice while the host option is off (also unsupported), and a
// duplicate name (exists). A misspelled type therefore gives kOfxStatErrUnknown, while Custom
// gives kOfxStatErrUnsupported.
OfxStatus paramDefine(OfxParamSetHandle h, const char* type, const char* name, OfxPropertySetHandle* props) {
    ParamSetObject* set = param_set_from_handle(h);
    if (!set) return kOfxStatErrBadHandle;
    if (set->effect->instance) return kOfxStatErrUnsupported;  // parameters are declared in describe-in-context
    if (!type || !name || !*name) return kOfxStatErrValue;
    if (!param_type_known(type)) return kOfxStatErrUnknown;
    if (!param_type_supported(type)) return kOfxStatErrUnsupported;
    if (!set->effect->host->options.string_choice && std::string(type) == kOfxParamTypeStrChoice)
        return kOfxStatErrUnsupported;
    if (set->find(name)) return kOfxStatErrExists;
    auto param = std::make_unique<ParamObject>(set, name, type);
    define_param_props(param->props, type, name);
    // The host-only overlay flag is raised with the host-side set_int, which is not subject to
    // write protection.
    if (std::string(type) == kOfxParamTypeDouble2D && set->effect->host->options.overlay_handles)
        param->props.set_int(kOfxParamPropHasHostOverlayHandle, 1);
    if (props) *props = param->props.handle();
    set->params.push_back(std::move(param));
    return kOfxStatOK;
}

// Works on descriptor and instance parameter sets alike. An unknown name gives kOfxStatErrUnknown.
OfxStatus paramGetHandle(OfxParamSetHandle h, const char* name, OfxParamHandle* handle, OfxPropertySetHandle* props) {
    ParamSetObject* set = param_set_from_handle(h);
    if (!set) return kOfxStatErrBadHandle;
    if (!name || !handle) return kOfxStatErrValue;
    ParamObject* param = set->find(name);
    if (!param) return kOfxStatErrUnknown;
    *handle = param->handle();
    if (props) *props = param->props.handle();
    return kOfxStatOK;
}

OfxStatus paramSetGetPropertySet(OfxParamSetHandle h, OfxPropertySetHandle* props) {
    ParamSetObject* set = param_set_from_handle(h);
    if (!set) return kOfxStatErrBadHandle;
    if (!props) return kOfxStatErrValue;
    *props = set->props.handle();
    return kOfxStatOK;
}

OfxStatus paramGetPropertySet(OfxParamHandle h, OfxPropertySetHandle* props) {
    ParamObject* param = param_from_handle(h);
    if (!param) return kOfxStatErrBadHandle;
    if (!props) return kOfxStatErrValue;
    *props = param->props.handle();
    return kOfxStatOK;
}

// One pointer per dimension: int* for integral types, double* for the others, char** for text.
OfxStatus get_value(ParamObject& param, double time, va_list args) {
    // Text hands back a pointer into param.text rather than a copy.
    if (param.is_text()) {
        char** text = va_arg(args, char**);
        if (!text) return kOfxStatErrValue;
        *text = const_cast<char*>(param.text.c_str());
        return kOfxStatOK;
    }
    // One output pointer is taken from the arguments for each value returned by value_at.
    const std::vector<double> values = param.value_at(time);
    for (double value : values) {
        if (param.integral()) {
            int* out = va_arg(args, int*);
            // Integral values are stored as doubles and rounded to the nearest int, with halves
            // rounded away from zero: 2.5 becomes 3 and -2.5 becomes -3. A null pointer stops the
            // loop with kOfxStatErrValue, leaving earlier outputs already written.
            if (!out) return kOfxStatErrValue;
            *out = static_cast<int>(std::lround(value));
        } else {
            double* out = va_arg(args, double*);
            if (!out) return kOfxStatErrValue;
            *out = value;
        }
    }
    return kOfxStatOK;
}

// The values themselves: int for integral types, double for the others, const char* for text.
OfxStatus read_values(ParamObject& param, va_list args, std::vector<double>& values, std::string& text) {
    if (param.is_text()) {
        // The text is copied into a std::string, so the plug-in's buffer does not need to outlive
        // the call.
        const char* value = va_arg(args, const char*);
        if (!value) return kOfxStatErrValue;
        text = value;
        return kOfxStatOK;
    }
    values.clear();
    // Reads exactly dimensions() arguments, as int for integral types and as double otherwise,
    // matching what the caller passed. Each is stored widened to double.
    for (int i = 0; i < param.dimensions(); ++i)
        values.push_back(param.integral() ? static_cast<double>(va_arg(args, int)) : va_arg(args, double));
    return kOfxStatOK;
}

// Refreshes the animating flag from the key map. It then reports a plug-in edit to the instance,
// unless the instance is still being created. The instance is not null here, because value_param
// already checked it.
void after_plugin_set(ParamObject& param, double time) {
    param.props.set_int(kOfxParamPropIsAnimating, param.keys.empty() ? 0 : 1);
    InstanceState* instance = param.owner->effect->instance;
    if (!instance->creating) instance->notify_param_changed(param, kOfxChangePluginEdited, time);
}

// Reads the value at the instance's current time.
OfxStatus paramGetValue(OfxParamHandle h, ...) {
    OfxStatus status;
    ParamObject* param = value_param(h, status);
    if (!param) return status;
    va_list args;
    va_start(args, h);
    status = get_value(*param, param->owner->effect->instance->time, args);
    va_end(args);
    return status;
}

OfxStatus paramGetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
    OfxStatus status;
    ParamObject* param = value_param(h, status);
    if (!param) return status;
    va_list args;
    va_start(args, time);
    status = get_value(*param, time, args);
    va_end(args);
    return status;
}

// Derivatives and integrals are not offered by this host.
OfxStatus paramGetDerivative(OfxParamHandle, OfxTime, ...) { return kOfxStatErrUnsupported; }
OfxStatus paramGetIntegral(OfxParamHandle, OfxTime, OfxTime, ...) { return kOfxStatErrUnsupported; }

// Text replaces the stored string. A numeric parameter that already has keys gets a key at the
// current time, and one without keys gets its static value replaced. The arguments are fully read
// before anything changes, so a null text argument leaves the parameter untouched.
OfxStatus paramSetValue(OfxParamHandle h, ...) {
    OfxStatus status;
    ParamObject* param = value_param(h, status);
    if (!param) return status;
    std::vector<double> values;
    std::string text;
    va_list args;
    va_start(args, h);
    status = read_values(*param, args, values, text);
    va_end(args);
    if (status != kOfxStatOK) return status;
    const double now = param->owner->effect->instance->time;
    if (param->is_text()) {
        param->text = text;
    } else if (!param->keys.empty()) {
        param->keys[now] = values;  // an animated parameter takes the change as a key
    } else {
        param->value = values;
    }
    after_plugin_set(*param, now);
    return kOfxStatOK;
}

// Refused for text and for any parameter whose animates property is 0, which by default includes
// Boolean and Choice. Otherwise the values are always written as a key at exactly the given time,
// so a parameter without keys becomes animated.
OfxStatus paramSetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
    OfxStatus status;
    ParamObject* param = value_param(h, status);
    if (!param) return status;
    if (param->is_text() || param->props.get_int(kOfxParamPropAnimates) == 0) return kOfxStatErrValue;
    std::vector<double> values;
    std::string text;
    va_list args;
    va_start(args, time);
    status = read_values(*param, args, values, text);
    va_end(args);
    if (status != kOfxStatOK) return status;
    // The time is used as the key without tolerance, so setting at 10.0000001 adds a separate key
    // next to one at 10.
    param->keys[time] = values;
    after_plugin_set(*param, time);
    return kOfxStatOK;
}

OfxStatus paramGetNumKeys(OfxParamHandle h, unsigned int* count) {
    OfxStatus status;
    ParamObject* param = value_param(h, status);
    if (!param) return status;
    if (!count) return kOfxStatErrValue;
    *count = static_cast<unsigned int>(param->keys.size());
    return kOfxStatOK;
}

// nth counts keys in iteration order of the key container. An nth at or past the key count gives
// kOfxStatErrBadIndex.
OfxStatus paramGetKeyTime(OfxParamHandle h, unsigned int nth, OfxTime* time) {
    OfxStatus status;
    ParamObject* param = value_param(h, status);
    if (!param) return status;
    if (!time) return kOfxStatErrValue;
    if (nth >= param->keys.size()) return kOfxStatErrBadIndex;
    *time = std::next(param->keys.begin(), nth)->first;
    return kOfxStatOK;
}

// Two key times closer than this count as the same time.
constexpr double kKeyTolerance = 1e-6;

// Direction 0 finds a key at the given time, a negative direction the last key before it, and a
// positive direction the first key after it. This assumes keys are iterated in ascending time.
// With keys at 0, 10 and 20: time 10 gives index 1 for direction 0, index 0 for -1 and index 2 for
// +1, while time 25 with +1 gives kOfxStatFailed.
OfxStatus paramGetKeyIndex(OfxParamHandle h, OfxTime time, int direction, int* index) {
    OfxStatus status;
    ParamObject* param = value_param(h, status);
    if (!param) return status;
    if (!index) return kOfxStatErrValue;
    int i = 0;
    int found = -1;
    for (const auto& key : param->keys) {
        if (direction == 0 && std::fabs(key.first - time) <= kKeyTolerance) found = i;
        if (direction < 0 && key.first < time - kKeyTolerance) found = i;
        if (direction > 0 && key.first > time + kKeyTolerance && found < 0) found = i;
        ++i;
    }
    if (found < 0) return kOfxStatFailed;
    *index = found;
    return kOfxStatOK;
}

// Deletes the first key within tolerance of the time. When the last remaining key is deleted, its
// values become the static value, so the parameter keeps showing what that key held. No matching
// key gives kOfxStatErrBadIndex. No change notification is sent.
OfxStatus paramDeleteKey(OfxParamHandle h, OfxTime time) {
    OfxStatus status;
    ParamObject* param = value_param(h, status);
    if (!param) return status;
    for (auto key = param->keys.begin(); key != param->keys.end(); ++key) {
        if (std::fabs(key->first - time) <= kKeyTolerance) {
            if (param->keys.size() == 1) param->value = key->second;  // the last key leaves its value
            param->keys.erase(key);
            param->props.set_int(kOfxParamPropIsAnimating, param->keys.empty() ? 0 : 1);
            return kOfxStatOK;
        }
    }
    return kOfxStatErrBadIndex;
}

// Refused unless the host option allows it. Before the keys are cleared, the value at the
// instance's current time becomes the static value, so the parameter keeps what it showed at that
// time.
OfxStatus paramDeleteAllKeys(OfxParamHandle h) {
    OfxStatus status;
    ParamObject* param = value_param(h, status);
    if (!param) return status;
    if (!param->owner->effect->host->options.delete_keys) return kOfxStatErrUnsupported;
    if (!param->keys.empty()) {
        param->value = param->value_at(param->owner->effect->instance->time);
        param->keys.clear();
    }
    param->props.set_int(kOfxParamPropIsAnimating, 0);
    return kOfxStatOK;
}

// Copying between parameters is not offered.
OfxStatus paramCopy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) { return kOfxStatErrUnsupported; }

// Only the nesting depth is tracked. The name must be given but is not stored.
OfxStatus paramEditBegin(OfxParamSetHandle h, const char* name) {
    ParamSetObject* set = param_set_from_handle(h);
    if (!set) return kOfxStatErrBadHandle;
    if (!name) return kOfxStatErrValue;
    ++set->edit_depth;
    return kOfxStatOK;
}

OfxStatus paramEditEnd(OfxParamSetHandle h) {
    ParamSetObject* set = param_set_from_handle(h);
    if (!set) return kOfxStatErrBadHandle;
    // An end without a matching begin fails and leaves the depth at 0.
    if (set->edit_depth == 0) return kOfxStatFailed;
    --set->edit_depth;
    return kOfxStatOK;
}

// Positional initialisation in the member order of OfxParameterSuiteV1.
const OfxParameterSuiteV1 kParameterSuite = {
    paramDefine,      paramGetHandle,     paramSetGetPropertySet, paramGetPropertySet, paramGetValue,
    paramGetValueAtTime, paramGetDerivative, paramGetIntegral,    paramSetValue,       paramSetValueAtTime,
    paramGetNumKeys,  paramGetKeyTime,    paramGetKeyIndex,       paramDeleteKey,      paramDeleteAllKeys,
    paramCopy,        paramEditBegin,     paramEditEnd,
};

// ---- message suites -------------------------------------------------------------------------------


OfxStatus post_message(void* handle, const char* type, const char* id, const char* format, va_list args,
                       bool persistent) {
    // A non-null handle must be a registered effect and supplies its host. A null handle falls
    // back to the current host. Without a host the message fails with kOfxStatFailed.
    HostImpl* host = nullptr;
    if (handle) {
        EffectObject* effect = effect_from_handle(handle);
        if (!effect) return kOfxStatErrBadHandle;
        host = effect->host;
    } else {
        host = HostImpl::current();
    }
    if (!host) return kOfxStatFailed;
    // A null type becomes the empty string, which matches none of the known types.
    const std::string kind = type ? type : "";
    const bool known = kind == kOfxMessageFatal || kind == kOfxMessageError || kind == kOfxMessageWarning ||
                       kind == kOfxMessageMessage || kind == kOfxMessageLog || kind == kOfxMessageQuestion;
    // Persistent messages accept only error, warning and plain message; fatal, log and question
    // are refused there even though they are known. A refused type is reported to the host as a
    // problem and returned as kOfxStatErrValue.
    const bool allowed = known && (!persistent || kind == kOfxMessageError || kind == kOfxMessageWarning ||
                                   kind == kOfxMessageMessage);
    if (!allowed) {
        host->problem("message of unknown type \"" + kind + "\"");
        return kOfxStatErrValue;
    }
    // The host stores the type, the id (empty when null), the text built from the format and the
    // caller's arguments, the persistence flag and the handle.
    host->add_message(Message{kind, id ? id : "", quenatix::format_text(format, args), persistent, handle});
    // A question returns the reply configured in the host options; every other type returns
    // kOfxStatOK.
    return kind == kOfxMessageQuestion ? host->options.question_reply : kOfxStatOK;
}

OfxStatus message(void* handle, const char* type, const char* id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The variadic arguments are captured here and passed on as a va_list, so message and
    // setPersistentMessage differ only in the persistence flag.
    const OfxStatus status = post_message(handle, type, id, format, args, false);
    va_end(args);
    return status;
}

OfxStatus setPersistentMessage(void* handle, const char* type, const char* id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const OfxStatus status = post_message(handle, type, id, format, args, true);
    va_end(args);
    return status;
}

// Only the handle is checked. Nothing stored is removed.
OfxStatus clearPersistentMessage(void* handle) {
    if (handle && !effect_from_handle(handle)) return kOfxStatErrBadHandle;
    return kOfxStatOK;
}

// Version 1 has only message. Version 2 adds setting and clearing persistent messages.
const OfxMessageSuiteV1 kMessageSuiteV1 = {message};
const OfxMessageSuiteV2 kMessageSuiteV2 = {message, setPersistentMessage, clearPersistentMessage};

// ---- memory suite ---------------------------------------------------------------------------------

std::mutex& allocation_mutex() {
    // Function-local statics are created on first use, and C++11 makes that first use thread-safe.
    static std::mutex mutex;
    return mutex;
}

std::set<void*>& allocations() {
    // Holds every block handed out by memoryAlloc and not yet freed, and is guarded by
    // allocation_mutex.
    static std::set<void*> blocks;
    return blocks;
}

// A request for zero bytes still allocates one byte, so the plug-in gets a distinct non-null
// pointer to free later. The allocation happens before the lock is taken, so the lock covers only
// the insert.
OfxStatus memoryAlloc(void* handle, size_t bytes, void** data) {
    if (handle && !effect_from_handle(handle)) return kOfxStatErrBadHandle;
    if (!data) return kOfxStatErrValue;
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) return kOfxStatErrMemory;
    std::lock_guard<std::mutex> lock(allocation_mutex());
    allocations().insert(block);
    *data = block;
    return kOfxStatOK;
}

// Only pointers found in the set are freed. A null pointer, a foreign pointer or a second free
// gives kOfxStatErrBadHandle without calling free. The lock is released before free runs.
OfxStatus memoryFree(void* data) {
    {
        std::lock_guard<std::mutex> lock(allocation_mutex());
        if (allocations().erase(data) == 0) return kOfxStatErrBadHandle;
    }
    std::free(data);
    return kOfxStatOK;
}

const OfxMemorySuiteV1 kMemorySuite = {memoryAlloc, memoryFree};

// ---- multithread suite ----------------------------------------------------------------------------

thread_local unsigned int tThreadIndex = 0;
// Every thread starts with index 0 and not spawned, including the threads the plug-in calls in on.
thread_local bool tSpawned = false;

// hardware_concurrency may return 0 when the count is unknown, so the result is at least 1.
OfxStatus multiThreadNumCPUs(unsigned int* count) {
    if (!count) return kOfxStatErrValue;
    *count = std::max(1u, std::thread::hardware_concurrency());
    return kOfxStatOK;
}

// A thread count of 0 means one share per CPU. A call from the host's own threads starts one
// std::thread per share, marks each as spawned with its share index, and joins them all. The
// plug-in function's return value is not used.
OfxStatus multiThread(OfxThreadFunctionV1 function, unsigned int threads, void* argument) {
    if (!function) return kOfxStatErrValue;
    if (threads == 0) multiThreadNumCPUs(&threads);
    // A call from a worker thread does not start new threads. It runs the shares one after
    // another, each with its share index, then restores the worker's own index.
    if (tSpawned) {
        // Nested: the calling worker runs every share itself.
        const unsigned int own = tThreadIndex;
        for (unsigned int i = 0; i < threads; ++i) {
            tThreadIndex = i;
            function(i, threads, argument);
        }
        tThreadIndex = own;
        return kOfxStatOK;
    }
    std::vector<std::thread> workers;
    try {
        for (unsigned int i = 0; i < threads; ++i) {
            // The lambda captures by value, so each worker gets its own share index.
            workers.emplace_back([=] {
                tThreadIndex = i;
                tSpawned = true;
                function(i, threads, argument);
            });
        }
    } catch (const std::system_error&) {
        // When starting a thread fails, the workers already running are joined before
        // kOfxStatFailed is returned, so their shares still complete.
        for (std::thread& worker : workers) worker.join();
        return kOfxStatFailed;
    }
    for (std::thread& worker : workers) worker.join();
    return kOfxStatOK;
}

// Outside a multiThread call this is 0.
OfxStatus multiThreadIndex(unsigned int* index) {
    if (!index) return kOfxStatErrValue;
    *index = tThreadIndex;
    return kOfxStatOK;
}

int multiThreadIsSpawnedThread() { return tSpawned ? 1 : 0; }

// Recursive, and strict about unlocking from a thread that does not hold it.
struct HostMutex {
    // The inner mutex guards owner and count. owner has a meaning only while count is above 0, and
    // released wakes waiters when count drops to 0.
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    int count = 0;
};

// Same registry check as the other handle lookups, for mutexes.
HostMutex* mutex_from_handle(OfxMutexHandle handle) {
    return is_handle(handle, HandleKind::Mutex) ? reinterpret_cast<HostMutex*>(handle) : nullptr;
}

// A positive lockCount creates the mutex already held by the calling thread that many times. A
// negative count is refused.
OfxStatus mutexCreate(OfxMutexHandle* handle, int lockCount) {
    if (!handle || lockCount < 0) return kOfxStatErrValue;
    auto* created = new HostMutex();
    if (lockCount > 0) {
        created->owner = std::this_thread::get_id();
        created->count = lockCount;
    }
    register_handle(created, HandleKind::Mutex);
    *handle = reinterpret_cast<OfxMutexHandle>(created);
    return kOfxStatOK;
}

OfxStatus mutexDestroy(const OfxMutexHandle handle) {
    HostMutex* mutex = mutex_from_handle(handle);
    if (!mutex) return kOfxStatErrBadHandle;
    unregister_handle(mutex);
    delete mutex;
    return kOfxStatOK;
}

// The owning thread re-enters by raising the count. Any other thread waits until the count is 0;
// the predicate form of wait also covers spurious wakeups.
OfxStatus mutexLock(const OfxMutexHandle handle) {
    HostMutex* mutex = mutex_from_handle(handle);
    if (!mutex) return kOfxStatErrBadHandle;
    std::unique_lock<std::mutex> lock(mutex->mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (mutex->count > 0 && mutex->owner == self) {
        ++mutex->count;
        return kOfxStatOK;
    }
    mutex->released.wait(lock, [&] { return mutex->count == 0; });
    mutex->owner = self;
    mutex->count = 1;
    return kOfxStatOK;
}

// Fails when the mutex is not held or is held by another thread. When the count reaches 0, the
// owner is cleared and the inner lock is released before notify_one, so the woken waiter can take
// the inner mutex at once. One waiter is enough, since only one can become the owner.
OfxStatus mutexUnLock(const OfxMutexHandle handle) {
    HostMutex* mutex = mutex_from_handle(handle);
    if (!mutex) return kOfxStatErrBadHandle;
    std::unique_lock<std::mutex> lock(mutex->mutex);
    if (mutex->count == 0 || mutex->owner != std::this_thread::get_id()) return kOfxStatFailed;
    if (--mutex->count == 0) {
        mutex->owner = std::thread::id();
        lock.unlock();
        mutex->released.notify_one();
    }
    return kOfxStatOK;
}

// Fails only when another thread holds the mutex. Otherwise it takes or re-enters the mutex
// without waiting.
OfxStatus mutexTryLock(const OfxMutexHandle handle) {
    HostMutex* mutex = mutex_from_handle(handle);
    if (!mutex) return kOfxStatErrBadHandle;
    std::lock_guard<std::mutex> lock(mutex->mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (mutex->count > 0 && mutex->owner != self) return kOfxStatFailed;
    mutex->owner = self;
    ++mutex->count;
    return kOfxStatOK;
}

// Positional initialisation in the member order of OfxMultiThreadSuiteV1.
const OfxMultiThreadSuiteV1 kMultiThreadSuite = {
    multiThread, multiThreadNumCPUs, multiThreadIndex, multiThreadIsSpawnedThread, mutexCreate,
    mutexDestroy, mutexLock,         mutexUnLock,      mutexTryLock,
};

} // namespace

// The host handle must be one that HostImpl recognises. Suites are matched by name and exact
// version, and only the message suite offers two versions. The returned pointers refer to static
// tables that stay valid for the rest of the program; anything else gives null.
const void* fetch_suite(OfxPropertySetHandle host, const char* name, int version) {
    if (!name || !HostImpl::from_ofx_host(host)) return nullptr;
    const std::string suite = name;
    if (suite == kOfxPropertySuite && version == 1) return &kPropertySuite;
    if (suite == kOfxImageEffectSuite && version == 1) return &kImageEffectSuite;
    if (suite == kOfxParameterSuite && version == 1) return &kParameterSuite;
    if (suite == kOfxMessageSuite && version == 1) return &kMessageSuiteV1;
    if (suite == kOfxMessageSuite && version == 2) return &kMessageSuiteV2;
    if (suite == kOfxMemorySuite && version == 1) return &kMemorySuite;
    if (suite == kOfxMultiThreadSuite && version == 1) return &kMultiThreadSuite;
    return nullptr;
}

} // namespace quenatix::testhost
