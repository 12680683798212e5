// The action dispatcher: turns each OpenFX action into calls on the factory or the effect instance,
// and every exception into the matching status, so that nothing is thrown back into the host.
#include <map>
#include <mutex>
#include <new>

#include "ofx/support/ofxs_image_effect.h"
#include "ofx/support/ofxs_log.h"
#include "ofx/support/ofxs_private.h"

namespace OFX {
namespace Private {

namespace {

// A function-local static, so the mutex is constructed on first use and already exists for any
// registration that runs during static initialisation, whatever order the translation units start
// in.
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Maps each factory's UID to the factory. The registry does not own the factories, and registering
// a second factory under the same UID replaces the first.
std::map<std::string, PluginFactory*>& registry() {
    static std::map<std::string, PluginFactory*> factories;
    return factories;
}

// Plug-ins of this binary that are loaded; the suites are fetched for the first and dropped after the last.
int gLoadCount = 0;

// Asks the host for the property set behind an effect or descriptor handle. A non-OK status is
// turned into an exception by throwSuiteStatusException. Callers must make sure gEffectSuite is
// non-null first.
OfxPropertySetHandle effectProps(const void* handle) {
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(
        gEffectSuite->getPropertySet(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)), &props));
    return props;
}

// Null until create-instance has returned, so that actions reaching a half-built effect are ignored.
ImageEffect* findInstance(const void* handle) {
    // With the suites not yet loaded, or already released after the last unload, or with a null
    // handle, this answers "no instance" instead of calling through a null suite. The
    // instance-data read passes throwOnFailure false, so a missing property also gives null.
    if (!gEffectSuite || !handle) return nullptr;
    return static_cast<ImageEffect*>(PropertySet(effectProps(handle)).propGetPointer(kOfxPropInstanceData, 0, false));
}

// Both components are optional. A host that leaves out the render scale yields {0, 0} instead of
// an exception.
OfxPointD renderScale(const PropertySet& args) {
    return OfxPointD{args.propGetDouble(kOfxImageEffectPropRenderScale, 0, false),
                     args.propGetDouble(kOfxImageEffectPropRenderScale, 1, false)};
}

OfxRectI renderWindow(const PropertySet& args) {
    // The window is mandatory. A failing read throws, and a value that is not exactly four ints
    // throws Exception::Suite(kOfxStatErrValue), which mainEntryStr hands back to the host as that
    // status.
    const std::vector<int> window = args.propGetIntN(kOfxImageEffectPropRenderWindow);
    if (window.size() != 4) throw Exception::Suite(kOfxStatErrValue);
    return OfxRectI{window[0], window[1], window[2], window[3]};
}

bool openCLEnabled(const PropertySet& args) {
    return args.propGetInt(kOfxImageEffectPropOpenCLEnabled, 0, false) != 0;
}

RenderArguments renderArguments(const PropertySet& args) {
    // Value-initialised, so every field the host does not supply stays zero, false or null.
    RenderArguments render{};
    // Time and render window are the only reads here that throw. Every other property falls back
    // to zero or false, and a missing field name maps from "".
    render.time = args.propGetDouble(kOfxPropTime);
    render.renderScale = renderScale(args);
    render.renderWindow = renderWindow(args);
    render.fieldToRender = mapStrToFieldEnum(args.propGetString(kOfxImageEffectPropFieldToRender, 0, false));
    render.sequentialRenderStatus = args.propGetInt(kOfxImageEffectPropSequentialRenderStatus, 0, false) != 0;
    render.interactiveRenderStatus = args.propGetInt(kOfxImageEffectPropInteractiveRenderStatus, 0, false) != 0;
    render.renderQualityDraft = args.propGetInt(kOfxImageEffectPropRenderQualityDraft, 0, false) != 0;
    render.isEnabledOpenCLRender = openCLEnabled(args);
    // The command queue is only read when OpenCL is enabled, so otherwise pOpenCLCmdQ stays null.
    if (render.isEnabledOpenCLRender)
        render.pOpenCLCmdQ = args.propGetPointer(kOfxImageEffectPropOpenCLCommandQueue, 0, false);
    // CUDA and Metal are not offered through our interface: they stay off.
    return render;
}

SequenceRenderArguments sequenceArguments(const PropertySet& args) {
    // Every read here passes throwOnFailure false. A host that omits everything gives a {0, 0}
    // frame range and a frame step of 0 rather than an error.
    SequenceRenderArguments sequence{};
    sequence.frameRange = OfxRangeD{args.propGetDouble(kOfxImageEffectPropFrameRange, 0, false),
                                    args.propGetDouble(kOfxImageEffectPropFrameRange, 1, false)};
    sequence.frameStep = args.propGetDouble(kOfxImageEffectPropFrameStep, 0, false);
    sequence.isInteractive = args.propGetInt(kOfxPropIsInteractive, 0, false) != 0;
    sequence.renderScale = renderScale(args);
    sequence.sequentialRenderStatus = args.propGetInt(kOfxImageEffectPropSequentialRenderStatus, 0, false) != 0;
    sequence.interactiveRenderStatus = args.propGetInt(kOfxImageEffectPropInteractiveRenderStatus, 0, false) != 0;
    sequence.isEnabledOpenCLRender = openCLEnabled(args);
    if (sequence.isEnabledOpenCLRender)
        sequence.pOpenCLCmdQ = args.propGetPointer(kOfxImageEffectPropOpenCLCommandQueue, 0, false);
    return sequence;
}

InstanceChangedArgs changedArguments(const PropertySet& args) {
    InstanceChangedArgs changed{};
    // The change reason is mandatory, but time and render scale fall back to zero.
    changed.reason = mapStrToInstanceChangeReason(args.propGetString(kOfxPropChangeReason));
    changed.time = args.propGetDouble(kOfxPropTime, 0, false);
    changed.renderScale = renderScale(args);
    return changed;
}

// An absent instance or a declined action answers kOfxStatReplyDefault, which lets the host apply
// its own default behaviour.
OfxStatus instanceAction(const std::string& action, ImageEffect* effect, const PropertySet& in,
                         PropertySet& out) {
    if (action == kOfxImageEffectActionRender) {
        // Render is the only action where a missing instance is an error rather than a default
        // reply.
        if (!effect) return kOfxStatErrBadHandle;  // render must be trapped
        effect->render(renderArguments(in));
        return kOfxStatOK;
    }
    if (!effect) return kOfxStatReplyDefault;
    if (action == kOfxImageEffectActionIsIdentity) {
        IsIdentityArguments args{};
        args.time = in.propGetDouble(kOfxPropTime);
        args.renderScale = renderScale(in);
        args.renderWindow = renderWindow(in);
        args.fieldToRender = mapStrToFieldEnum(in.propGetString(kOfxImageEffectPropFieldToRender, 0, false));
        Clip* clip = nullptr;
        // The time starts as the render time, so an override that only picks a clip passes the
        // current time back.
        double time = args.time;
        // Answering true without naming a clip is treated the same as answering false.
        if (!effect->isIdentity(args, clip, time) || !clip) return kOfxStatReplyDefault;
        out.propSetString(kOfxPropName, clip->name());
        out.propSetDouble(kOfxPropTime, time);
        return kOfxStatOK;
    }
    if (action == kOfxImageEffectActionGetRegionOfDefinition) {
        RegionOfDefinitionArguments args{in.propGetDouble(kOfxPropTime), renderScale(in)};
        OfxRectD rod{0, 0, 0, 0};
        // When the effect declines, out is left untouched. Otherwise the rectangle is written as
        // x1, y1, x2, y2.
        if (!effect->getRegionOfDefinition(args, rod)) return kOfxStatReplyDefault;
        out.propSetDoubleN(kOfxImageEffectPropRegionOfDefinition, {rod.x1, rod.y1, rod.x2, rod.y2});
        return kOfxStatOK;
    }
    if (action == kOfxImageEffectActionBeginSequenceRender) {
        // Begin and end parse the same argument set through sequenceArguments.
        effect->beginSequenceRender(sequenceArguments(in));
        return kOfxStatOK;
    }
    if (action == kOfxImageEffectActionEndSequenceRender) {
        effect->endSequenceRender(sequenceArguments(in));
        return kOfxStatOK;
    }
    if (action == kOfxActionBeginInstanceChanged) {
        effect->beginChanged(mapStrToInstanceChangeReason(in.propGetString(kOfxPropChangeReason)));
        return kOfxStatOK;
    }
    if (action == kOfxActionInstanceChanged) {
        // Both type and name are mandatory. Only parameter and clip changes reach the effect; any
        // other type gets the default reply.
        const std::string type = in.propGetString(kOfxPropType);
        const std::string name = in.propGetString(kOfxPropName);
        if (type == kOfxTypeParameter) {
            effect->changedParam(changedArguments(in), name);
        } else if (type == kOfxTypeClip) {
            effect->changedClip(changedArguments(in), name);
        } else {
            return kOfxStatReplyDefault;
        }
        return kOfxStatOK;
    }
    if (action == kOfxActionEndInstanceChanged) {
        effect->endChanged(mapStrToInstanceChangeReason(in.propGetString(kOfxPropChangeReason)));
        return kOfxStatOK;
    }
    if (action == kOfxActionPurgeCaches) {
        effect->purgeCaches();
        return kOfxStatOK;
    }
    if (action == kOfxActionSyncPrivateData) {
        effect->syncPrivateData();
        return kOfxStatOK;
    }
    return kOfxStatReplyDefault;
}

OfxStatus dispatch(PluginFactory& factory, const std::string& action, const void* handle,
                   OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs) {
    // Load is handled before the suite check below because load is what fetches the suites.
    if (action == kOfxActionLoad) {
        // Only the first load fetches the suites and snapshots the host description. The count is
        // raised before factory.load, so a throwing load can undo it, release the suites if no
        // other plug-in is loaded, and rethrow to mainEntryStr.
        if (gLoadCount == 0) {
            loadSuites();
            fillHostDescription();
        }
        ++gLoadCount;
        try {
            factory.load();
        } catch (...) {
            if (--gLoadCount == 0) releaseSuites();
            throw;
        }
        return kOfxStatOK;
    }
    // Thrown as Exception::Suite, so mainEntryStr returns kOfxStatErrFatal to the host.
    if (!gEffectSuite) throw Exception::Suite(kOfxStatErrFatal);  // an action before load
    if (action == kOfxActionUnload) {
        factory.unload();
        // The gLoadCount > 0 test keeps an unbalanced unload from driving the count below zero.
        if (gLoadCount > 0 && --gLoadCount == 0) releaseSuites();
        return kOfxStatOK;
    }
    const auto effectHandle = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    if (action == kOfxActionDescribe) {
        // A fresh descriptor lives only for this call. Its cached clip descriptors are freed when
        // it goes out of scope.
        ImageEffectDescriptor descriptor(effectHandle);
        factory.describe(descriptor);
        return kOfxStatOK;
    }
    if (action == kOfxImageEffectActionDescribeInContext) {
        const ContextEnum context =
            mapStrToContextEnum(PropertySet(inArgs).propGetString(kOfxImageEffectPropContext));
        ImageEffectDescriptor descriptor(effectHandle);
        factory.describeInContext(descriptor, context);
        return kOfxStatOK;
    }
    if (action == kOfxActionCreateInstance) {
        PropertySet props(effectProps(handle));
        const ContextEnum context = mapStrToContextEnum(props.propGetString(kOfxImageEffectPropContext));
        // If createInstance returns null, the host gets kOfxStatFailed and no instance data is
        // stored.
        ImageEffect* effect = factory.createInstance(effectHandle, context);
        if (!effect) return kOfxStatFailed;
        // From this point findInstance sees the effect. Until then, instance actions get the
        // default reply.
        props.propSetPointer(kOfxPropInstanceData, effect);
        return kOfxStatOK;
    }
    if (action == kOfxActionDestroyInstance) {
        // The instance data is cleared before the delete, so any action arriving afterwards finds
        // no instance. Deleting a null effect does nothing.
        ImageEffect* effect = findInstance(handle);
        PropertySet(effectProps(handle)).propSetPointer(kOfxPropInstanceData, nullptr);
        delete effect;
        return kOfxStatOK;
    }
    PropertySet in(inArgs);
    PropertySet out(outArgs);
    // Every other action, known or not, goes to instanceAction with a possibly null effect.
    return instanceAction(action, findInstance(handle), in, out);
}

} // namespace

// Null factories are ignored. Registration and lookup take the same lock.
void registerFactory(PluginFactory* factory) {
    if (!factory) return;
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[factory->getUID()] = factory;
}

PluginFactory* findFactory(const std::string& uid) {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto found = registry().find(uid);
    return found == registry().end() ? nullptr : found->second;
}

OfxStatus mainEntryStr(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                       OfxPropertySetHandle outArgs, const char* uid) {
    // A null action becomes "" and a null UID looks up "". An unknown UID is logged and answered
    // with kOfxStatErrUnknown.
    const std::string name = action ? action : "";
    PluginFactory* factory = findFactory(uid ? uid : "");
    if (!factory) {
        Log::error(true, "no plug-in registered as \"%s\" for %s", uid ? uid : "", name.c_str());
        return kOfxStatErrUnknown;
    }
    // The handlers are ordered from most to least specific. HostInadequate and the two property
    // exceptions derive from std::runtime_error, so they must come before std::exception, and the
    // final catch-all keeps anything else from reaching the host.
    try {
        return dispatch(*factory, name, handle, inArgs, outArgs);
    } catch (const Exception::Suite& e) {
        Log::error(true, "%s: suite status %s", name.c_str(), e.what());
        return e.status();
    } catch (const std::bad_alloc&) {
        Log::error(true, "%s: out of memory", name.c_str());
        return kOfxStatErrMemory;
    } catch (const Exception::HostInadequate& e) {
        Log::error(true, "%s: host lacks %s", name.c_str(), e.what());
        return kOfxStatErrMissingHostFeature;
    } catch (const Exception::PropertyUnknownToHost& e) {
        Log::error(true, "%s: property unknown to the host: %s", name.c_str(), e.what());
        return kOfxStatFailed;
    } catch (const Exception::PropertyValueIllegalToHost& e) {
        Log::error(true, "%s: property value refused by the host: %s", name.c_str(), e.what());
        return kOfxStatFailed;
    } catch (const std::exception& e) {
        Log::error(true, "%s: %s", name.c_str(), e.what());
        return kOfxStatFailed;
    } catch (...) {
        Log::error(true, "%s: unknown exception", name.c_str());
        return kOfxStatFailed;
    }
}

} // namespace Private
} // namespace OFX
