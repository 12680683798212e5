#pragma once
// A small, strict OpenFX host for tests and command-line tools: it loads a bundle with dlopen, runs
// load/describe/describe-in-context/create-instance/render/destroy/unload, serves the property,
// image-effect, parameter, message, memory and multithread suites, and hands images over in host
// memory or as OpenCL buffers or images on its own OpenCL queue.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/base/error.h"
#include "ofx/api/ofx_api.h"
#include "testhost/property_set.h"

namespace quenatix::testhost {

enum class ImageMode { host_memory, opencl_buffer, opencl_image };

// "kOfxStatOK", "kOfxStatErrValue", ...
std::string status_name(OfxStatus status);

// A caller's RGBA float picture: data addresses the pixel (bounds.x1, bounds.y1); rows follow each
// other row_bytes apart (negative when the rows are stored top-down).
struct HostImage {
    void* data = nullptr;
    OfxRectI bounds{0, 0, 0, 0};
    int row_bytes = 0;
};

// An RGBA float picture in host memory, optionally with padded rows or stored top-down.
class FloatImage {
public:
    FloatImage(OfxRectI bounds, int padding_floats = 0, bool top_down = false);
    float* pixel(int x, int y);
    const float* pixel(int x, int y) const;
    HostImage view();
    const OfxRectI& bounds() const { return bounds_; }
    int width() const { return bounds_.x2 - bounds_.x1; }
    int height() const { return bounds_.y2 - bounds_.y1; }
    void fill(float r, float g, float b, float a);

private:
    OfxRectI bounds_;
    int row_floats_;
    bool top_down_;
    std::vector<float> storage_;
};

struct RenderRequest {
    double time = 0;
    HostImage source;  // no data: the source clip is not connected for this render
    HostImage output;
    std::optional<OfxRectI> window;  // the output bounds when absent
    ImageMode mode = ImageMode::host_memory;
    OfxPointD render_scale{1.0, 1.0};
};

struct RenderResult {
    OfxStatus status = kOfxStatOK;  // of the first action that failed, else of render
    bool identity = false;          // the plug-in asked for a clip to be passed through; the host copied it
    std::string identity_clip;
};

struct Message {
    std::string type;
    std::string id;
    std::string text;
    bool persistent = false;
    const void* effect = nullptr;
};

// One action the host ran. depth counts actions already running when it started (re-entry).
struct ActionCall {
    std::string action;
    std::string plugin;
    std::string name;    // parameter or clip of an instance-changed action, context of describe-in-context
    std::string reason;  // change reason of the instance-changed actions
    int depth = 0;
    OfxStatus status = kOfxStatOK;
};

struct ParamInfo {
    std::string name;
    std::string type;
    std::string label;
    std::string short_label;
    std::string long_label;
    std::string hint;
    std::string script_name;
    std::string parent;
    bool secret = false;
    bool enabled = true;
    bool animates = false;
    bool evaluate_on_change = false;
    // Numbers of every numeric type (ints widened); empty for types without them.
    std::vector<double> default_value;
    std::vector<double> min;
    std::vector<double> max;
    std::vector<double> display_min;
    std::vector<double> display_max;
    double increment = 0;
    std::string double_type;
    std::string default_text;  // string and string-choice defaults
    std::vector<std::string> options;
    std::vector<std::string> option_enums;
    std::vector<std::string> children;  // page children
};

struct PageInfo {
    std::string name;
    std::vector<std::string> children;
};

// How a value change reaches the plug-in.
struct Change {
    std::string reason = kOfxChangeUserEdited;
    std::optional<double> time;  // the instance's current time when absent
};

// A value a saved project brings back: numbers for numeric parameters, text for strings and string
// choices. The host sets it before create-instance, as it does when a project is reopened.
struct SavedValue {
    std::vector<double> numbers;
    std::string text;
};
using SavedValues = std::map<std::string, SavedValue>;

struct InstanceSetup {
    SavedValues saved;
    // Parameters of the descriptor that the instance does not get, as a host that cannot make them.
    std::vector<std::string> missing;
};

struct HostOptions {
    std::string name = "quenatix.testhost";
    std::string label = "Quenatix test host";
    bool opencl = true;  // offer OpenCL buffers and images
    bool overlay_handles = false;  // draw handles of its own for two-dimensional doubles
    OfxStatus question_reply = kOfxStatReplyYes;
    // false: like a host before OFX 1.5, it announces no string choice parameters and refuses to
    // define one (kOfxStatErrUnsupported).
    bool string_choice = true;
    // false: like a host without animation, it answers "delete all keys" with kOfxStatErrUnsupported.
    bool delete_keys = true;
    // true: like a host that builds its menus from the description, it refuses a context in which a
    // string choice's default is none of its entries.
    bool check_choice_defaults = false;
};

class Host;
struct HostImpl;
struct PluginRecord;
struct InstanceState;

// A plug-in of a loaded bundle, described in every context both sides support.
class Plugin {
public:
    const std::string& identifier() const;
    unsigned int version_major() const;
    unsigned int version_minor() const;
    OfxStatus load_status() const;
    OfxStatus describe_status() const;
    // The descriptor as the plug-in left it after describe.
    const PropertySet& descriptor() const;
    // Contexts whose describe-in-context succeeded, in the plug-in's order.
    std::vector<std::string> contexts() const;
    OfxStatus describe_in_context_status(const std::string& context) const;
    const PropertySet* context_descriptor(const std::string& context) const;
    std::vector<ParamInfo> context_params(const std::string& context) const;
    std::vector<std::string> context_clips(const std::string& context) const;

private:
    friend class Host;
    friend struct HostImpl;
    explicit Plugin(PluginRecord* record) : record_(record) {}
    PluginRecord* record_;
};

class Instance {
public:
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const std::string& context() const;
    const PropertySet& properties() const;
    // The effect handle, for talking to the suites directly (null once the instance is gone).
    OfxImageEffectHandle handle() const;

    std::vector<ParamInfo> params() const;
    Result<ParamInfo> param(const std::string& name) const;
    // Pages in the plug-in's page order (else in definition order) with their children.
    std::vector<PageInfo> pages() const;
    const PropertySet* param_properties(const std::string& name) const;
    const PropertySet* clip_properties(const std::string& name) const;

    Result<double> get_double(const std::string& name, std::optional<double> time = {}) const;
    Result<int> get_int(const std::string& name, std::optional<double> time = {}) const;
    Result<bool> get_bool(const std::string& name, std::optional<double> time = {}) const;
    Result<std::string> get_string(const std::string& name) const;
    Result<std::vector<double>> get_doubles(const std::string& name, std::optional<double> time = {}) const;
    Result<unsigned int> key_count(const std::string& name) const;

    // Value edits as a user (or, with another reason, the host) makes them; each is followed by the
    // begin/instance/end-changed actions. The result is the status of the instance-changed action.
    Result<OfxStatus> set_double(const std::string& name, double value, const Change& change = {});
    Result<OfxStatus> set_int(const std::string& name, int value, const Change& change = {});
    Result<OfxStatus> set_bool(const std::string& name, bool value, const Change& change = {});
    Result<OfxStatus> set_string(const std::string& name, const std::string& value, const Change& change = {});
    Result<OfxStatus> set_doubles(const std::string& name, const std::vector<double>& values,
                                  const Change& change = {});
    // A key at the time instead of the static value.
    Result<OfxStatus> set_double_key(const std::string& name, double time, double value,
                                     const Change& change = {});
    Result<OfxStatus> press_button(const std::string& name, const Change& change = {});

    void set_time(double time);
    double time() const;
    // What the host reports for a clip (depth other than float only in host memory).
    Error set_clip_format(const std::string& clip, const std::string& depth, const std::string& components);

    Result<RenderResult> render(const RenderRequest& request);
    OfxStatus sync_private_data();
    OfxStatus purge_caches();
    // Images the plug-in fetched and has not released yet.
    int outstanding_images() const;

private:
    friend class Host;
    friend struct HostImpl;
    explicit Instance(std::shared_ptr<InstanceState> state) : state_(std::move(state)) {}
    std::shared_ptr<InstanceState> state_;
};

class Host {
public:
    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads NAME.ofx.bundle/Contents/Linux-x86-64/NAME.ofx and describes every plug-in in it.
    Error load_bundle(const std::string& bundle_path);
    std::vector<Plugin*> plugins() const;
    Plugin* find_plugin(const std::string& identifier) const;
    Result<std::unique_ptr<Instance>> create_instance(const std::string& identifier, const std::string& context,
                                                      const InstanceSetup& setup = {});
    // Destroys the remaining instances, unloads every plug-in and closes the binaries.
    void unload();

    const std::vector<Message>& messages() const;
    void clear_messages();
    const std::vector<ActionCall>& calls() const;
    void clear_calls();
    // Faults of the plug-in the host noticed (images not released, runaway re-entry, bad messages).
    const std::vector<std::string>& problems() const;
    // Every property call that failed, as "<kind>: <property>: <status>".
    const std::vector<std::string>& property_errors() const;
    void clear_property_errors();

    // For talking to the suites directly.
    OfxHost* ofx_host() const;
    const PropertySet& properties() const;

private:
    std::unique_ptr<HostImpl> impl_;
};

} // namespace quenatix::testhost
