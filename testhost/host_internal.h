#pragma once
// The host's own objects behind the handles it gives to plug-ins.
#include <CL/cl.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testhost/property_set.h"
#include "testhost/test_host.h"

namespace quenatix::testhost {

struct EffectObject;
struct ParamSetObject;

struct ParamObject {
    ParamObject(ParamSetObject* owner, std::string name, std::string type, const PropertySet* props = nullptr);
    ~ParamObject();
    ParamObject(const ParamObject&) = delete;
    ParamObject& operator=(const ParamObject&) = delete;

    OfxParamHandle handle() { return reinterpret_cast<OfxParamHandle>(this); }
    bool has_value() const;
    bool is_text() const;
    int dimensions() const;
    bool integral() const;
    // Switches and choices hold their value until the next key; numbers are interpolated.
    bool stepped() const;
    std::vector<double> value_at(double time) const;
    // Fills value or text from the default property.
    void reset_to_default();

    ParamSetObject* owner;
    std::string name;
    std::string type;
    PropertySet props;
    std::vector<double> value;
    std::string text;
    std::map<double, std::vector<double>> keys;
};

struct ParamSetObject {
    explicit ParamSetObject(EffectObject* effect);
    ~ParamSetObject();
    ParamSetObject(const ParamSetObject&) = delete;
    ParamSetObject& operator=(const ParamSetObject&) = delete;

    OfxParamSetHandle handle() { return reinterpret_cast<OfxParamSetHandle>(this); }
    ParamObject* find(const std::string& name) const;

    EffectObject* effect;
    PropertySet props;
    std::vector<std::unique_ptr<ParamObject>> params;
    int edit_depth = 0;
};

struct ClipObject {
    ClipObject(EffectObject* effect, std::string name, const PropertySet* props = nullptr);
    ~ClipObject();
    ClipObject(const ClipObject&) = delete;
    ClipObject& operator=(const ClipObject&) = delete;

    OfxImageClipHandle handle() { return reinterpret_cast<OfxImageClipHandle>(this); }

    EffectObject* effect;
    std::string name;
    PropertySet props;
};

struct ImageObject {
    ImageObject() : props("image") {}
    ClipObject* clip = nullptr;
    PropertySet props;
};

struct HostImpl;
struct PluginRecord;
struct InstanceState;

struct EffectObject {
    // A copy of the given properties when there are some (an instance made from its descriptor).
    EffectObject(HostImpl* host, PluginRecord* plugin, InstanceState* instance, const PropertySet* props = nullptr);
    ~EffectObject();
    EffectObject(const EffectObject&) = delete;
    EffectObject& operator=(const EffectObject&) = delete;

    OfxImageEffectHandle handle() { return reinterpret_cast<OfxImageEffectHandle>(this); }
    ClipObject* find_clip(const std::string& name) const;

    HostImpl* host;
    PluginRecord* plugin;
    InstanceState* instance;  // null for descriptors
    PropertySet props;
    ParamSetObject params;
    std::vector<std::unique_ptr<ClipObject>> clips;
};

struct PluginRecord {
    HostImpl* host = nullptr;
    OfxPlugin* plugin = nullptr;
    std::string identifier;
    std::string bundle_path;
    OfxStatus load_status = kOfxStatFailed;
    OfxStatus describe_status = kOfxStatFailed;
    bool loaded = false;
    std::unique_ptr<EffectObject> descriptor;
    std::vector<std::string> contexts;
    std::map<std::string, OfxStatus> context_status;
    std::map<std::string, std::unique_ptr<EffectObject>> context_descriptors;
    std::unique_ptr<Plugin> facade;
};

// One side of the frame being rendered, as the host hands it to the plug-in.
struct FrameImage {
    HostImage caller;
    bool connected = false;
    std::string depth = kOfxBitDepthFloat;
    bool prepared = false;
    void* data = nullptr;         // what OfxImagePropData carries
    void* opencl_image = nullptr;  // what OfxImageEffectPropOpenCLImage carries
    int row_bytes = 0;
    cl_mem memory = nullptr;
    std::vector<unsigned char> converted;  // host memory in another depth than float
};

class ClDevice;

struct InstanceState {
    HostImpl* host = nullptr;
    PluginRecord* plugin = nullptr;
    std::unique_ptr<EffectObject> effect;
    std::string context;
    bool alive = true;
    bool creating = false;
    double time = 0;
    int bracket_depth = 0;  // begin/end-instance-changed brackets now open
    int change_depth = 0;   // instance-changed actions now running

    // The frame of the render in progress.
    bool has_frame = false;
    ImageMode mode = ImageMode::host_memory;
    double frame_time = 0;
    OfxPointD render_scale{1, 1};
    FrameImage source;
    FrameImage output;
    std::mutex image_mutex;  // plug-ins may fetch and release images on several threads
    std::vector<std::unique_ptr<ImageObject>> images;
    int image_counter = 0;

    ~InstanceState();
    // Runs instance-changed for one parameter (wrapped in begin/end when no bracket is open).
    OfxStatus notify_param_changed(ParamObject& param, const std::string& reason, double time);
    void release_frame();
};

class ClDevice {
public:
    static Result<std::unique_ptr<ClDevice>> create();
    ~ClDevice();
    cl_context context() const { return context_; }
    cl_command_queue queue() const { return queue_; }

private:
    ClDevice() = default;
    cl_context context_ = nullptr;
    cl_command_queue queue_ = nullptr;
};

struct HostImpl {
    explicit HostImpl(HostOptions options);
    ~HostImpl();

    // Runs one action of a plug-in and records it.
    OfxStatus call(PluginRecord& plugin, const char* action, const void* handle, PropertySet* in, PropertySet* out,
                   const std::string& name = {}, const std::string& reason = {});
    void problem(const std::string& text);
    void add_message(Message message);
    void property_error(const PropertySet* props, const char* name, OfxStatus status);
    // The host whose action runs now, else the newest host.
    static HostImpl* current();
    static HostImpl* from_ofx_host(OfxPropertySetHandle handle);

    Result<ClDevice*> opencl();
    void describe(PluginRecord& record);
    // Whether every string choice of a described context defaults to one of its entries; a problem
    // for each that does not.
    bool choice_defaults_listed(const EffectObject& descriptor, const std::string& where);
    void unload_all();

    HostOptions options;
    PropertySet props;
    OfxHost ofx_host{};
    std::vector<void*> libraries;
    std::vector<std::unique_ptr<PluginRecord>> plugins;
    std::vector<std::weak_ptr<InstanceState>> instances;

    std::mutex log_mutex;  // messages and property errors may come from render threads
    std::vector<Message> messages;
    std::vector<ActionCall> calls;
    std::vector<std::string> problems;
    std::vector<std::string> property_errors;
    int depth = 0;
    std::unique_ptr<ClDevice> cl;
};

// Images of the frame being rendered, for the image-effect suite.
OfxStatus fetch_frame_image(InstanceState& instance, ClipObject& clip, double time, OfxPropertySetHandle* image);
OfxStatus release_frame_image(OfxPropertySetHandle image);

// The suites, shared by every host of the process.
const void* fetch_suite(OfxPropertySetHandle host, const char* name, int version);

EffectObject* effect_from_handle(const void* handle);

} // namespace quenatix::testhost
