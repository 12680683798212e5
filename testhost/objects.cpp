// The host's objects and its action runner: loading and describing plug-ins, instance-changed
// re-entry, and the logs a test reads back.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "ofx/api/ofx_status_names.h"
#include "testhost/host_internal.h"
#include "testhost/schemas.h"

namespace quenatix::testhost {

namespace {

// A function-local static, so the mutex exists on first use whatever the order of static
// initialisation; it guards live_hosts.
std::mutex& hosts_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Every constructed HostImpl not yet destroyed, in construction order: current() falls back to the
// last one and from_ofx_host searches the whole list.
std::vector<HostImpl*>& live_hosts() {
    static std::vector<HostImpl*> hosts;
    return hosts;
}

// The host whose call() is running; call() swaps itself in and restores the previous value, so
// nested calls through different hosts unwind correctly.
std::atomic<HostImpl*> g_current{nullptr};

// Deeper re-entry than this is a plug-in that keeps changing parameters in answer to their change.
constexpr int kMaxChangeDepth = 16;

} // namespace

// Falls back to the number for codes the name table lacks, e.g. an unknown 42 becomes "status 42".
std::string status_name(OfxStatus status) {
    const char* name = ofx_status_name(status);
    return name ? name : "status " + std::to_string(status);
}

// ---- objects --------------------------------------------------------------------------------------

ParamObject::ParamObject(ParamSetObject* owner_set, std::string param_name, std::string param_type,
                         const PropertySet* copy)
    : owner(owner_set), name(std::move(param_name)), type(std::move(param_type)),
      props(copy ? *copy : PropertySet("parameter")) {
    // The copy constructor keeps the source's kind, so the kind is renamed here after the
    // parameter; this lets property_error messages name the parameter.
    props.set_kind("parameter " + name);
    // From here until the destructor, is_handle(this, HandleKind::Param) is true.
    register_handle(this, HandleKind::Param);
}

ParamObject::~ParamObject() { unregister_handle(this); }

// param_dimensions returning zero marks a valueless type and a negative result marks text; the
// helpers below rely on that.
bool ParamObject::has_value() const { return param_dimensions(type) != 0; }
bool ParamObject::is_text() const { return param_dimensions(type) < 0; }
int ParamObject::dimensions() const { return param_dimensions(type); }
bool ParamObject::integral() const { return param_is_integral(type); }
// Boolean and choice values are never interpolated: value_at holds the earlier key until the next
// one.
bool ParamObject::stepped() const { return type == kOfxParamTypeBoolean || type == kOfxParamTypeChoice; }

// Keys are ordered by time and clamp at both ends. Example: keys 0 → {0} and 10 → {10}, time 2.5:
// lower_bound finds 10, f = 0.25, result {2.5}; a stepped type returns {0}.
std::vector<double> ParamObject::value_at(double time) const {
    // Without keys the plain value holds at every time.
    if (keys.empty()) return value;
    auto after = keys.lower_bound(time);
    // lower_bound gives the first key not earlier than time, so begin means time is at or before
    // the first key.
    if (after == keys.begin()) return after->second;
    if (after == keys.end()) return std::prev(after)->second;
    if (after->first == time) return after->second;
    auto before = std::prev(after);
    if (stepped()) return before->second;
    // before < time < after here, so f lies strictly between 0 and 1 and the denominator is never
    // zero.
    const double f = (time - before->first) / (after->first - before->first);
    // The result has as many components as the earlier key; both keys are expected to hold the
    // same count.
    std::vector<double> result(before->second.size());
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = before->second[i] + f * (after->second[i] - before->second[i]);
    return result;
}

// Clearing keys first makes value_at return the plain value again. Integral defaults are stored as
// ints and widened to doubles into value.
void ParamObject::reset_to_default() {
    keys.clear();
    if (!has_value()) return;
    if (is_text()) {
        text = props.get_string(kOfxParamPropDefault);
    } else if (integral()) {
        value.clear();
        for (int v : props.get_ints(kOfxParamPropDefault)) value.push_back(v);
    } else {
        value = props.get_doubles(kOfxParamPropDefault);
    }
}

// define_param_set_props fills in the set's properties before the set is handed out as a handle.
ParamSetObject::ParamSetObject(EffectObject* owner_effect) : effect(owner_effect), props("parameter set") {
    define_param_set_props(props);
    register_handle(this, HandleKind::ParamSet);
}

ParamSetObject::~ParamSetObject() { unregister_handle(this); }

// Linear scan; if two parameters share a name, the first one defined wins.
ParamObject* ParamSetObject::find(const std::string& name) const {
    for (const auto& param : params)
        if (param->name == name) return param.get();
    return nullptr;
}

ClipObject::ClipObject(EffectObject* owner, std::string clip_name, const PropertySet* copy)
    : effect(owner), name(std::move(clip_name)), props(copy ? *copy : PropertySet("clip")) {
    props.set_kind("clip " + name);
    register_handle(this, HandleKind::Clip);
}

ClipObject::~ClipObject() { unregister_handle(this); }

// A null state marks a descriptor. The copy lets describe seed each context descriptor with the
// general descriptor's properties.
EffectObject::EffectObject(HostImpl* owner, PluginRecord* record, InstanceState* state, const PropertySet* copy)
    : host(owner), plugin(record), instance(state), props(copy ? *copy : PropertySet("effect")), params(this) {
    props.set_kind(state ? "effect instance" : "effect descriptor");
    register_handle(this, HandleKind::Effect);
}

// Clips are destroyed, and so unregistered, while the effect itself is still a registered handle.
EffectObject::~EffectObject() {
    clips.clear();
    unregister_handle(this);
}

ClipObject* EffectObject::find_clip(const std::string& name) const {
    for (const auto& clip : clips)
        if (clip->name == name) return clip.get();
    return nullptr;
}

// ---- instance-changed -----------------------------------------------------------------------------

InstanceState::~InstanceState() = default;

// A change outside any bracket is wrapped in begin/end actions. A change made from inside the
// plug-in's own instance-changed action re-enters with bracket_depth 1, so no new bracket is
// opened. Each nesting raises change_depth: 16 nested calls run and the 17th is logged and fails.
OfxStatus InstanceState::notify_param_changed(ParamObject& param, const std::string& reason, double change_time) {
    // Calls made while the instance is being created, or after it is destroyed, are dropped and
    // report success, so a plug-in can set parameters during create-instance without being called
    // back.
    if (!alive || creating) return kOfxStatOK;  // nothing reaches an instance before create-instance returned
    if (change_depth >= kMaxChangeDepth) {
        host->problem("instance-changed re-entered more than " + std::to_string(kMaxChangeDepth) +
                      " times, at parameter " + param.name);
        return kOfxStatFailed;
    }
    // Begin and end get only the reason; the changed action also gets the type, name, time and a
    // render scale fixed at 1,1.
    PropertySet reason_args("instance-changed bracket arguments");
    reason_args.define_string(kOfxPropChangeReason, {reason}, 1, true);
    PropertySet args("instance-changed arguments");
    args.define_string(kOfxPropType, {kOfxTypeParameter}, 1, true);
    args.define_string(kOfxPropName, {param.name}, 1, true);
    args.define_string(kOfxPropChangeReason, {reason}, 1, true);
    args.define_double(kOfxPropTime, {change_time}, 1, true);
    args.define_double(kOfxImageEffectPropRenderScale, {1.0, 1.0}, 2, true);

    // A change outside any bracket gets one of its own.
    const bool bracket = bracket_depth == 0;
    if (bracket) {
        ++bracket_depth;
        // The begin action's status is ignored; only the changed action's status is returned.
        host->call(*plugin, kOfxActionBeginInstanceChanged, effect->handle(), &reason_args, nullptr, "", reason);
    }
    ++change_depth;
    const OfxStatus status =
        host->call(*plugin, kOfxActionInstanceChanged, effect->handle(), &args, nullptr, param.name, reason);
    --change_depth;
    // End is sent even when the changed action failed, so bracket_depth returns to zero.
    if (bracket) {
        host->call(*plugin, kOfxActionEndInstanceChanged, effect->handle(), &reason_args, nullptr, "", reason);
        --bracket_depth;
    }
    return status;
}

// ---- host -----------------------------------------------------------------------------------------

HostImpl::HostImpl(HostOptions host_options) : options(std::move(host_options)), props("host descriptor") {
    // The descriptor properties come from the options. ofx_host exposes their handle and
    // fetch_suite to plug-ins.
    define_host_props(props,
                      HostDescription{options.name, options.label, options.opencl, options.opencl, options.string_choice});
    ofx_host.host = props.handle();
    ofx_host.fetchSuite = fetch_suite;
    // Registration makes the host findable by from_ofx_host and current().
    std::lock_guard<std::mutex> lock(hosts_mutex());
    live_hosts().push_back(this);
}

HostImpl::~HostImpl() {
    // Plug-ins are destroyed and unloaded while this host is still registered, so suite calls they
    // make can find it.
    unload_all();
    {
        std::lock_guard<std::mutex> lock(hosts_mutex());
        auto& hosts = live_hosts();
        hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    }
    HostImpl* self = this;
    // g_current is cleared only if it still points at this host; another host's value is left
    // alone.
    g_current.compare_exchange_strong(self, nullptr);
}

// Prefers the host inside a running call. Otherwise the most recently constructed live host is
// used, or nullptr if there is none.
HostImpl* HostImpl::current() {
    if (HostImpl* host = g_current.load()) return host;
    std::lock_guard<std::mutex> lock(hosts_mutex());
    return live_hosts().empty() ? nullptr : live_hosts().back();
}

// Matches the host property-set handle given to plug-ins through ofx_host.host.
HostImpl* HostImpl::from_ofx_host(OfxPropertySetHandle handle) {
    std::lock_guard<std::mutex> lock(hosts_mutex());
    for (HostImpl* host : live_hosts())
        if (host->props.handle() == handle) return host;
    return nullptr;
}

// The entry is logged before the call, so nested actions appear after their parent with a larger
// depth. It is kept by index because nested calls append entries while mainEntry runs. log_mutex
// is not held across mainEntry, so the plug-in's callbacks can log.
OfxStatus HostImpl::call(PluginRecord& plugin, const char* action, const void* handle, PropertySet* in,
                         PropertySet* out, const std::string& name, const std::string& reason) {
    std::size_t index;
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        index = calls.size();
        calls.push_back(ActionCall{action, plugin.identifier, name, reason, depth, kOfxStatOK});
    }
    HostImpl* previous = g_current.exchange(this);
    ++depth;
    const OfxStatus status =
        plugin.plugin->mainEntry(action, handle, in ? in->handle() : nullptr, out ? out->handle() : nullptr);
    --depth;
    g_current.store(previous);
    // The status is filled in afterwards; until then the entry reads OK.
    std::lock_guard<std::mutex> lock(log_mutex);
    calls[index].status = status;
    return status;
}

void HostImpl::problem(const std::string& text) {
    std::lock_guard<std::mutex> lock(log_mutex);
    problems.push_back(text);
}

void HostImpl::add_message(Message message) {
    std::lock_guard<std::mutex> lock(log_mutex);
    messages.push_back(std::move(message));
}

// Logs as "kind: name: status"; a null set reads "bad handle" and a null name "(null)".
void HostImpl::property_error(const PropertySet* set, const char* name, OfxStatus status) {
    std::lock_guard<std::mutex> lock(log_mutex);
    property_errors.push_back((set ? set->kind() : std::string("bad handle")) + ": " + (name ? name : "(null)") +
                              ": " + status_name(status));
}

// The device is created lazily, once. After a failure cl stays empty, so the next call tries
// again.
Result<ClDevice*> HostImpl::opencl() {
    if (!cl) {
        Result<std::unique_ptr<ClDevice>> device = ClDevice::create();
        if (!device) return make_unexpected(device.error());
        cl = std::move(device).value();
    }
    return cl.get();
}

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The clips a context must have, by the standard.
std::vector<std::string> mandated_clips(const std::string& context) {
    // A filter must have both the source and the output clip; every other context only the output.
    if (context == kOfxImageEffectContextFilter)
        return {kOfxImageEffectSimpleSourceClipName, kOfxImageEffectOutputClipName};
    return {kOfxImageEffectOutputClipName};
}

} // namespace

// Checks each string-choice parameter and logs every default that is missing from its entries,
// instead of stopping at the first.
bool HostImpl::choice_defaults_listed(const EffectObject& descriptor, const std::string& where) {
    bool listed = true;
    for (const auto& param : descriptor.params.params) {
        if (param->type != kOfxParamTypeStrChoice) continue;
        const std::string value = param->props.get_string(kOfxParamPropDefault);
        if (contains(param->props.get_strings(kOfxParamPropChoiceEnum), value)) continue;
        problem(where + ": the default \"" + value + "\" of " + param->name + " is none of its entries");
        listed = false;
    }
    return listed;
}

// Runs load, then describe, then describe-in-context for each context. If load fails with anything
// other than OK or a default reply, loaded stays false, so unload_all never sends unload.
void HostImpl::describe(PluginRecord& record) {
    record.load_status = call(record, kOfxActionLoad, nullptr, nullptr, nullptr);
    if (record.load_status != kOfxStatOK && record.load_status != kOfxStatReplyDefault) return;
    record.loaded = true;
    record.descriptor = std::make_unique<EffectObject>(this, &record, nullptr);
    define_effect_descriptor_props(record.descriptor->props, record.bundle_path);
    // Describe must be trapped: the default reply is a failure too.
    record.describe_status = call(record, kOfxActionDescribe, record.descriptor->handle(), nullptr, nullptr);
    if (record.describe_status != kOfxStatOK) return;

    const std::vector<std::string> host_contexts = props.get_strings(kOfxImageEffectPropSupportedContexts);
    // Only contexts the host also supports are described; a context the plug-in lists twice is
    // skipped because it already has a descriptor.
    for (const std::string& context : record.descriptor->props.get_strings(kOfxImageEffectPropSupportedContexts)) {
        if (!contains(host_contexts, context) || record.context_descriptors.count(context)) continue;
        auto descriptor = std::make_unique<EffectObject>(this, &record, nullptr, &record.descriptor->props);
        PropertySet args("describe-in-context arguments");
        args.define_string(kOfxImageEffectPropContext, {context}, 1, true);
        OfxStatus status =
            call(record, kOfxImageEffectActionDescribeInContext, descriptor->handle(), &args, nullptr, context);
        // Clip and choice checks run only on success, and can turn success into kOfxStatErrValue.
        if (status == kOfxStatOK) {
            for (const std::string& clip : mandated_clips(context)) {
                if (!descriptor->find_clip(clip)) {
                    problem(record.identifier + " in " + context + " lacks the clip " + clip);
                    status = kOfxStatErrValue;
                }
            }
            if (options.check_choice_defaults && !choice_defaults_listed(*descriptor, record.identifier + " in " + context))
                status = kOfxStatErrValue;
        }
        record.context_status[context] = status;
        if (status == kOfxStatOK) record.contexts.push_back(context);
        // The descriptor and its status are kept even for failed contexts; only contexts that
        // passed go into contexts.
        record.context_descriptors[context] = std::move(descriptor);
    }
}

// Live instances are destroyed first, then loaded plug-ins are unloaded, and only then are the
// libraries closed, since each earlier step runs code inside them.
void HostImpl::unload_all() {
    for (const std::weak_ptr<InstanceState>& weak : instances) {
        if (std::shared_ptr<InstanceState> instance = weak.lock()) {
            // Instances already destroyed elsewhere, or whose state has expired, get no second
            // destroy.
            if (!instance->alive) continue;
            call(*instance->plugin, kOfxActionDestroyInstance, instance->effect->handle(), nullptr, nullptr);
            instance->alive = false;
            // Dropping the effect unregisters its handles, along with those of its clips and
            // parameters.
            instance->effect.reset();
        }
    }
    instances.clear();
    for (auto& record : plugins) {
        if (record->loaded) call(*record, kOfxActionUnload, nullptr, nullptr, nullptr);
        record->loaded = false;
    }
    plugins.clear();
    // Libraries are closed only after plugins is cleared, since the records point into the
    // libraries' code.
    for (void* library : libraries) dlclose(library);
    libraries.clear();
}

} // namespace quenatix::testhost
