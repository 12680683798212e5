/*
 * Implements a test host that loads OpenFX image-effect plug-ins and drives them directly.
 * Host::load_bundle opens a bundle's Linux binary, wraps each image-effect plug-in in a
 * PluginRecord owned by HostImpl, and describes it; Plugin is a read-only facade over that record.
 * Host::create_instance copies a context descriptor's parameters and clips into an InstanceState,
 * runs the create-instance action, and shares the state with both the returned Instance and the
 * host's instance list. Instance accessors check the state's alive flag first. Setters validate
 * type and range, store the value or key, and report the edit through notify_param_changed.
 */
#include "testhost/test_host.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "testhost/host_internal.h"
#include "testhost/schemas.h"

namespace quenatix::testhost {

namespace {

// Flattens a parameter's properties into a ParamInfo snapshot. The animates and evaluate_on_change
// fields keep their ParamInfo defaults unless the property is present. Numeric properties come
// back as doubles whatever type they are stored with.
ParamInfo param_info(const ParamObject& param) {
    const PropertySet& p = param.props;
    ParamInfo info;
    info.name = param.name;
    info.type = param.type;
    info.label = p.get_string(kOfxPropLabel);
    info.short_label = p.get_string(kOfxPropShortLabel);
    info.long_label = p.get_string(kOfxPropLongLabel);
    info.hint = p.get_string(kOfxParamPropHint);
    info.script_name = p.get_string(kOfxParamPropScriptName);
    info.parent = p.get_string(kOfxParamPropParent);
    info.secret = p.get_int(kOfxParamPropSecret) != 0;
    info.enabled = p.get_int(kOfxParamPropEnabled) != 0;
    if (p.has(kOfxParamPropAnimates)) info.animates = p.get_int(kOfxParamPropAnimates) != 0;
    if (p.has(kOfxParamPropEvaluateOnChange)) info.evaluate_on_change = p.get_int(kOfxParamPropEvaluateOnChange) != 0;
    // Returns an empty vector when the property is absent or is neither Int nor Double. Int values
    // are widened, so an integer minimum of {0, 5} becomes {0.0, 5.0}.
    auto numbers = [&](const char* name) {
        std::vector<double> values;
        if (!p.has(name)) return values;
        if (p.type(name) == PropType::Int) {
            for (int v : p.get_ints(name)) values.push_back(v);
        } else if (p.type(name) == PropType::Double) {
            values = p.get_doubles(name);
        }
        return values;
    };
    // A text parameter keeps its default as a string, so the numeric default is read only for
    // parameters that hold a non-text value. Parameters without a value get an empty default.
    if (param.has_value() && !param.is_text()) info.default_value = numbers(kOfxParamPropDefault);
    if (param.is_text()) info.default_text = p.get_string(kOfxParamPropDefault);
    info.min = numbers(kOfxParamPropMin);
    info.max = numbers(kOfxParamPropMax);
    info.display_min = numbers(kOfxParamPropDisplayMin);
    info.display_max = numbers(kOfxParamPropDisplayMax);
    if (p.has(kOfxParamPropIncrement)) info.increment = p.get_double(kOfxParamPropIncrement);
    if (p.has(kOfxParamPropDoubleType)) info.double_type = p.get_string(kOfxParamPropDoubleType);
    if (p.has(kOfxParamPropChoiceOption)) info.options = p.get_strings(kOfxParamPropChoiceOption);
    if (p.has(kOfxParamPropChoiceEnum)) info.option_enums = p.get_strings(kOfxParamPropChoiceEnum);
    if (p.has(kOfxParamPropPageChild)) info.children = p.get_strings(kOfxParamPropPageChild);
    return info;
}

// Shared error for any access after the instance state has been marked dead, whether by
// destruction or by a failed create-instance.
Error gone() { return Error(error_codes::operation_failed, "the instance is gone"); }

// Succeeds only for a regular file. stat follows symlinks, so a link to a regular file also
// counts.
bool file_exists(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// ---- Plugin ---------------------------------------------------------------------------------------

const std::string& Plugin::identifier() const { return record_->identifier; }
// Dereferences the OfxPlugin pointer that load_bundle stored in the record.
unsigned int Plugin::version_major() const { return record_->plugin->pluginVersionMajor; }
unsigned int Plugin::version_minor() const { return record_->plugin->pluginVersionMinor; }
OfxStatus Plugin::load_status() const { return record_->load_status; }
OfxStatus Plugin::describe_status() const { return record_->describe_status; }

// The function-local static lets callers always receive a reference, even when describe produced
// no descriptor.
const PropertySet& Plugin::descriptor() const {
    static const PropertySet empty("no descriptor");
    return record_->descriptor ? record_->descriptor->props : empty;
}

// Returns a copy, so callers can keep it after the host changes.
std::vector<std::string> Plugin::contexts() const { return record_->contexts; }

// An unknown context reports kOfxStatErrUnknown. This cannot be told apart from a plug-in that
// actually answered that status.
OfxStatus Plugin::describe_in_context_status(const std::string& context) const {
    auto found = record_->context_status.find(context);
    return found == record_->context_status.end() ? kOfxStatErrUnknown : found->second;
}

// Points into the record's stored descriptor and stays valid only as long as the record exists.
const PropertySet* Plugin::context_descriptor(const std::string& context) const {
    auto found = record_->context_descriptors.find(context);
    return found == record_->context_descriptors.end() ? nullptr : &found->second->props;
}

// Yields one ParamInfo per descriptor parameter, in declaration order. An unknown context gives an
// empty vector.
std::vector<ParamInfo> Plugin::context_params(const std::string& context) const {
    std::vector<ParamInfo> result;
    auto found = record_->context_descriptors.find(context);
    if (found == record_->context_descriptors.end()) return result;
    for (const auto& param : found->second->params.params) result.push_back(param_info(*param));
    return result;
}

// Returns only the clip names, in descriptor order, or an empty vector for an unknown context.
std::vector<std::string> Plugin::context_clips(const std::string& context) const {
    std::vector<std::string> result;
    auto found = record_->context_descriptors.find(context);
    if (found == record_->context_descriptors.end()) return result;
    for (const auto& clip : found->second->clips) result.push_back(clip->name);
    return result;
}

// ---- Host -----------------------------------------------------------------------------------------

Host::Host(HostOptions options) : impl_(std::make_unique<HostImpl>(std::move(options))) {}
// Defined here, where HostImpl is a complete type, because std::unique_ptr must be able to destroy
// it.
Host::~Host() = default;

// Derives the binary path from the bundle name. For example, "/x/Blur.ofx.bundle/" is trimmed to
// "/x/Blur.ofx.bundle", which gives base "Blur.ofx.bundle", name "Blur" and binary
// "/x/Blur.ofx.bundle/Contents/Linux-x86-64/Blur.ofx". Only that architecture directory is tried.
Error Host::load_bundle(const std::string& bundle_path) {
    std::string bundle = bundle_path;
    while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
    const std::string suffix = ".ofx.bundle";
    // Using <= rejects a path that is only the suffix, which would otherwise leave an empty
    // plug-in name.
    if (bundle.size() <= suffix.size() || bundle.compare(bundle.size() - suffix.size(), suffix.size(), suffix) != 0)
        return Error(error_codes::not_supported_format, "not an OpenFX bundle: " + bundle_path);
    const std::size_t slash = bundle.find_last_of('/');
    const std::string base = bundle.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string name = base.substr(0, base.size() - suffix.size());
    const std::string binary = bundle + "/Contents/Linux-x86-64/" + name + ".ofx";
    if (!file_exists(binary)) return Error(error_codes::not_found, "no plug-in binary at " + binary);

    // RTLD_LOCAL keeps this binary's symbols from satisfying lookups in other loaded libraries.
    // RTLD_LAZY defers binding each function until its first call.
    void* library = dlopen(binary.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        return Error(error_codes::operation_failed, std::string("cannot load ") + binary + ": " + (reason ? reason : ""));
    }
    using CountFunction = int (*)();
    using GetFunction = OfxPlugin* (*)(int);
    using SetHostFunction = OfxStatus (*)(const OfxHost*);
    auto count = reinterpret_cast<CountFunction>(dlsym(library, "OfxGetNumberOfPlugins"));
    auto get = reinterpret_cast<GetFunction>(dlsym(library, "OfxGetPlugin"));
    // Both entry points are required. The library is closed before returning, so a rejected binary
    // leaves no open handle.
    if (!count || !get) {
        dlclose(library);
        return Error(error_codes::operation_failed, binary + " lacks OfxGetNumberOfPlugins or OfxGetPlugin");
    }
    // Optional: a binary that refuses the host is skipped without an error.
    if (auto set_host = reinterpret_cast<SetHostFunction>(dlsym(library, "OfxSetHost"))) {
        // On refusal the library is closed and not recorded, and the call still reports success
        // with no plug-ins added.
        if (set_host(&impl_->ofx_host) != kOfxStatOK) {
            dlclose(library);
            return {};
        }
    }
    // The handle is kept only after the binary has accepted the host.
    impl_->libraries.push_back(library);

    // The plug-in count is asked for once, and each index from 0 up to it is fetched.
    const int plugin_count = count();
    for (int i = 0; i < plugin_count; ++i) {
        OfxPlugin* plugin = get(i);
        // A null entry or a missing required field is logged as a problem and skipped, and the
        // remaining indices are still processed.
        if (!plugin || !plugin->pluginApi || !plugin->mainEntry || !plugin->setHost || !plugin->pluginIdentifier) {
            impl_->problem(binary + ": plug-in " + std::to_string(i) + " is incomplete");
            continue;
        }
        // Both the API name and the exact API version must match. Anything else is passed over
        // silently.
        if (std::string(plugin->pluginApi) != kOfxImageEffectPluginApi ||
            plugin->apiVersion != kOfxImageEffectPluginApiVersion)
            continue;  // another API: not ours to run
        // Each record lives on the heap behind a unique_ptr. Its address therefore survives growth
        // of the plugins vector, which the facade pointer and the reference below rely on.
        auto record = std::make_unique<PluginRecord>();
        record->host = impl_.get();
        record->plugin = plugin;
        record->identifier = plugin->pluginIdentifier;
        record->bundle_path = bundle;
        record->facade.reset(new Plugin(record.get()));
        // The plug-in gets the host struct before describe runs, so the describe action already
        // has host access.
        plugin->setHost(&impl_->ofx_host);
        // The reference is taken before the move, because record is empty after std::move.
        PluginRecord& added = *record;
        impl_->plugins.push_back(std::move(record));
        // describe receives the record already stored in the host's list, not the moved-from
        // local.
        impl_->describe(added);
    }
    return {};
}

// Facades come back in load order. Repeated calls return the same pointers.
std::vector<Plugin*> Host::plugins() const {
    std::vector<Plugin*> result;
    for (const auto& record : impl_->plugins) result.push_back(record->facade.get());
    return result;
}

// Returns the first loaded record with a matching identifier, or null if none matches.
Plugin* Host::find_plugin(const std::string& identifier) const {
    for (const auto& record : impl_->plugins)
        if (record->identifier == identifier) return record->facade.get();
    return nullptr;
}

Result<std::unique_ptr<Instance>> Host::create_instance(const std::string& identifier, const std::string& context,
                                                        const InstanceSetup& setup) {
    PluginRecord* record = nullptr;
    // The loop does not stop at a match, so when identifiers repeat across bundles, the last
    // loaded record is chosen.
    for (const auto& candidate : impl_->plugins)
        if (candidate->identifier == identifier) record = candidate.get();
    if (!record) return make_unexpected(Error(error_codes::not_found, "no plug-in " + identifier));
    // The context must be one the record lists in contexts. at() then throws std::out_of_range if
    // a listed context has no stored descriptor.
    if (std::find(record->contexts.begin(), record->contexts.end(), context) == record->contexts.end())
        return make_unexpected(Error(error_codes::not_supported_format, identifier + " was not described in " + context));
    const EffectObject& descriptor = *record->context_descriptors.at(context);

    // The state is shared because both the Instance and the host's instances list hold it. After
    // destruction, every holder sees alive == false.
    auto state = std::make_shared<InstanceState>();
    state->host = impl_.get();
    state->plugin = record;
    state->context = context;
    state->effect = std::make_unique<EffectObject>(impl_.get(), record, state.get(), &descriptor.props);
    EffectObject& effect = *state->effect;
    // The instance properties for the context are defined first, then limited to the writable
    // instance set.
    define_effect_instance_props(effect.props, context);
    effect.props.restrict_writes(writable_instance_props());
    // The page order is copied from the descriptor. The empty write list that follows leaves no
    // parameter-set property writable.
    effect.params.props.set_strings(kOfxPluginPropParamPageOrder,
                                    descriptor.params.props.get_strings(kOfxPluginPropParamPageOrder));
    effect.params.props.restrict_writes({});
    const SavedValues& saved = setup.saved;
    for (const auto& param : descriptor.params.params) {
        // Parameters named in setup.missing are left out of the instance entirely, so lookups by
        // their name report not_found.
        if (std::find(setup.missing.begin(), setup.missing.end(), param->name) != setup.missing.end()) continue;
        auto copy = std::make_unique<ParamObject>(&effect.params, param->name, param->type, &param->props);
        copy->props.restrict_writes(writable_param_instance_props());
        // Each copy starts at its default, and a saved value then overrides it.
        copy->reset_to_default();
        // Saved text is taken as is. Saved numbers must match the dimension: a 2-D parameter given
        // {1, 2, 3} aborts the whole create before the plug-in is called, and the partly built
        // state is discarded.
        if (auto value = saved.find(param->name); value != saved.end() && copy->has_value()) {
            if (copy->is_text())
                copy->text = value->second.text;
            else if (static_cast<int>(value->second.numbers.size()) == copy->dimensions())
                copy->value = value->second.numbers;
            else
                return make_unexpected(Error(error_codes::operation_failed, "saved value of " + param->name +
                                                                            " has the wrong dimension"));
        }
        effect.params.params.push_back(std::move(copy));
    }
    // Each clip starts with its first supported component, or RGBA when none are listed. Its
    // unmapped components are set to the same value. A clip starts connected unless its descriptor
    // marks it optional.
    for (const auto& clip : descriptor.clips) {
        auto copy = std::make_unique<ClipObject>(&effect, clip->name, &clip->props);
        define_clip_instance_props(copy->props);
        const std::vector<std::string> components = clip->props.get_strings(kOfxImageEffectPropSupportedComponents);
        const std::string first = components.empty() ? kOfxImageComponentRGBA : components.front();
        copy->props.set_string(kOfxImageEffectPropComponents, first);
        copy->props.set_string(kOfxImageClipPropUnmappedComponents, first);
        copy->props.set_int(kOfxImageClipPropConnected, clip->props.get_int(kOfxImageClipPropOptional) ? 0 : 1);
        copy->props.restrict_writes({});
        effect.clips.push_back(std::move(copy));
    }

    // creating is true only while the create-instance action runs.
    state->creating = true;
    const OfxStatus status = impl_->call(*record, kOfxActionCreateInstance, effect.handle(), nullptr, nullptr);
    state->creating = false;
    // On failure the state is marked dead and its effect freed. It is not added to the host's
    // instances, and no Instance is returned.
    if (status != kOfxStatOK) {
        state->alive = false;
        state->effect.reset();
        return make_unexpected(Error(error_codes::operation_failed, "create-instance answered " + status_name(status)));
    }
    // Successful states are also kept by the host, alongside the returned Instance.
    impl_->instances.push_back(state);
    return std::unique_ptr<Instance>(new Instance(state));
}

void Host::unload() { impl_->unload_all(); }

// The log getters return references without locking. Only the clear functions take log_mutex.
const std::vector<Message>& Host::messages() const { return impl_->messages; }
void Host::clear_messages() {
    std::lock_guard<std::mutex> lock(impl_->log_mutex);
    impl_->messages.clear();
}
const std::vector<ActionCall>& Host::calls() const { return impl_->calls; }
void Host::clear_calls() {
    std::lock_guard<std::mutex> lock(impl_->log_mutex);
    impl_->calls.clear();
}
const std::vector<std::string>& Host::problems() const { return impl_->problems; }
const std::vector<std::string>& Host::property_errors() const { return impl_->property_errors; }
void Host::clear_property_errors() {
    std::lock_guard<std::mutex> lock(impl_->log_mutex);
    impl_->property_errors.clear();
}
// This is the same OfxHost struct that load_bundle hands to each binary and plug-in.
OfxHost* Host::ofx_host() const { return &impl_->ofx_host; }
const PropertySet& Host::properties() const { return impl_->props; }

// ---- Instance -------------------------------------------------------------------------------------

Instance::~Instance() {
    // The destroy action runs only for a live instance. Afterwards the state is marked dead and
    // the effect freed, so the host's shared copy also reads as gone.
    InstanceState& s = *state_;
    if (!s.alive) return;
    s.host->call(*s.plugin, kOfxActionDestroyInstance, s.effect->handle(), nullptr, nullptr);
    s.alive = false;
    s.effect.reset();
}

const std::string& Instance::context() const { return state_->context; }

// Returns a null handle once the instance is gone.
OfxImageEffectHandle Instance::handle() const { return state_->alive ? state_->effect->handle() : nullptr; }

// A dead instance yields a static empty set instead of a dangling reference.
const PropertySet& Instance::properties() const {
    static const PropertySet empty("no instance");
    return state_->alive ? state_->effect->props : empty;
}

std::vector<ParamInfo> Instance::params() const {
    std::vector<ParamInfo> result;
    if (!state_->alive) return result;
    for (const auto& param : state_->effect->params.params) result.push_back(param_info(*param));
    return result;
}

Result<ParamInfo> Instance::param(const std::string& name) const {
    if (!state_->alive) return make_unexpected(gone());
    ParamObject* found = state_->effect->params.find(name);
    if (!found) return make_unexpected(Error(error_codes::not_found, "no parameter " + name));
    return param_info(*found);
}

// Starts from the stored page order, then appends pages that order omits, in declaration order.
// Names that are not page parameters are skipped. For example, order {"Main"} with pages Main and
// Advanced gives Main, then Advanced.
std::vector<PageInfo> Instance::pages() const {
    std::vector<PageInfo> result;
    if (!state_->alive) return result;
    const ParamSetObject& set = state_->effect->params;
    std::vector<std::string> order = set.props.get_strings(kOfxPluginPropParamPageOrder);
    for (const auto& param : set.params)
        if (param->type == kOfxParamTypePage && std::find(order.begin(), order.end(), param->name) == order.end())
            order.push_back(param->name);
    for (const std::string& name : order) {
        const ParamObject* page = set.find(name);
        if (!page || page->type != kOfxParamTypePage) continue;
        result.push_back(PageInfo{name, page->props.get_strings(kOfxParamPropPageChild)});
    }
    return result;
}

const PropertySet* Instance::param_properties(const std::string& name) const {
    if (!state_->alive) return nullptr;
    ParamObject* found = state_->effect->params.find(name);
    return found ? &found->props : nullptr;
}

const PropertySet* Instance::clip_properties(const std::string& name) const {
    if (!state_->alive) return nullptr;
    ClipObject* found = state_->effect->find_clip(name);
    return found ? &found->props : nullptr;
}

namespace {

// The parameter when it exists and passes the type test.
template <class Test>
Result<ParamObject*> find_param(InstanceState& s, const std::string& name, Test test, const char* wanted) {
    // Errors are checked in order: gone, then not_found for an unknown name, then
    // not_supported_format when the type test fails.
    if (!s.alive) return make_unexpected(gone());
    ParamObject* param = s.effect->params.find(name);
    if (!param) return make_unexpected(Error(error_codes::not_found, "no parameter " + name));
    if (!test(*param))
        return make_unexpected(Error(error_codes::not_supported_format, name + " is not " + std::string(wanted)));
    return param;
}

bool is_double(const ParamObject& p) { return p.type == kOfxParamTypeDouble; }
// Choices are stored as numeric indices, so the integer getters and setters accept them too.
bool is_int(const ParamObject& p) { return p.type == kOfxParamTypeInteger || p.type == kOfxParamTypeChoice; }
bool is_bool(const ParamObject& p) { return p.type == kOfxParamTypeBoolean; }
bool is_text(const ParamObject& p) { return p.is_text(); }
// Numeric covers every valued non-text parameter, including booleans, integers and choices.
bool is_numeric(const ParamObject& p) { return p.has_value() && !p.is_text(); }

// A user cannot enter a value outside the parameter's range.
Error check_range(const ParamObject& param, const std::vector<double>& values) {
    // Boolean and choice checks look only at the first value.
    const PropertySet& p = param.props;
    if (param.type == kOfxParamTypeBoolean) {
        if (values[0] != 0.0 && values[0] != 1.0) return Error(error_codes::bad_buffer, "a boolean is 0 or 1");
        return {};
    }
    // A choice index must lie in [0, option count). With 3 options, 0, 1 and 2 pass and 3 fails.
    if (param.type == kOfxParamTypeChoice) {
        const int options = p.dimension(kOfxParamPropChoiceOption);
        if (values[0] < 0 || values[0] >= options)
            return Error(error_codes::bad_buffer, param.name + " has no option " + std::to_string(values[0]));
        return {};
    }
    // Without a minimum, no range check is made. When a minimum is present, a maximum is read at
    // the same dimension index, as an int for integral parameters and as a double otherwise.
    if (!p.has(kOfxParamPropMin)) return {};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double min = param.integral() ? p.get_int(kOfxParamPropMin, static_cast<int>(i))
                                            : p.get_double(kOfxParamPropMin, static_cast<int>(i));
        const double max = param.integral() ? p.get_int(kOfxParamPropMax, static_cast<int>(i))
                                            : p.get_double(kOfxParamPropMax, static_cast<int>(i));
        if (!(values[i] >= min && values[i] <= max))  // NaN included
            return Error(error_codes::bad_buffer, param.name + " is limited to " + std::to_string(min) + " .. " +
                                                      std::to_string(max));
    }
    return {};
}

// The value is range-checked first, so a rejected edit leaves the parameter untouched and sends no
// notification.
Result<OfxStatus> apply(InstanceState& s, ParamObject& param, const std::vector<double>& values, const Change& change) {
    if (Error error = check_range(param, values)) return make_unexpected(error);
    // The edit time is the change's own time when given, otherwise the instance's current time.
    const double time = change.time.value_or(s.time);
    // If the parameter has keys at 0 and 10, an edit at time 5 adds a third key rather than
    // replacing the existing ones.
    if (param.keys.empty())
        param.value = values;
    else
        param.keys[time] = values;  // an animated parameter takes the edit as a key
    // The result is whatever status the change notification produces.
    return s.notify_param_changed(param, change.reason, time);
}

} // namespace

Result<double> Instance::get_double(const std::string& name, std::optional<double> time) const {
    Result<ParamObject*> param = find_param(*state_, name, is_double, "a double");
    if (!param) return make_unexpected(param.error());
    // Reads the first component at the requested time, or at the instance time when none is given.
    return param.value()->value_at(time.value_or(state_->time))[0];
}

Result<int> Instance::get_int(const std::string& name, std::optional<double> time) const {
    Result<ParamObject*> param = find_param(*state_, name, is_int, "an integer or a choice");
    if (!param) return make_unexpected(param.error());
    // Rounds to the nearest integer, so a stored 2.6 reads back as 3.
    return static_cast<int>(std::lround(param.value()->value_at(time.value_or(state_->time))[0]));
}

Result<bool> Instance::get_bool(const std::string& name, std::optional<double> time) const {
    Result<ParamObject*> param = find_param(*state_, name, is_bool, "a boolean");
    if (!param) return make_unexpected(param.error());
    // Any non-zero stored value reads as true.
    return param.value()->value_at(time.value_or(state_->time))[0] != 0.0;
}

Result<std::string> Instance::get_string(const std::string& name) const {
    Result<ParamObject*> param = find_param(*state_, name, is_text, "a text");
    if (!param) return make_unexpected(param.error());
    return param.value()->text;
}

Result<std::vector<double>> Instance::get_doubles(const std::string& name, std::optional<double> time) const {
    Result<ParamObject*> param = find_param(*state_, name, is_numeric, "numeric");
    if (!param) return make_unexpected(param.error());
    return param.value()->value_at(time.value_or(state_->time));
}

// Zero keys means the parameter holds a single static value.
Result<unsigned int> Instance::key_count(const std::string& name) const {
    Result<ParamObject*> param = find_param(*state_, name, is_numeric, "numeric");
    if (!param) return make_unexpected(param.error());
    return static_cast<unsigned int>(param.value()->keys.size());
}

Result<OfxStatus> Instance::set_double(const std::string& name, double value, const Change& change) {
    Result<ParamObject*> param = find_param(*state_, name, is_double, "a double");
    if (!param) return make_unexpected(param.error());
    return apply(*state_, *param.value(), {value}, change);
}

Result<OfxStatus> Instance::set_int(const std::string& name, int value, const Change& change) {
    Result<ParamObject*> param = find_param(*state_, name, is_int, "an integer or a choice");
    if (!param) return make_unexpected(param.error());
    return apply(*state_, *param.value(), {static_cast<double>(value)}, change);
}

Result<OfxStatus> Instance::set_bool(const std::string& name, bool value, const Change& change) {
    Result<ParamObject*> param = find_param(*state_, name, is_bool, "a boolean");
    if (!param) return make_unexpected(param.error());
    return apply(*state_, *param.value(), {value ? 1.0 : 0.0}, change);
}

Result<OfxStatus> Instance::set_string(const std::string& name, const std::string& value, const Change& change) {
    Result<ParamObject*> param = find_param(*state_, name, is_text, "a text");
    if (!param) return make_unexpected(param.error());
    ParamObject& p = *param.value();
    // A string choice accepts only one of its enum strings. Other text parameters accept any
    // value.
    if (p.type == kOfxParamTypeStrChoice) {
        const std::vector<std::string> enums = p.props.get_strings(kOfxParamPropChoiceEnum);
        if (std::find(enums.begin(), enums.end(), value) == enums.end())
            return make_unexpected(Error(error_codes::bad_buffer, name + " has no option " + value));
    }
    p.text = value;
    // Text is stored without keys and notified at the change time or the instance time.
    return state_->notify_param_changed(p, change.reason, change.time.value_or(state_->time));
}

Result<OfxStatus> Instance::set_doubles(const std::string& name, const std::vector<double>& values,
                                        const Change& change) {
    Result<ParamObject*> param = find_param(*state_, name, is_numeric, "numeric");
    if (!param) return make_unexpected(param.error());
    // The value count must equal the parameter's dimension before apply runs. An RGB parameter,
    // for example, takes exactly 3 values.
    if (static_cast<int>(values.size()) != param.value()->dimensions())
        return make_unexpected(Error(error_codes::bad_buffer, name + " takes " +
                                                                  std::to_string(param.value()->dimensions()) + " values"));
    return apply(*state_, *param.value(), values, change);
}

Result<OfxStatus> Instance::set_double_key(const std::string& name, double time, double value, const Change& change) {
    Result<ParamObject*> param = find_param(*state_, name, is_double, "a double");
    if (!param) return make_unexpected(param.error());
    ParamObject& p = *param.value();
    // Only parameters whose Animates property is non-zero take keys. Writing a key also sets
    // IsAnimating to 1.
    if (p.props.get_int(kOfxParamPropAnimates) == 0)
        return make_unexpected(Error(error_codes::not_supported_format, name + " does not animate"));
    if (Error error = check_range(p, {value})) return make_unexpected(error);
    p.keys[time] = {value};
    p.props.set_int(kOfxParamPropIsAnimating, 1);
    // Unlike the other setters, the notification time defaults to the key's time, not the instance
    // time.
    return state_->notify_param_changed(p, change.reason, change.time.value_or(time));
}

Result<OfxStatus> Instance::press_button(const std::string& name, const Change& change) {
    Result<ParamObject*> param =
        find_param(*state_, name, [](const ParamObject& p) { return p.type == kOfxParamTypePushButton; }, "a button");
    if (!param) return make_unexpected(param.error());
    // A button stores nothing. Pressing it only sends the change notification.
    return state_->notify_param_changed(*param.value(), change.reason, change.time.value_or(state_->time));
}

// Only stores the time used as the default by the getters and setters. The plug-in is not told.
void Instance::set_time(double time) { state_->time = time; }
double Instance::time() const { return state_->time; }

Error Instance::set_clip_format(const std::string& clip, const std::string& depth, const std::string& components) {
    if (!state_->alive) return gone();
    ClipObject* found = state_->effect->find_clip(clip);
    if (!found) return Error(error_codes::not_found, "no clip " + clip);
    // Accepts only float, 16-bit or 8-bit depth with RGBA components. The mapped and unmapped
    // properties are then given identical values.
    if (depth != kOfxBitDepthFloat && depth != kOfxBitDepthShort && depth != kOfxBitDepthByte)
        return Error(error_codes::not_supported_format, "the host offers float, 16-bit and 8-bit images only");
    if (components != kOfxImageComponentRGBA)
        return Error(error_codes::not_supported_format, "the host offers RGBA images only");
    found->props.set_string(kOfxImageEffectPropPixelDepth, depth);
    found->props.set_string(kOfxImageClipPropUnmappedPixelDepth, depth);
    found->props.set_string(kOfxImageEffectPropComponents, components);
    found->props.set_string(kOfxImageClipPropUnmappedComponents, components);
    return {};
}

OfxStatus Instance::sync_private_data() {
    if (!state_->alive) return kOfxStatErrBadHandle;
    // A dead instance returns kOfxStatErrBadHandle without calling the plug-in. The same holds for
    // purge_caches.
    return state_->host->call(*state_->plugin, kOfxActionSyncPrivateData, state_->effect->handle(), nullptr, nullptr);
}

OfxStatus Instance::purge_caches() {
    if (!state_->alive) return kOfxStatErrBadHandle;
    return state_->host->call(*state_->plugin, kOfxActionPurgeCaches, state_->effect->handle(), nullptr, nullptr);
}

int Instance::outstanding_images() const {
    // The image list is read under image_mutex, and the count is taken while the lock is held.
    std::lock_guard<std::mutex> lock(state_->image_mutex);
    return static_cast<int>(state_->images.size());
}

} // namespace quenatix::testhost
