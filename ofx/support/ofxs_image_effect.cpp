/*
 * Wraps the host's image-effect suite for descriptors, clips, images and effect instances. Every
 * suite call goes through OFXS_EFFECT_FN, which throws HostInadequate naming the function when the
 * suite or the function is absent, and check turns a status into the matching exception.
 * fillHostDescription snapshots the host's properties into a process-wide description when the
 * suites are loaded. Descriptors write plug-in properties during describe. Instances and
 * descriptors cache their clip wrappers by name, and images handed out by a clip give themselves
 * back to the host when deleted.
 */
#include "ofx/support/ofxs_image_effect.h"

#include <algorithm>

#include "ofx/support/ofxs_log.h"
#include "ofx/support/ofxs_private.h"

namespace OFX {

namespace {

// A function-local static. It stays default-constructed until fillHostDescription overwrites it,
// and getImageEffectHostDescription hands out its address.
ImageEffectHostDescription& hostDescription() {
    static ImageEffectHostDescription description;
    return description;
}

const OfxImageEffectSuiteV1& effects() {
    // Throws HostInadequate naming the suite when the suites are not loaded.
    if (!Private::gEffectSuite) throwHostMissingSuiteException(kOfxImageEffectSuite);
    return *Private::gEffectSuite;
}

// Passes the function pointer through unchanged, and throws HostInadequate with the given name
// when it is null.
template <class F>
F need(F function, const char* name) {
    if (!function) throwHostMissingSuiteException(name);
    return function;
}

// #member stringifies the member, so a host without clipGetImage is reported as "clipGetImage".
#define OFXS_EFFECT_FN(member) need(effects().member, #member)

// Per the core header, OK and the reply statuses return, kOfxStatErrMemory throws std::bad_alloc,
// and anything else throws Exception::Suite.
void check(OfxStatus status) { throwSuiteStatusException(status); }

OfxPropertySetHandle effectProps(OfxImageEffectHandle handle) {
    OfxPropertySetHandle props = nullptr;
    check(OFXS_EFFECT_FN(getPropertySet)(handle, &props));
    return props;
}

OfxParamSetHandle effectParams(OfxImageEffectHandle handle) {
    OfxParamSetHandle params = nullptr;
    check(OFXS_EFFECT_FN(getParamSet)(handle, &params));
    return params;
}

// Appends to a variable-dimension string property, skipping a host's leading empty entry.
void appendString(PropertySet& props, const char* name, const std::string& value) {
    // The current values are read with throwing enabled. Every empty entry is then removed and the
    // value is added only if absent. For example, {"", "A"} plus "A" becomes {"A"}, and plus "B"
    // becomes {"A", "B"}. The whole vector is written back each time.
    std::vector<std::string> values = props.propGetStringN(name);
    values.erase(std::remove(values.begin(), values.end(), std::string()), values.end());
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
    props.propSetStringN(name, values);
}

const char* messageTypeName(Message::MessageTypeEnum type) {
    // Any value outside the listed enumerators falls through to the plain message type.
    switch (type) {
    case Message::eMessageFatal: return kOfxMessageFatal;
    case Message::eMessageError: return kOfxMessageError;
    case Message::eMessageWarning: return kOfxMessageWarning;
    case Message::eMessageMessage: return kOfxMessageMessage;
    case Message::eMessageLog: return kOfxMessageLog;
    case Message::eMessageQuestion: return kOfxMessageQuestion;
    }
    return kOfxMessageMessage;
}

Message::MessageReplyEnum messageReply(OfxStatus status) {
    // Every other status, errors included, counts as a failed reply.
    switch (status) {
    case kOfxStatOK: return Message::eMessageReplyOK;
    case kOfxStatReplyYes: return Message::eMessageReplyYes;
    case kOfxStatReplyNo: return Message::eMessageReplyNo;
    default: return Message::eMessageReplyFailed;
    }
}

// Gives bytes per component. None and Custom give 0.
int depthBytes(BitDepthEnum depth) {
    switch (depth) {
    case eBitDepthUByte: return 1;
    case eBitDepthUShort:
    case eBitDepthHalf: return 2;
    case eBitDepthFloat: return 4;
    default: return 0;
    }
}

} // namespace

// ---- host description -----------------------------------------------------------------------------

bool ImageEffectHostDescription::supportsContext(ContextEnum context) const {
    // A linear search over the contexts the host listed when the description was filled.
    return std::find(supportedContexts.begin(), supportedContexts.end(), context) != supportedContexts.end();
}

bool ImageEffectHostDescription::supportsPixelDepth(BitDepthEnum depth) const {
    return std::find(supportedPixelDepths.begin(), supportedPixelDepths.end(), depth) !=
           supportedPixelDepths.end();
}

const ImageEffectHostDescription* getImageEffectHostDescription() { return &hostDescription(); }

void Private::fillHostDescription() {
    // Requires setHost to have run. The description is built locally and assigned in one step at
    // the end.
    const PropertySet host(gHost->host);
    ImageEffectHostDescription description;
    // Hosts differ in what they describe: nothing here is allowed to fail.
    description.hostName = host.propGetString(kOfxPropName, 0, false);
    description.hostLabel = host.propGetString(kOfxPropLabel, 0, false);
    description.apiVersion = host.propGetIntN(kOfxPropAPIVersion, false);
    description.version = host.propGetIntN(kOfxPropVersion, false);
    description.versionLabel = host.propGetString(kOfxPropVersionLabel, 0, false);
    // A flag the host does not report reads as false.
    auto flag = [&](const char* name) { return host.propGetInt(name, 0, false) != 0; };
    description.hostIsBackground = flag(kOfxImageEffectHostPropIsBackground);
    description.supportsOverlays = flag(kOfxImageEffectPropSupportsOverlays);
    description.supportsMultiResolution = flag(kOfxImageEffectPropSupportsMultiResolution);
    description.supportsTiles = flag(kOfxImageEffectPropSupportsTiles);
    description.temporalClipAccess = flag(kOfxImageEffectPropTemporalClipAccess);
    description.supportsMultipleClipDepths = flag(kOfxImageEffectPropSupportsMultipleClipDepths);
    description.supportsMultipleClipPARs = flag(kOfxImageEffectPropSupportsMultipleClipPARs);
    description.supportsSetableFrameRate = flag(kOfxImageEffectPropSetableFrameRate);
    description.supportsSetableFielding = flag(kOfxImageEffectPropSetableFielding);
    description.supportsStringAnimation = flag(kOfxParamHostPropSupportsStringAnimation);
    description.supportsChoiceAnimation = flag(kOfxParamHostPropSupportsChoiceAnimation);
    description.supportsBooleanAnimation = flag(kOfxParamHostPropSupportsBooleanAnimation);
    description.supportsCustomAnimation = flag(kOfxParamHostPropSupportsCustomAnimation);
    description.supportsStrChoice = flag(kOfxParamHostPropSupportsStrChoice);
    description.supportsStrChoiceAnimation = flag(kOfxParamHostPropSupportsStrChoiceAnimation);
    // A missing limit reads as 0.
    description.maxParameters = host.propGetInt(kOfxParamHostPropMaxParameters, 0, false);
    description.maxPages = host.propGetInt(kOfxParamHostPropMaxPages, 0, false);
    // An absent list leaves the vector empty, so supportsContext and supportsPixelDepth answer
    // false for everything.
    for (const std::string& context : host.propGetStringN(kOfxImageEffectPropSupportedContexts, false))
        description.supportedContexts.push_back(mapStrToContextEnum(context));
    for (const std::string& depth : host.propGetStringN(kOfxImageEffectPropSupportedPixelDepths, false))
        description.supportedPixelDepths.push_back(mapStrToBitDepthEnum(depth));
    for (const std::string& components : host.propGetStringN(kOfxImageEffectPropSupportedComponents, false))
        description.supportedComponents.push_back(mapStrToPixelComponentEnum(components));
    const std::string buffers = host.propGetString(kOfxImageEffectPropOpenCLRenderSupported, 0, false);
    // The host counts as supporting OpenCL buffers when it reports "needed" as well as "true".
    description.supportsOpenCLRender = buffers == "true" || buffers == "needed";
    description.supportsOpenCLImagesRender =
        host.propGetString(kOfxImageEffectPropOpenCLSupported, 0, false) == "true";
    hostDescription() = description;
}

// ---- descriptors ----------------------------------------------------------------------------------

ClipDescriptor::ClipDescriptor(const std::string& name, OfxPropertySetHandle props) : name_(name), props_(props) {}

void ClipDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }
void ClipDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                               const std::string& longLabel) {
    props_.propSetString(kOfxPropLabel, label);
    props_.propSetString(kOfxPropShortLabel, shortLabel);
    props_.propSetString(kOfxPropLongLabel, longLabel);
}
// Repeated calls accumulate components without duplicates, through appendString.
void ClipDescriptor::addSupportedComponent(PixelComponentEnum components) {
    appendString(props_, kOfxImageEffectPropSupportedComponents, mapPixelComponentEnumToStr(components));
}
void ClipDescriptor::setTemporalClipAccess(bool access) {
    // Booleans are stored as the ints 1 and 0, as in every setter below.
    props_.propSetInt(kOfxImageEffectPropTemporalClipAccess, access ? 1 : 0);
}
void ClipDescriptor::setOptional(bool optional) { props_.propSetInt(kOfxImageClipPropOptional, optional ? 1 : 0); }
void ClipDescriptor::setSupportsTiles(bool tiles) {
    props_.propSetInt(kOfxImageEffectPropSupportsTiles, tiles ? 1 : 0);
}
void ClipDescriptor::setIsMask(bool mask) { props_.propSetInt(kOfxImageClipPropIsMask, mask ? 1 : 0); }

// The property set is mandatory, and the constructor throws without it.
ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle)
    : handle_(handle), props_(effectProps(handle)) {
    // Some hosts have no parameters on the main descriptor: describe must still work there.
    OfxParamSetHandle params = nullptr;
    // The status is tested directly instead of passed to check, so a host that refuses a parameter
    // set leaves the descriptor without one. A host with no getParamSet function still throws
    // through need.
    if (OFXS_EFFECT_FN(getParamSet)(handle, &params) == kOfxStatOK && params) setParamSetHandle(params);
}

ImageEffectDescriptor::~ImageEffectDescriptor() = default;

void ImageEffectDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }
void ImageEffectDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                      const std::string& longLabel) {
    props_.propSetString(kOfxPropLabel, label);
    props_.propSetString(kOfxPropShortLabel, shortLabel);
    props_.propSetString(kOfxPropLongLabel, longLabel);
}
void ImageEffectDescriptor::setVersion(int major, int minor, int micro, int build, const std::string& versionLabel) {
    // Written as one four-int property in the order major, minor, micro, build.
    props_.propSetIntN(kOfxPropVersion, {major, minor, micro, build});
    props_.propSetString(kOfxPropVersionLabel, versionLabel);
}
void ImageEffectDescriptor::setPluginGrouping(const std::string& grouping) {
    props_.propSetString(kOfxImageEffectPluginPropGrouping, grouping);
}
void ImageEffectDescriptor::setPluginDescription(const std::string& description) {
    props_.propSetString(kOfxPropPluginDescription, description);
}
void ImageEffectDescriptor::addSupportedContext(ContextEnum context) {
    appendString(props_, kOfxImageEffectPropSupportedContexts, mapContextEnumToStr(context));
}
void ImageEffectDescriptor::addSupportedBitDepth(BitDepthEnum depth) {
    appendString(props_, kOfxImageEffectPropSupportedPixelDepths, mapBitDepthEnumToStr(depth));
}
void ImageEffectDescriptor::setSingleInstance(bool single) {
    props_.propSetInt(kOfxImageEffectPluginPropSingleInstance, single ? 1 : 0);
}
void ImageEffectDescriptor::setHostFrameThreading(bool hostThreading) {
    props_.propSetInt(kOfxImageEffectPluginPropHostFrameThreading, hostThreading ? 1 : 0);
}
void ImageEffectDescriptor::setSupportsMultiResolution(bool multiResolution) {
    props_.propSetInt(kOfxImageEffectPropSupportsMultiResolution, multiResolution ? 1 : 0);
}
void ImageEffectDescriptor::setSupportsTiles(bool tiles) {
    props_.propSetInt(kOfxImageEffectPropSupportsTiles, tiles ? 1 : 0);
}
void ImageEffectDescriptor::setTemporalClipAccess(bool access) {
    props_.propSetInt(kOfxImageEffectPropTemporalClipAccess, access ? 1 : 0);
}
void ImageEffectDescriptor::setRenderTwiceAlways(bool twice) {
    props_.propSetInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, twice ? 1 : 0);
}
void ImageEffectDescriptor::setSupportsMultipleClipDepths(bool multiple) {
    props_.propSetInt(kOfxImageEffectPropSupportsMultipleClipDepths, multiple ? 1 : 0);
}
void ImageEffectDescriptor::setSupportsMultipleClipPARs(bool multiple) {
    props_.propSetInt(kOfxImageEffectPropSupportsMultipleClipPARs, multiple ? 1 : 0);
}
void ImageEffectDescriptor::setRenderThreadSafety(RenderSafetyEnum safety) {
    // Any value other than Unsafe and InstanceSafe is written as fully safe.
    const char* value = safety == eRenderUnsafe         ? kOfxImageEffectRenderUnsafe
                        : safety == eRenderInstanceSafe ? kOfxImageEffectRenderInstanceSafe
                                                        : kOfxImageEffectRenderFullySafe;
    props_.propSetString(kOfxImageEffectPluginRenderThreadSafety, value);
}
void ImageEffectDescriptor::setSequentialRender(bool sequential) {
    props_.propSetInt(kOfxImageEffectInstancePropSequentialRender, sequential ? 1 : 0);
}
void ImageEffectDescriptor::setSupportsOpenCLRender(bool supported) {
    // This setter and the next two pass throwOnFailure false, so a host that does not know these
    // string flags lets describe carry on.
    props_.propSetString(kOfxImageEffectPropOpenCLRenderSupported, supported ? "true" : "false", 0, false);
}
void ImageEffectDescriptor::setSupportsOpenCLImagesRender(bool supported) {
    props_.propSetString(kOfxImageEffectPropOpenCLSupported, supported ? "true" : "false", 0, false);
}
void ImageEffectDescriptor::setNoSpatialAwareness(bool none) {
    props_.propSetString(kOfxImageEffectPropNoSpatialAwareness, none ? "true" : "false", 0, false);
}

ClipDescriptor* ImageEffectDescriptor::defineClip(const std::string& name) {
    // Clip descriptors are cached by name. Defining the same clip again returns the same object
    // without calling clipDefine a second time. The descriptor owns them, so the pointer lives as
    // long as the descriptor.
    auto found = clips_.find(name);
    if (found != clips_.end()) return found->second.get();
    OfxPropertySetHandle props = nullptr;
    check(OFXS_EFFECT_FN(clipDefine)(handle_, name.c_str(), &props));
    return clips_.emplace(name, std::make_unique<ClipDescriptor>(name, props)).first->second.get();
}

// ---- images and clips -----------------------------------------------------------------------------

Image::Image(OfxPropertySetHandle props) : props_(props) {
    // The data and OpenCL image pointers are optional and may be null.
    data_ = props_.propGetPointer(kOfxImagePropData, 0, false);
    openCLImage_ = props_.propGetPointer(kOfxImageEffectPropOpenCLImage, 0, false);
    // Bounds, depth and components are mandatory reads. A bounds value with other than four ints
    // leaves bounds_ at its default.
    const std::vector<int> bounds = props_.propGetIntN(kOfxImagePropBounds);
    if (bounds.size() == 4) bounds_ = OfxRectI{bounds[0], bounds[1], bounds[2], bounds[3]};
    rowBytes_ = props_.propGetInt(kOfxImagePropRowBytes, 0, false);
    depth_ = mapStrToBitDepthEnum(props_.propGetString(kOfxImageEffectPropPixelDepth));
    components_ = mapStrToPixelComponentEnum(props_.propGetString(kOfxImageEffectPropComponents));
}

Image::~Image() {
    // The image is given back only while the suite and its release function exist. The destructor
    // never throws.
    if (Private::gEffectSuite && Private::gEffectSuite->clipReleaseImage)
        Private::gEffectSuite->clipReleaseImage(props_.propSetHandle());
}

OfxRectI Image::getRegionOfDefinition() const {
    const std::vector<int> rod = props_.propGetIntN(kOfxImagePropRegionOfDefinition, false);
    // When the host gives no region of definition, or one of the wrong size, the bounds are
    // returned instead.
    if (rod.size() != 4) return bounds_;
    return OfxRectI{rod[0], rod[1], rod[2], rod[3]};
}

int Image::getPixelComponentCount() const {
    switch (components_) {
    case ePixelComponentRGBA: return 4;
    case ePixelComponentRGB: return 3;
    case ePixelComponentAlpha: return 1;
    default: return 0;
    }
}

OfxPointD Image::getRenderScale() const {
    return OfxPointD{props_.propGetDouble(kOfxImageEffectPropRenderScale, 0, false),
                     props_.propGetDouble(kOfxImageEffectPropRenderScale, 1, false)};
}
double Image::getPixelAspectRatio() const { return props_.propGetDouble(kOfxImagePropPixelAspectRatio, 0, false); }
PreMultiplicationEnum Image::getPreMultiplication() const {
    return mapStrToPreMultiplicationEnum(props_.propGetString(kOfxImageEffectPropPreMultiplication, 0, false));
}
FieldEnum Image::getField() const { return mapStrToFieldEnum(props_.propGetString(kOfxImagePropField, 0, false)); }
std::string Image::getUniqueIdentifier() const {
    return props_.propGetString(kOfxImagePropUniqueIdentifier, 0, false);
}

void* Image::getPixelAddress(int x, int y) const {
    // Bounds are half-open: x must lie in [x1, x2) and y in [y1, y2). Otherwise, or without data,
    // the result is null.
    if (!data_ || x < bounds_.x1 || x >= bounds_.x2 || y < bounds_.y1 || y >= bounds_.y2) return nullptr;
    const long long pixelBytes = static_cast<long long>(getPixelComponentCount()) * depthBytes(depth_);
    // Computed in long long so large images do not overflow int. Example: bounds starting at (10,
    // 20), a row of 4096 bytes and float RGBA (16 bytes a pixel) put (12, 21) at 1*4096 + 2*16 =
    // 4128 bytes from the data.
    const long long offset = static_cast<long long>(y - bounds_.y1) * rowBytes_ + (x - bounds_.x1) * pixelBytes;
    return static_cast<char*>(data_) + offset;
}

// effect_ points back to the owning instance and is not owned.
Clip::Clip(ImageEffect* effect, const std::string& name, OfxImageClipHandle handle, OfxPropertySetHandle props)
    : effect_(effect), name_(name), handle_(handle), props_(props) {}

// This getter and the ones through isConnected read with throwing enabled, so a property the host
// lacks throws.
BitDepthEnum Clip::getPixelDepth() const {
    return mapStrToBitDepthEnum(props_.propGetString(kOfxImageEffectPropPixelDepth));
}
PixelComponentEnum Clip::getPixelComponents() const {
    return mapStrToPixelComponentEnum(props_.propGetString(kOfxImageEffectPropComponents));
}
BitDepthEnum Clip::getUnmappedPixelDepth() const {
    return mapStrToBitDepthEnum(props_.propGetString(kOfxImageClipPropUnmappedPixelDepth));
}
PixelComponentEnum Clip::getUnmappedPixelComponents() const {
    return mapStrToPixelComponentEnum(props_.propGetString(kOfxImageClipPropUnmappedComponents));
}
PreMultiplicationEnum Clip::getPreMultiplication() const {
    return mapStrToPreMultiplicationEnum(props_.propGetString(kOfxImageEffectPropPreMultiplication));
}
double Clip::getPixelAspectRatio() const { return props_.propGetDouble(kOfxImagePropPixelAspectRatio); }
double Clip::getFrameRate() const { return props_.propGetDouble(kOfxImageEffectPropFrameRate); }
OfxRangeD Clip::getFrameRange() const {
    return OfxRangeD{props_.propGetDouble(kOfxImageEffectPropFrameRange, 0),
                     props_.propGetDouble(kOfxImageEffectPropFrameRange, 1)};
}
bool Clip::isConnected() const { return props_.propGetInt(kOfxImageClipPropConnected) != 0; }

OfxRectD Clip::getRegionOfDefinition(double time) const {
    OfxRectD rod{0, 0, 0, 0};
    // The host computes the region at the given time. A failing status throws.
    check(OFXS_EFFECT_FN(clipGetRegionOfDefinition)(handle_, time, &rod));
    return rod;
}

Image* Clip::fetchImage(double time) {
    OfxPropertySetHandle image = nullptr;
    // A null region asks the host for the whole image.
    const OfxStatus status = OFXS_EFFECT_FN(clipGetImage)(handle_, time, nullptr, &image);
    // kOfxStatFailed means the host has no image at that time, so the answer is null instead of an
    // exception. Every other non-OK status throws.
    if (status == kOfxStatFailed) return nullptr;  // no image at that time
    check(status);
    // The caller owns the returned Image, and deleting it gives the image back to the host.
    return image ? new Image(image) : nullptr;
}

Image* Clip::fetchImage(double time, const OfxRectD& region) {
    OfxPropertySetHandle image = nullptr;
    // Same as the overload above, but limited to the given region, with the same null-on-failure
    // rule and the same ownership.
    const OfxStatus status = OFXS_EFFECT_FN(clipGetImage)(handle_, time, &region, &image);
    if (status == kOfxStatFailed) return nullptr;
    check(status);
    return image ? new Image(image) : nullptr;
}

// ---- effect instance ------------------------------------------------------------------------------

ImageEffect::ImageEffect(OfxImageEffectHandle handle) : handle_(handle), props_(effectProps(handle)) {
    // Both the property set and the parameter set are required, and a failure to get either throws
    // from the constructor. The context is read from the instance's own properties.
    setParamSetHandle(effectParams(handle));
    context_ = mapStrToContextEnum(props_.propGetString(kOfxImageEffectPropContext));
}

ImageEffect::~ImageEffect() = default;

// These defaults decline isIdentity and getRegionOfDefinition, so the dispatcher gives the default
// reply. The hooks after them do nothing.
bool ImageEffect::isIdentity(const IsIdentityArguments&, Clip*&, double&) { return false; }
bool ImageEffect::getRegionOfDefinition(const RegionOfDefinitionArguments&, OfxRectD&) { return false; }
void ImageEffect::beginSequenceRender(const BeginSequenceRenderArguments&) {}
void ImageEffect::endSequenceRender(const EndSequenceRenderArguments&) {}
void ImageEffect::beginChanged(InstanceChangeReason) {}
void ImageEffect::changedParam(const InstanceChangedArgs&, const std::string&) {}
void ImageEffect::changedClip(const InstanceChangedArgs&, const std::string&) {}
void ImageEffect::endChanged(InstanceChangeReason) {}
void ImageEffect::purgeCaches() {}
void ImageEffect::syncPrivateData() {}

Clip* ImageEffect::fetchClip(const std::string& name) {
    // Clips are cached by name and owned by the instance, so the pointer stays valid as long as
    // the effect. Repeated fetches do not call clipGetHandle again.
    auto found = clips_.find(name);
    if (found != clips_.end()) return found->second.get();
    OfxImageClipHandle clip = nullptr;
    OfxPropertySetHandle props = nullptr;
    check(OFXS_EFFECT_FN(clipGetHandle)(handle_, name.c_str(), &clip, &props));
    return clips_.emplace(name, std::make_unique<Clip>(this, name, clip, props)).first->second.get();
}

// A suite without an abort function answers false. A missing suite still throws through effects().
bool ImageEffect::abort() const { return effects().abort && effects().abort(handle_) != 0; }

Message::MessageReplyEnum ImageEffect::sendMessage(Message::MessageTypeEnum type, const std::string& id,
                                                   const std::string& message) {
    // Without a message suite, the text only goes to the log and the reply is failed.
    if (!Private::gMessageSuite || !Private::gMessageSuite->message) {
        Log::error(true, "no message suite for: %s", message.c_str());
        return Message::eMessageReplyFailed;
    }
    // The text is passed as the argument of a "%s" format, so any % characters in it are not read
    // as format directives.
    return messageReply(Private::gMessageSuite->message(handle_, messageTypeName(type), id.c_str(), "%s",
                                                        message.c_str()));
}

Message::MessageReplyEnum ImageEffect::setPersistentMessage(Message::MessageTypeEnum type, const std::string& id,
                                                            const std::string& message) {
    // Persistent messages need the second message suite. Without it the text is logged and the
    // reply is failed.
    if (!Private::gMessageSuiteV2 || !Private::gMessageSuiteV2->setPersistentMessage) {
        Log::error(true, "no persistent messages for: %s", message.c_str());
        return Message::eMessageReplyFailed;
    }
    return messageReply(Private::gMessageSuiteV2->setPersistentMessage(handle_, messageTypeName(type), id.c_str(),
                                                                       "%s", message.c_str()));
}

void ImageEffect::clearPersistentMessage() {
    // Silently does nothing when the host lacks the second message suite or its clear function.
    if (Private::gMessageSuiteV2 && Private::gMessageSuiteV2->clearPersistentMessage)
        Private::gMessageSuiteV2->clearPersistentMessage(handle_);
}

OfxPointD ImageEffect::getProjectSize() const {
    // The project size, offset and extent getters read both components with throwing enabled, as
    // do the scalar getters below.
    return OfxPointD{props_.propGetDouble(kOfxImageEffectPropProjectSize, 0),
                     props_.propGetDouble(kOfxImageEffectPropProjectSize, 1)};
}
OfxPointD ImageEffect::getProjectOffset() const {
    return OfxPointD{props_.propGetDouble(kOfxImageEffectPropProjectOffset, 0),
                     props_.propGetDouble(kOfxImageEffectPropProjectOffset, 1)};
}
OfxPointD ImageEffect::getProjectExtent() const {
    return OfxPointD{props_.propGetDouble(kOfxImageEffectPropProjectExtent, 0),
                     props_.propGetDouble(kOfxImageEffectPropProjectExtent, 1)};
}
double ImageEffect::getProjectPixelAspectRatio() const {
    return props_.propGetDouble(kOfxImageEffectPropProjectPixelAspectRatio);
}
double ImageEffect::getEffectDuration() const {
    return props_.propGetDouble(kOfxImageEffectInstancePropEffectDuration);
}
double ImageEffect::getFrameRate() const { return props_.propGetDouble(kOfxImageEffectPropFrameRate); }
bool ImageEffect::isInteractive() const { return props_.propGetInt(kOfxPropIsInteractive) != 0; }

} // namespace OFX
