#pragma once
// Image effects: the host description, effect and clip descriptors, the effect instance with its clips
// and images, the action arguments, and the factories through which a binary registers its plug-ins.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ofx/support/ofxs_core.h"
#include "ofx/support/ofxs_param.h"
#include "ofx/support/ofxs_plugin_list.h"

namespace OFX {

// What the host said about itself; read once when the first plug-in is loaded.
struct ImageEffectHostDescription {
    std::string hostName;
    std::string hostLabel;
    std::vector<int> apiVersion;
    std::vector<int> version;
    std::string versionLabel;
    bool hostIsBackground = false;
    bool supportsOverlays = false;
    bool supportsMultiResolution = false;
    bool supportsTiles = false;
    bool temporalClipAccess = false;
    bool supportsMultipleClipDepths = false;
    bool supportsMultipleClipPARs = false;
    bool supportsSetableFrameRate = false;
    bool supportsSetableFielding = false;
    bool supportsStringAnimation = false;
    bool supportsChoiceAnimation = false;
    bool supportsBooleanAnimation = false;
    bool supportsCustomAnimation = false;
    bool supportsStrChoice = false;
    bool supportsStrChoiceAnimation = false;
    int maxParameters = -1;
    int maxPages = 0;
    std::vector<ContextEnum> supportedContexts;
    std::vector<BitDepthEnum> supportedPixelDepths;
    std::vector<PixelComponentEnum> supportedComponents;
    bool supportsOpenCLRender = false;        // OpenCL buffers
    bool supportsOpenCLImagesRender = false;  // OpenCL images

    bool supportsContext(ContextEnum context) const;
    bool supportsPixelDepth(BitDepthEnum depth) const;
};

const ImageEffectHostDescription* getImageEffectHostDescription();

namespace Message {
enum MessageTypeEnum { eMessageFatal = 0, eMessageError, eMessageWarning, eMessageMessage, eMessageLog, eMessageQuestion };
enum MessageReplyEnum { eMessageReplyOK = 0, eMessageReplyYes, eMessageReplyNo, eMessageReplyFailed };
} // namespace Message

// ---- descriptors ----------------------------------------------------------------------------------

class ClipDescriptor {
public:
    ClipDescriptor(const std::string& name, OfxPropertySetHandle props);
    const std::string& getName() const { return name_; }
    PropertySet& getPropertySet() { return props_; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    void addSupportedComponent(PixelComponentEnum components);
    void setTemporalClipAccess(bool access);
    void setOptional(bool optional);
    void setSupportsTiles(bool tiles);
    void setIsMask(bool mask);

private:
    std::string name_;
    PropertySet props_;
};

class ImageEffectDescriptor : public ParamSetDescriptor {
public:
    explicit ImageEffectDescriptor(OfxImageEffectHandle handle);
    ~ImageEffectDescriptor() override;

    OfxImageEffectHandle getImageEffectHandle() const { return handle_; }
    PropertySet& getPropertySet() { return props_; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    // OfxPropVersion {major, minor, micro, build} and OfxPropVersionLabel.
    void setVersion(int major, int minor, int micro, int build, const std::string& versionLabel);
    void setPluginGrouping(const std::string& grouping);
    void setPluginDescription(const std::string& description);
    void addSupportedContext(ContextEnum context);
    void addSupportedBitDepth(BitDepthEnum depth);
    void setSingleInstance(bool single);
    void setHostFrameThreading(bool hostThreading);
    void setSupportsMultiResolution(bool multiResolution);
    void setSupportsTiles(bool tiles);
    void setTemporalClipAccess(bool access);
    void setRenderTwiceAlways(bool twice);
    void setSupportsMultipleClipDepths(bool multiple);
    void setSupportsMultipleClipPARs(bool multiple);
    void setRenderThreadSafety(RenderSafetyEnum safety);
    void setSequentialRender(bool sequential);
    // The extensions below are skipped quietly by hosts that do not know them.
    void setSupportsOpenCLRender(bool supported);        // OpenCL buffers
    void setSupportsOpenCLImagesRender(bool supported);  // OpenCL images
    void setNoSpatialAwareness(bool none);

    ClipDescriptor* defineClip(const std::string& name);

private:
    OfxImageEffectHandle handle_;
    PropertySet props_;
    std::map<std::string, std::unique_ptr<ClipDescriptor>> clips_;
};

// ---- instance side --------------------------------------------------------------------------------

// One image fetched from a clip; given back to the host when destroyed.
class Image {
public:
    explicit Image(OfxPropertySetHandle props);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    PropertySet& getPropertySet() { return props_; }
    // Host memory (address of the pixel at the lower-left corner of the bounds), or a cl_mem buffer
    // when the host renders with OpenCL buffers; null with OpenCL images.
    void* getPixelData() const { return data_; }
    void* getOpenCLImage() const { return openCLImage_; }
    const OfxRectI& getBounds() const { return bounds_; }
    OfxRectI getRegionOfDefinition() const;
    int getRowBytes() const { return rowBytes_; }
    BitDepthEnum getPixelDepth() const { return depth_; }
    PixelComponentEnum getPixelComponents() const { return components_; }
    int getPixelComponentCount() const;
    OfxPointD getRenderScale() const;
    double getPixelAspectRatio() const;
    PreMultiplicationEnum getPreMultiplication() const;
    FieldEnum getField() const;
    std::string getUniqueIdentifier() const;
    // Host memory only: the pixel's address, or null outside the bounds.
    void* getPixelAddress(int x, int y) const;

private:
    PropertySet props_;
    void* data_ = nullptr;
    void* openCLImage_ = nullptr;
    OfxRectI bounds_{0, 0, 0, 0};
    int rowBytes_ = 0;
    BitDepthEnum depth_ = eBitDepthNone;
    PixelComponentEnum components_ = ePixelComponentNone;
};

class ImageEffect;

class Clip {
public:
    Clip(ImageEffect* effect, const std::string& name, OfxImageClipHandle handle, OfxPropertySetHandle props);
    const std::string& name() const { return name_; }
    const std::string& getName() const { return name_; }
    OfxImageClipHandle getHandle() const { return handle_; }
    PropertySet& getPropertySet() { return props_; }

    BitDepthEnum getPixelDepth() const;
    PixelComponentEnum getPixelComponents() const;
    BitDepthEnum getUnmappedPixelDepth() const;
    PixelComponentEnum getUnmappedPixelComponents() const;
    PreMultiplicationEnum getPreMultiplication() const;
    double getPixelAspectRatio() const;
    double getFrameRate() const;
    OfxRangeD getFrameRange() const;
    bool isConnected() const;
    OfxRectD getRegionOfDefinition(double time) const;

    // The caller owns the image; null when the host has none for that time.
    Image* fetchImage(double time);
    Image* fetchImage(double time, const OfxRectD& region);

private:
    ImageEffect* effect_;
    std::string name_;
    OfxImageClipHandle handle_;
    PropertySet props_;
};

struct RenderArguments {
    double time;
    OfxPointD renderScale;
    OfxRectI renderWindow;
    FieldEnum fieldToRender;
    bool sequentialRenderStatus;
    bool interactiveRenderStatus;
    bool renderQualityDraft;
    bool isEnabledOpenCLRender;
    void* pOpenCLCmdQ;  // cl_command_queue
    bool isEnabledCudaRender;
    void* pCudaStream;
    bool isEnabledMetalRender;
    void* pMetalCmdQ;
};

struct InstanceChangedArgs {
    InstanceChangeReason reason;
    double time;
    OfxPointD renderScale;
};

struct IsIdentityArguments {
    double time;
    OfxPointD renderScale;
    OfxRectI renderWindow;
    FieldEnum fieldToRender;
};

struct RegionOfDefinitionArguments {
    double time;
    OfxPointD renderScale;
};

struct SequenceRenderArguments {
    OfxRangeD frameRange;
    double frameStep;
    bool isInteractive;
    OfxPointD renderScale;
    bool sequentialRenderStatus;
    bool interactiveRenderStatus;
    bool isEnabledOpenCLRender;
    void* pOpenCLCmdQ;
};
using BeginSequenceRenderArguments = SequenceRenderArguments;
using EndSequenceRenderArguments = SequenceRenderArguments;

// The base of a plug-in's effect instance. The support library owns it from create-instance to
// destroy-instance.
class ImageEffect : public ParamSet {
public:
    explicit ImageEffect(OfxImageEffectHandle handle);
    virtual ~ImageEffect();

    virtual void render(const RenderArguments& args) = 0;
    // True to pass a clip through instead of rendering.
    virtual bool isIdentity(const IsIdentityArguments& args, Clip*& identityClip, double& identityTime);
    // True when rod was set; false leaves the host's default.
    virtual bool getRegionOfDefinition(const RegionOfDefinitionArguments& args, OfxRectD& rod);
    virtual void beginSequenceRender(const BeginSequenceRenderArguments& args);
    virtual void endSequenceRender(const EndSequenceRenderArguments& args);
    virtual void beginChanged(InstanceChangeReason reason);
    virtual void changedParam(const InstanceChangedArgs& args, const std::string& paramName);
    virtual void changedClip(const InstanceChangedArgs& args, const std::string& clipName);
    virtual void endChanged(InstanceChangeReason reason);
    virtual void purgeCaches();
    virtual void syncPrivateData();

    OfxImageEffectHandle getHandle() const { return handle_; }
    PropertySet& getPropertySet() { return props_; }
    ContextEnum getContext() const { return context_; }

    // The clip of that name (owned by the effect); throws Exception::Suite when the host has none.
    Clip* fetchClip(const std::string& name);
    bool abort() const;

    Message::MessageReplyEnum sendMessage(Message::MessageTypeEnum type, const std::string& id,
                                          const std::string& message);
    Message::MessageReplyEnum setPersistentMessage(Message::MessageTypeEnum type, const std::string& id,
                                                   const std::string& message);
    void clearPersistentMessage();

    OfxPointD getProjectSize() const;
    OfxPointD getProjectOffset() const;
    OfxPointD getProjectExtent() const;
    double getProjectPixelAspectRatio() const;
    double getEffectDuration() const;
    double getFrameRate() const;
    bool isInteractive() const;

private:
    OfxImageEffectHandle handle_;
    PropertySet props_;
    ContextEnum context_;
    std::map<std::string, std::unique_ptr<Clip>> clips_;
};

// ---- factories ------------------------------------------------------------------------------------

// One registered plug-in. Factories live until the process ends.
class PluginFactory {
public:
    virtual void load() {}
    virtual void unload() {}
    virtual void describe(ImageEffectDescriptor& desc) = 0;
    virtual void describeInContext(ImageEffectDescriptor& desc, ContextEnum context) = 0;
    virtual ImageEffect* createInstance(OfxImageEffectHandle handle, ContextEnum context) = 0;
    virtual const std::string& getID() const = 0;
    virtual const std::string& getUID() const = 0;
    virtual unsigned int getMajorVersion() const = 0;
    virtual unsigned int getMinorVersion() const = 0;
    virtual OfxPluginEntryPoint* getMainEntry() = 0;
    virtual ~PluginFactory() = default;
};

namespace Private {
// Runs one action for the factory registered under uid.
OfxStatus mainEntryStr(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                       OfxPropertySetHandle outArgs, const char* uid);
// Makes a factory known to mainEntryStr (the entry points do it for the factories of getPluginIDs).
void registerFactory(PluginFactory* factory);
PluginFactory* findFactory(const std::string& uid);
} // namespace Private

// One main entry per factory type; the UID text is shared with PluginFactoryHelper.
template <class FACTORY>
class FactoryMainEntryHelper {
protected:
    static std::string uid_;
    static OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                               OfxPropertySetHandle outArgs) {
        return Private::mainEntryStr(action, handle, inArgs, outArgs, uid_.c_str());
    }
};

template <class FACTORY>
std::string FactoryMainEntryHelper<FACTORY>::uid_;

// The usual base of a factory: identifier, version and a UID of identifier + major + minor.
template <class FACTORY>
class PluginFactoryHelper : public PluginFactory, protected FactoryMainEntryHelper<FACTORY> {
public:
    PluginFactoryHelper(const std::string& id, unsigned int major, unsigned int minor)
        : id_(id), major_(major), minor_(minor) {
        FactoryMainEntryHelper<FACTORY>::uid_ = id + std::to_string(major) + std::to_string(minor);
    }
    const std::string& getID() const override { return id_; }
    const std::string& getUID() const override { return FactoryMainEntryHelper<FACTORY>::uid_; }
    unsigned int getMajorVersion() const override { return major_; }
    unsigned int getMinorVersion() const override { return minor_; }
    OfxPluginEntryPoint* getMainEntry() override { return &FactoryMainEntryHelper<FACTORY>::mainEntry; }

private:
    std::string id_;
    unsigned int major_;
    unsigned int minor_;
};

} // namespace OFX
