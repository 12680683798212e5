// The support library used in this process against the test host's suites: property errors become
// the right exceptions, statuses the right throws, parameters and clips the right objects, and the
// processor covers the render window exactly once over the host's threads.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "bundle_fixture.h"
#include "ofx/support/ofxs_image_effect.h"
#include "ofx/support/ofxs_log.h"
#include "ofx/support/ofxs_processing.h"

namespace quenatix::test {
namespace {

// Points the in-process support library at a host for the scope.
class SupportOn {
public:
    // The host must be set before the suites are loaded, because loading fetches each suite
    // through that host. The destructor undoes the two steps in reverse order, so a later test
    // starts with no suites and no host.
    explicit SupportOn(const testhost::Host& host) {
        OFX::Private::setHost(host.ofx_host());
        OFX::Private::loadSuites();
    }
    ~SupportOn() {
        OFX::Private::releaseSuites();
        OFX::Private::setHost(nullptr);
    }
};

// The four statuses that report success or a reply pass without a throw. A memory error becomes
// std::bad_alloc. Any other error becomes an OFX::Exception::Suite that carries the status and
// uses the status name as what(). mapStatusToString gives a known constant its own name; a number
// it does not know, such as 77, comes back as "kOfxStatUnknown(77)".
TEST(SupportLibrary, StatusesBecomeTheMatchingThrows) {
    for (OfxStatus quiet : {kOfxStatOK, kOfxStatReplyYes, kOfxStatReplyNo, kOfxStatReplyDefault})
        EXPECT_NO_THROW(OFX::throwSuiteStatusException(quiet));
    EXPECT_THROW(OFX::throwSuiteStatusException(kOfxStatErrMemory), std::bad_alloc);
    try {
        OFX::throwSuiteStatusException(kOfxStatErrUnsupported);
        ADD_FAILURE() << "no throw";
    } catch (const OFX::Exception::Suite& e) {
        EXPECT_EQ(e.status(), kOfxStatErrUnsupported);
        EXPECT_STREQ(e.what(), "kOfxStatErrUnsupported");
    }
    EXPECT_EQ(OFX::mapStatusToString(kOfxStatErrImageFormat), "kOfxStatErrImageFormat");
    EXPECT_EQ(OFX::mapStatusToString(77), "kOfxStatUnknown(77)");
}

// The numbers for the float depth (4) and for RGBA (1) are pinned here. A depth string outside the
// known set, such as "OfxBitDepthDeep", maps to eBitDepthCustom rather than failing.
TEST(SupportLibrary, EnumerationsMapBothWaysWithTheNumbersLogsPrint) {
    EXPECT_EQ(OFX::eBitDepthFloat, 4);
    EXPECT_EQ(OFX::ePixelComponentRGBA, 1);
    EXPECT_EQ(OFX::mapStrToBitDepthEnum(kOfxBitDepthShort), OFX::eBitDepthUShort);
    EXPECT_EQ(OFX::mapStrToBitDepthEnum("OfxBitDepthDeep"), OFX::eBitDepthCustom);
    EXPECT_STREQ(OFX::mapBitDepthEnumToStr(OFX::eBitDepthHalf), kOfxBitDepthHalf);
    EXPECT_EQ(OFX::mapStrToContextEnum(kOfxImageEffectContextGeneral), OFX::eContextGeneral);
    EXPECT_EQ(OFX::mapStrToPixelComponentEnum(kOfxImageComponentAlpha), OFX::ePixelComponentAlpha);
    EXPECT_EQ(OFX::mapStrToInstanceChangeReason(kOfxChangeTime), OFX::eChangeTime);
    EXPECT_EQ(OFX::mapStrToPreMultiplicationEnum(kOfxImageUnPreMultiplied), OFX::eImageUnPreMultiplied);
}

// With the default arguments, each kind of property failure throws its own exception: an unknown
// name, the wrong value type, and index 5 on a two-element property. Passing false as the last
// argument turns each of these into a quiet fallback: a getter returns 0 or an empty string, and a
// setter does nothing.
TEST(SupportLibrary, PropertyFailuresThrowByKindOrFallBackQuietly) {
    testhost::Host host;
    SupportOn support(host);
    testhost::PropertySet set("test set");
    set.define_int("Pair", {1, 2});
    set.define_string("Names", {}, 0);
    OFX::PropertySet props(set.handle());

    EXPECT_THROW(props.propGetInt("Nope"), OFX::Exception::PropertyUnknownToHost);
    EXPECT_THROW(props.propSetDouble("Pair", 1.0), OFX::Exception::PropertyValueIllegalToHost);
    try {
        props.propGetInt("Pair", 5);
        ADD_FAILURE() << "no throw";
    } catch (const OFX::Exception::Suite& e) {
        EXPECT_EQ(e.status(), kOfxStatErrBadIndex);
    }
    EXPECT_EQ(props.propGetInt("Nope", 0, false), 0);
    EXPECT_EQ(props.propGetString("Pair", 0, false), "");
    EXPECT_NO_THROW(props.propSetInt("Nope", 1, 0, false));
    EXPECT_FALSE(props.propExists("Nope"));
    EXPECT_TRUE(props.propExists("Pair"));

    // The N-form setters replace the whole value. "Names" grows from no values to three, and
    // propReset then brings its dimension back to 0.
    props.propSetIntN("Pair", {5, 6});
    EXPECT_EQ(props.propGetIntN("Pair"), (std::vector<int>{5, 6}));
    props.propSetStringN("Names", {"a", "b", "c"});
    EXPECT_EQ(props.propGetStringN("Names"), (std::vector<std::string>{"a", "b", "c"}));
    props.propReset("Names");
    EXPECT_EQ(props.propGetDimension("Names"), 0);
}

// A host that lacks the parameter suite.
const void* (*g_fetch)(OfxPropertySetHandle, const char*, int) = nullptr;
// Forwards every suite request to the real host, except the parameter suite, for which it answers
// nullptr as a host without that suite would.
const void* fetch_without_parameters(OfxPropertySetHandle host, const char* name, int version) {
    if (std::string(name) == kOfxParameterSuite) return nullptr;
    return g_fetch(host, name, version);
}

// loadSuites throws HostInadequate with the missing suite's name as what(). The release and host
// reset after the catch run whether or not the throw happened, so later tests do not inherit this
// partly loaded state.
TEST(SupportLibrary, LoadingNamesTheMissingSuite) {
    testhost::Host host;
    g_fetch = host.ofx_host()->fetchSuite;
    // Keeps the real host handle but swaps in the filtering fetch function.
    OfxHost lacking{host.ofx_host()->host, fetch_without_parameters};
    OFX::Private::setHost(&lacking);
    try {
        OFX::Private::loadSuites();
        ADD_FAILURE() << "no throw";
    } catch (const OFX::Exception::HostInadequate& e) {
        EXPECT_STREQ(e.what(), kOfxParameterSuite);
    }
    OFX::Private::releaseSuites();
    OFX::Private::setHost(nullptr);
}

// An effect object of this process over an instance the host made for the bundle.
class Probe : public OFX::ImageEffect {
public:
    using OFX::ImageEffect::ImageEffect;
    // The body is empty; these tests use only the effect's parameter, clip, message and processor
    // plumbing.
    void render(const OFX::RenderArguments&) override {}
};

class SupportOnInstance : public BundleTest {
protected:
    // The instance must exist before the Probe wraps its handle, and the suites are loaded before
    // the Probe is built.
    void SetUp() override {
        BundleTest::SetUp();
        instance = create();
        ASSERT_TRUE(instance);
        support = std::make_unique<SupportOn>(*host);
        probe = std::make_unique<Probe>(instance->handle());
    }
    // The Probe is destroyed first, while the suites it calls through are still loaded.
    void TearDown() override {
        probe.reset();
        support.reset();
    }

    std::unique_ptr<testhost::Instance> instance;
    std::unique_ptr<SupportOn> support;
    std::unique_ptr<Probe> probe;
};

// Fetching the same name twice returns the same object, so parameters are cached per effect.
// Fetching as the wrong kind throws TypeRequest, and an unknown name throws Suite with
// kOfxStatErrUnknown. The ranges come from the descriptor: gain's range is 0 to 10 and its display
// range is 0 to 4.
TEST_F(SupportOnInstance, FetchesParametersByNameAndKind) {
    EXPECT_EQ(probe->getContext(), OFX::eContextFilter);
    EXPECT_TRUE(probe->paramExists("gain"));
    EXPECT_FALSE(probe->paramExists("nothing"));
    EXPECT_EQ(probe->getParamType("preset"), OFX::eStrChoiceParam);
    OFX::DoubleParam* gain = probe->fetchDoubleParam("gain");
    EXPECT_EQ(probe->fetchDoubleParam("gain"), gain);
    EXPECT_THROW(probe->fetchIntParam("gain"), OFX::Exception::TypeRequest);
    try {
        probe->fetchDoubleParam("nothing");
        ADD_FAILURE() << "no throw";
    } catch (const OFX::Exception::Suite& e) {
        EXPECT_EQ(e.status(), kOfxStatErrUnknown);
    }
    double min = 0, max = 0;
    gain->getRange(min, max);
    EXPECT_EQ(max, 10.0);
    gain->getDisplayRange(min, max);
    EXPECT_EQ(max, 4.0);
    EXPECT_EQ(probe->fetchIntParam("steps")->getDefault(), 3);
    EXPECT_FALSE(probe->fetchIntParam("syncCount")->getIsEnable());
    EXPECT_TRUE(probe->fetchDoubleParam("gainEcho")->getIsSecret());
}

// Every setter goes through the host's suites, so the host's own view at the end shows the new
// enabled flag, secret flag and default. Keys at time 0 (value 1) and time 4 (value 3) give 1.5 at
// time 1 by linear interpolation: 1 + (3 − 1) × 1/4. Searching forwards from time 2 finds the key
// at time 4, which is index 1.
TEST_F(SupportOnInstance, InstanceParameterChangesReachTheHost) {
    OFX::DoubleParam* gain = probe->fetchDoubleParam("gain");
    gain->setEnabled(false);
    gain->setIsSecret(true);
    gain->setDefault(2.0);
    gain->setValueAtTime(0.0, 1.0);
    gain->setValueAtTime(4.0, 3.0);
    EXPECT_EQ(gain->getNumKeys(), 2u);
    EXPECT_DOUBLE_EQ(gain->getValueAtTime(1.0), 1.5);
    EXPECT_EQ(gain->getKeyIndex(2.0, OFX::eKeySearchForwards), 1);
    EXPECT_EQ(gain->getKeyIndex(2.0, OFX::eKeySearchNear), -1);
    EXPECT_DOUBLE_EQ(gain->getKeyTime(1), 4.0);
    gain->deleteKeyAtTime(0.0);
    EXPECT_EQ(gain->getNumKeys(), 1u);
    gain->deleteAllKeys();
    EXPECT_EQ(gain->getNumKeys(), 0u);
    const testhost::ParamInfo info = instance->param("gain").value();
    EXPECT_FALSE(info.enabled);
    EXPECT_TRUE(info.secret);
    EXPECT_EQ(info.default_value, (std::vector<double>{2.0}));
    EXPECT_EQ(instance->get_double("gainEcho").value(), 3.0);  // the bundle answered the change

    // Options are rebuilt in place: enumerations and labels stay paired.
    OFX::StrChoiceParam* preset = probe->fetchStrChoiceParam("preset");
    EXPECT_EQ(preset->getNOptions(), 2);
    // resetOptions clears the enumerations and labels together, and each appendOption adds one
    // pair. Index 1 is therefore the second pair appended, and the host's list afterwards holds
    // exactly the new enumerations.
    preset->resetOptions();
    EXPECT_EQ(preset->getNOptions(), 0);
    preset->appendOption("custom", "Custom");
    preset->appendOption("film", "Film");
    std::string id, label;
    preset->getOption(1, id, label);
    EXPECT_EQ(id, "film");
    EXPECT_EQ(label, "Film");
    preset->setValue("film");
    EXPECT_EQ(preset->getValue(), "film");
    EXPECT_EQ(instance->param("preset")->option_enums, (std::vector<std::string>{"custom", "film"}));

    OFX::ChoiceParam* mode = probe->fetchChoiceParam("mode");
    // setOption replaces the label at index 0 in place, so the option count stays 4.
    mode->setOption(0, "Plain");
    std::string first;
    mode->getOption(0, first);
    EXPECT_EQ(first, "Plain");
    EXPECT_EQ(mode->getNOptions(), 4);

    OFX::Double2DParam* center = probe->fetchDouble2DParam("center");
    // The value is set without a time and there are no keys, so reading it at any time, here time
    // 7, gives the same pair.
    center->setValue(0.25, -0.5);
    double x = 0, y = 0;
    center->getValueAtTime(7.0, x, y);
    EXPECT_EQ(x, 0.25);
    EXPECT_EQ(y, -0.5);
    EXPECT_EQ(probe->fetchStringParam("note")->getValue(), "hidden");
    // The parameter's type property is read-only to the plug-in, so the host rejects the write and
    // the library maps the rejection to PropertyValueIllegalToHost.
    EXPECT_THROW(probe->fetchPushButtonParam("resetButton")->getPropertySet().propSetString(kOfxParamPropType, "x"),
                 OFX::Exception::PropertyValueIllegalToHost);
}

// Clips are cached like parameters. "Source" reports float RGBA and is connected; an unknown clip
// name throws. The question message is answered yes by the host, which records its text as the
// last message.
TEST_F(SupportOnInstance, ClipsDescribeTheirImagesAndRefuseUnknownNames) {
    OFX::Clip* source = probe->fetchClip("Source");
    EXPECT_EQ(probe->fetchClip("Source"), source);
    EXPECT_EQ(source->getPixelDepth(), OFX::eBitDepthFloat);
    EXPECT_EQ(source->getPixelComponents(), OFX::ePixelComponentRGBA);
    EXPECT_TRUE(source->isConnected());
    EXPECT_EQ(source->fetchImage(0.0), nullptr);  // no frame outside a render
    EXPECT_THROW(probe->fetchClip("Matte"), OFX::Exception::Suite);
    EXPECT_EQ(probe->getProjectSize().x, 1920.0);
    EXPECT_EQ(probe->sendMessage(OFX::Message::eMessageQuestion, "q", "sure?"), OFX::Message::eMessageReplyYes);
    EXPECT_EQ(host->messages().back().text, "sure?");
}

TEST_F(SupportOnInstance, AMissingSuiteFunctionIsNamedInTheFailure) {
    // The destructor puts back the real suite pointer even when an assertion leaves the test
    // early, so later tests see the full suite.
    struct Restore {
        const OfxParameterSuiteV1* real = OFX::Private::gParamSuite;
        ~Restore() { OFX::Private::gParamSuite = real; }
    } restore;
    // The copy keeps every entry of the real suite except one, which is nulled. Calling through
    // that entry must then throw HostInadequate naming the function, not call through a null
    // pointer.
    OfxParameterSuiteV1 lacking = *restore.real;
    lacking.paramDeleteAllKeys = nullptr;
    OFX::Private::gParamSuite = &lacking;
    OFX::StrChoiceParam* preset = probe->fetchStrChoiceParam("preset");
    try {
        preset->deleteAllKeys();
        ADD_FAILURE() << "no throw";
    } catch (const OFX::Exception::HostInadequate& e) {
        EXPECT_STREQ(e.what(), "paramDeleteAllKeys");
    }
}

// Records which rows each band of the processor saw.
class RowRecorder : public OFX::ImageProcessor {
public:
    using OFX::ImageProcessor::ImageProcessor;
    // Bands run at the same time on the host's threads, so the lock guards the shared counters.
    // Rows are stored at y + 10, which lets rows −10 to 89 fit in the 100 slots; the window's rows
    // −7 to 53 land in slots 3 to 63. Each band must span the full columns 3 to 40, which shows
    // the window is split by rows only.
    void multiThreadProcessImages(OfxRectI window) override {
        std::lock_guard<std::mutex> lock(mutex);
        for (int y = window.y1; y < window.y2; ++y) rows[static_cast<std::size_t>(y + 10)]++;
        columns_ok &= window.x1 == 3 && window.x2 == 40;
        spawned |= OFX::MultiThread::isSpawnedThread();
    }
    std::mutex mutex;
    std::vector<int> rows = std::vector<int>(100, 0);
    bool columns_ok = true;
    bool spawned = false;
};

// All 61 rows of the window (−7 up to 54, exclusive) must be counted exactly once, and every other
// slot must stay 0. A band is expected to run on a spawned thread only when more than one CPU is
// reported.
TEST_F(SupportOnInstance, ProcessorCoversEveryRowOfTheWindowOnce) {
    RowRecorder recorder(*probe);
    recorder.setRenderWindow(OfxRectI{3, -7, 40, 54});
    recorder.process();
    for (int y = -10; y < 90; ++y)
        EXPECT_EQ(recorder.rows[static_cast<std::size_t>(y + 10)], y >= -7 && y < 54 ? 1 : 0) << y;
    EXPECT_TRUE(recorder.columns_ok);
    EXPECT_EQ(recorder.spawned, OFX::MultiThread::getNumCPUs() > 1);
}

class Failing : public OFX::MultiThread::Processor {
public:
    // With three shares, only share 1 throws, and multiThread must rethrow that exception on the
    // calling thread.
    void multiThreadFunction(unsigned int id, unsigned int) override {
        if (id == 1) throw std::runtime_error("share 1 failed");
    }
};

TEST_F(SupportOnInstance, AFailureOnAHostThreadReachesTheCaller) {
    Failing failing;
    EXPECT_THROW(failing.multiThread(3), std::runtime_error);
}

// tryLock succeeds while the AutoMutex already holds the lock, which shows the mutex is recursive.
// The explicit unlock balances the tryLock, and the AutoMutex releases the first lock at the end
// of the block.
TEST_F(SupportOnInstance, MutexAndMemoryWrappersUseTheHost) {
    OFX::MultiThread::Mutex mutex;
    {
        OFX::MultiThread::AutoMutex hold(mutex);
        EXPECT_TRUE(mutex.tryLock());  // recursive
        mutex.unlock();
    }
    // The allocation is tied to the effect. Writing byte 255 checks that the whole 256 bytes can
    // be used before the block is returned.
    void* block = OFX::Memory::allocate(256, probe.get());
    ASSERT_NE(block, nullptr);
    static_cast<char*>(block)[255] = 1;
    OFX::Memory::free(block);
}

// setFileName("") makes the library choose the log path from the environment: OFX_PLUGIN_LOGFILE
// when set, else TEMP plus "/ofxTestLog.txt", else "/tmp/ofxTestLog.txt". The error and warning
// calls write only when their first argument is true. Info lines use "] INFO: " while error and
// warning lines put a space before the colon. The final call re-resolves the path once every
// ScopedEnv has restored the environment.
TEST(SupportLibrary, LogWritesLevelledLinesWhereTheEnvironmentSays) {
    TempDir dir;
    {
        ScopedEnv file("OFX_PLUGIN_LOGFILE", dir.file("named.txt").c_str());
        OFX::Log::setFileName("");
        EXPECT_EQ(OFX::Log::getFileName(), dir.file("named.txt"));
        OFX::Log::print("hello %d", 7);
        OFX::Log::error(false, "never written");
        OFX::Log::error(true, "bad %s", "thing");
        OFX::Log::warning(true, "careful");
        const std::string text = read_file(dir.file("named.txt"));
        EXPECT_NE(text.find("] INFO: hello 7\n"), std::string::npos);
        EXPECT_NE(text.find("] ERROR : bad thing\n"), std::string::npos);
        EXPECT_NE(text.find("] WARNING : careful\n"), std::string::npos);
        EXPECT_EQ(text.find("never written"), std::string::npos);
        EXPECT_EQ(text[0], '[');
    }
    {
        ScopedEnv file("OFX_PLUGIN_LOGFILE", nullptr);
        ScopedEnv temp("TEMP", dir.path().c_str());
        OFX::Log::setFileName("");
        EXPECT_EQ(OFX::Log::getFileName(), dir.path() + "/ofxTestLog.txt");
        ScopedEnv no_temp("TEMP", nullptr);
        OFX::Log::setFileName("");
        EXPECT_EQ(OFX::Log::getFileName(), "/tmp/ofxTestLog.txt");
    }
    OFX::Log::setFileName("");
}

} // namespace
} // namespace quenatix::test
