// The host's suites called directly, as a careless plug-in might: every refusal must carry the
// standard's status, and nothing may be followed through a stale or foreign handle.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "bundle_fixture.h"

namespace quenatix::test {
namespace {

using testhost::PropertySet;

// fetch goes through the public OfxHost as a plug-in would: it passes the host descriptor as the
// first argument and casts the returned void pointer to the suite type. A null result means the
// host does not offer that name at that version.
template <class Suite>
const Suite* fetch(const testhost::Host& host, const char* name, int version) {
    const OfxHost* ofx = host.ofx_host();
    return static_cast<const Suite*>(ofx->fetchSuite(ofx->host, name, version));
}

// Only suites are looked up, so a bare Host with no bundle loaded is enough.
TEST(HostSuites, FetchSuiteKnowsItsSuitesAndItsHost) {
    testhost::Host host;
    const OfxHost* ofx = host.ofx_host();
    struct Case {
        const char* name;
        int version;
        bool found;
    };
    // A known name at a version the host does not offer (property suite 2) gives null, just as an
    // unknown name does. The message suite is offered at both versions 1 and 2.
    const Case cases[] = {
        {kOfxPropertySuite, 1, true},    {kOfxImageEffectSuite, 1, true}, {kOfxParameterSuite, 1, true},
        {kOfxMessageSuite, 1, true},     {kOfxMessageSuite, 2, true},     {kOfxMemorySuite, 1, true},
        {kOfxMultiThreadSuite, 1, true}, {kOfxPropertySuite, 2, false},   {"OfxProgressSuite", 1, false},
        {kOfxOpenCLProgramSuite, 1, false},
    };
    // Only presence is compared; the streamed name and version identify a failing case.
    for (const Case& c : cases)
        EXPECT_EQ(ofx->fetchSuite(ofx->host, c.name, c.version) != nullptr, c.found) << c.name << " " << c.version;
    // Any property set that is not this host's descriptor is refused as the host argument, so
    // fetchSuite checks its first argument rather than ignoring it.
    PropertySet stranger("not a host");
    EXPECT_EQ(ofx->fetchSuite(stranger.handle(), kOfxPropertySuite, 1), nullptr);
}

TEST(HostSuites, PropertySuiteRefusesWhatTheSetDoesNotAllow) {
    testhost::Host host;
    const OfxPropertySuiteV1* p = fetch<OfxPropertySuiteV1>(host, kOfxPropertySuite, 1);
    ASSERT_NE(p, nullptr);
    // As the cases below show, List's dimension of 0 makes it a variable-length list, Mode accepts
    // only "x" or "y", and Fixed refuses writes from the suite.
    PropertySet set("test set");
    set.define_int("Pair", {1, 2});
    set.define_double("Scale", {1.0});
    set.define_string("Mode", {"x"}, 1, false, {"x", "y"});
    set.define_string("List", {}, 0);
    set.define_int("Fixed", {7}, 1, true);
    const OfxPropertySetHandle h = set.handle();
    // These out-variables are shared by reference by every lambda. pair has room for three ints,
    // so the three-value calls are stopped by Pair's dimension of 2, not by the array's size.
    int i = 0;
    double d = 0;
    char* s = nullptr;
    int pair[3] = {};

    struct Case {
        const char* name;
        std::function<OfxStatus()> call;
        OfxStatus expected;
    };
    // The cases run in table order and share the set. "allowed value" is the only call that
    // changes Mode, and "append" at index 0 of the empty List succeeds where index 1 was a hole.
    // The checks below rely on both.
    const Case cases[] = {
        {"unknown name", [&] { return p->propSetInt(h, "Nope", 0, 1); }, kOfxStatErrUnknown},
        {"unknown name read", [&] { return p->propGetDimension(h, "Nope", &i); }, kOfxStatErrUnknown},
        {"wrong type", [&] { return p->propSetDouble(h, "Pair", 0, 1.0); }, kOfxStatErrValue},
        {"wrong type read", [&] { return p->propGetString(h, "Pair", 0, &s); }, kOfxStatErrValue},
        {"past a fixed dimension", [&] { return p->propSetInt(h, "Pair", 2, 1); }, kOfxStatErrBadIndex},
        {"negative index", [&] { return p->propGetInt(h, "Pair", -1, &i); }, kOfxStatErrBadIndex},
        {"read past the values", [&] { return p->propGetIntN(h, "Pair", 3, pair); }, kOfxStatErrBadIndex},
        {"too many values", [&] { return p->propSetIntN(h, "Pair", 3, pair); }, kOfxStatErrBadIndex},
        {"hole in a variable list", [&] { return p->propSetString(h, "List", 1, "a"); }, kOfxStatErrBadIndex},
        {"value not allowed", [&] { return p->propSetString(h, "Mode", 0, "z"); }, kOfxStatErrValue},
        {"null string", [&] { return p->propSetString(h, "Mode", 0, nullptr); }, kOfxStatErrValue},
        {"host-only property", [&] { return p->propSetInt(h, "Fixed", 0, 1); }, kOfxStatErrValue},
        {"host-only reset", [&] { return p->propReset(h, "Fixed"); }, kOfxStatErrValue},
        {"null result", [&] { return p->propGetDouble(h, "Scale", 0, nullptr); }, kOfxStatErrValue},
        {"foreign handle", [&] { return p->propGetDouble(reinterpret_cast<OfxPropertySetHandle>(&d), "Scale", 0, &d); },
         kOfxStatErrBadHandle},
        {"allowed value", [&] { return p->propSetString(h, "Mode", 0, "y"); }, kOfxStatOK},
        {"append", [&] { return p->propSetString(h, "List", 0, "a"); }, kOfxStatOK},
    };
    // Both sides pass through status_name before the comparison, and c.name labels the failing
    // case.
    for (const Case& c : cases) EXPECT_EQ(testhost::status_name(c.call()), testhost::status_name(c.expected)) << c.name;
    // After all the refusals the values still match their definitions, apart from the one allowed
    // write. Fixed keeps 7 despite both a set and a reset.
    EXPECT_EQ(set.get_strings("Mode"), (std::vector<std::string>{"y"}));
    EXPECT_EQ(set.get_ints("Pair"), (std::vector<int>{1, 2}));
    EXPECT_EQ(set.get_int("Fixed"), 7);

    // Every refusal is on the host's list.
    bool seen = false;
    // The host keeps a line for each refusal in the form "set: property: status". Only the
    // unknown-name line is required, so the order of the list does not matter.
    for (const std::string& error : host.property_errors()) seen |= error == "test set: Nope: kOfxStatErrUnknown";
    EXPECT_TRUE(seen);
}

// A pointer handed out by propGetString must keep its text while the list grows from 1 to 40
// entries. The host may therefore not keep that text in storage that moves when the list grows.
TEST(HostSuites, VariableListsGrowShrinkAndResetWhileHandedOutTextStays) {
    testhost::Host host;
    const OfxPropertySuiteV1* p = fetch<OfxPropertySuiteV1>(host, kOfxPropertySuite, 1);
    PropertySet set("test set");
    set.define_string("List", {"first"}, 0);
    const OfxPropertySetHandle h = set.handle();
    char* first = nullptr;
    ASSERT_EQ(p->propGetString(h, "List", 0, &first), kOfxStatOK);
    // Each index is one past the current end, so every call appends one entry.
    for (int i = 1; i < 40; ++i) ASSERT_EQ(p->propSetString(h, "List", i, std::to_string(i).c_str()), kOfxStatOK);
    EXPECT_STREQ(first, "first");  // still where it was after the list grew
    int count = 0;
    ASSERT_EQ(p->propGetDimension(h, "List", &count), kOfxStatOK);
    EXPECT_EQ(count, 40);
    const char* two[] = {"a", "b"};
    // Setting two values on a variable list replaces the whole list, which shrinks the count from
    // 40 to 2.
    ASSERT_EQ(p->propSetStringN(h, "List", 2, two), kOfxStatOK);
    char* read[2] = {};
    ASSERT_EQ(p->propGetStringN(h, "List", 2, read), kOfxStatOK);
    EXPECT_STREQ(read[0], "a");
    EXPECT_STREQ(read[1], "b");
    ASSERT_EQ(p->propGetDimension(h, "List", &count), kOfxStatOK);
    EXPECT_EQ(count, 2);
    // Reset restores the defined default {"first"}, not an empty list.
    ASSERT_EQ(p->propReset(h, "List"), kOfxStatOK);
    EXPECT_EQ(set.get_strings("List"), (std::vector<std::string>{"first"}));
}

TEST(HostSuites, HostDescriptorIsReadOnlyAndAdvertisesOpenCL) {
    // The same checks run with OpenCL on and off. Only the advertised flag changes, and the
    // descriptor refuses writes either way.
    for (bool opencl : {true, false}) {
        testhost::HostOptions options;
        options.opencl = opencl;
        testhost::Host host(options);
        const OfxPropertySuiteV1* p = fetch<OfxPropertySuiteV1>(host, kOfxPropertySuite, 1);
        const OfxPropertySetHandle h = host.ofx_host()->host;
        char* value = nullptr;
        ASSERT_EQ(p->propGetString(h, kOfxImageEffectPropOpenCLRenderSupported, 0, &value), kOfxStatOK);
        EXPECT_STREQ(value, opencl ? "true" : "false");
        ASSERT_EQ(p->propGetString(h, kOfxPropType, 0, &value), kOfxStatOK);
        EXPECT_STREQ(value, kOfxTypeImageEffectHost);
        EXPECT_EQ(p->propSetString(h, kOfxPropName, 0, "other"), kOfxStatErrValue);
    }
}

// SetUp must run in this order: the bundle loads, one gain instance is created, then both suites
// are fetched and the instance's parameter set is read. Every test uses set.
class LiveInstanceSuites : public BundleTest {
protected:
    void SetUp() override {
        BundleTest::SetUp();
        instance = create();
        ASSERT_TRUE(instance);
        effects = fetch<OfxImageEffectSuiteV1>(*host, kOfxImageEffectSuite, 1);
        params = fetch<OfxParameterSuiteV1>(*host, kOfxParameterSuite, 1);
        ASSERT_EQ(effects->getParamSet(instance->handle(), &set), kOfxStatOK);
    }

    // A missing parameter records a failure but returns null rather than ending the test. The null
    // last argument asks for no property set.
    OfxParamHandle param(const char* name) {
        OfxParamHandle handle = nullptr;
        EXPECT_EQ(params->paramGetHandle(set, name, &handle, nullptr), kOfxStatOK) << name;
        return handle;
    }

    std::unique_ptr<testhost::Instance> instance;
    const OfxImageEffectSuiteV1* effects = nullptr;
    const OfxParameterSuiteV1* params = nullptr;
    OfxParamSetHandle set = nullptr;
};

// Parameters cannot be defined once the instance exists.
TEST_F(LiveInstanceSuites, ParameterSuiteKeepsValuesAndKeysStrictly) {
    OfxPropertySetHandle props = nullptr;
    EXPECT_EQ(params->paramDefine(set, kOfxParamTypeDouble, "late", &props), kOfxStatErrUnsupported);
    OfxParamHandle missing = nullptr;
    EXPECT_EQ(params->paramGetHandle(set, "nothing", &missing, nullptr), kOfxStatErrUnknown);

    const OfxParamHandle gain = param("gain");
    double value = 0;
    ASSERT_EQ(params->paramGetValue(gain, &value), kOfxStatOK);
    EXPECT_EQ(value, 1.0);
    ASSERT_EQ(params->paramSetValueAtTime(gain, 0.0, 2.0), kOfxStatOK);
    ASSERT_EQ(params->paramSetValueAtTime(gain, 10.0, 4.0), kOfxStatOK);
    // Keys of 2 at time 0 and 4 at time 10 interpolate linearly: 2 + (4 - 2) * 2.5 / 10 = 2.5.
    ASSERT_EQ(params->paramGetValueAtTime(gain, 2.5, &value), kOfxStatOK);
    EXPECT_DOUBLE_EQ(value, 2.5);
    unsigned int keys = 0;
    ASSERT_EQ(params->paramGetNumKeys(gain, &keys), kOfxStatOK);
    EXPECT_EQ(keys, 2u);
    OfxTime time = 0;
    EXPECT_EQ(params->paramGetKeyTime(gain, 1, &time), kOfxStatOK);
    EXPECT_EQ(time, 10.0);
    // Key indices count from 0, so 2 is past the second and last key.
    EXPECT_EQ(params->paramGetKeyTime(gain, 2, &time), kOfxStatErrBadIndex);
    struct KeySearch {
        double time;
        int direction;
        OfxStatus status;
        int index;
    };
    // Direction 0 needs a key exactly at the time; -1 finds the nearest key strictly before it and
    // 1 the nearest strictly after. At 5.0 these give 0 and 1. Nothing lies before 0.0 or after
    // 10.0, so those searches give kOfxStatFailed.
    for (const KeySearch& k : {KeySearch{10.0, 0, kOfxStatOK, 1}, KeySearch{5.0, 0, kOfxStatFailed, -1},
                               KeySearch{5.0, -1, kOfxStatOK, 0}, KeySearch{5.0, 1, kOfxStatOK, 1},
                               KeySearch{0.0, -1, kOfxStatFailed, -1}, KeySearch{10.0, 1, kOfxStatFailed, -1}}) {
        int index = -1;
        EXPECT_EQ(params->paramGetKeyIndex(gain, k.time, k.direction, &index), k.status) << k.time << " " << k.direction;
        if (k.status == kOfxStatOK) EXPECT_EQ(index, k.index);
    }
    // Deleting where no key exists is refused with a bad index, not with kOfxStatFailed.
    EXPECT_EQ(params->paramDeleteKey(gain, 5.0), kOfxStatErrBadIndex);
    // The instance time must be set first, because deleting every key keeps the value at that
    // time: at 5.0 it is 2 + 2 * 5 / 10 = 3, which then holds at any time.
    instance->set_time(5.0);
    ASSERT_EQ(params->paramDeleteAllKeys(gain), kOfxStatOK);
    ASSERT_EQ(params->paramGetValueAtTime(gain, 100.0, &value), kOfxStatOK);
    EXPECT_DOUBLE_EQ(value, 3.0);  // the value at the time the keys went

    // Switches and choices do not animate here; buttons and descriptors hold no value.
    EXPECT_EQ(params->paramSetValueAtTime(param("mode"), 1.0, 1), kOfxStatErrValue);
    int index = 0;
    EXPECT_EQ(params->paramGetValue(param("resetButton"), &index), kOfxStatErrValue);
    EXPECT_EQ(params->paramGetDerivative(gain, 0.0, &value), kOfxStatErrUnsupported);
    // An end with no matching begin fails, while a begin/end pair succeeds.
    EXPECT_EQ(params->paramEditEnd(set), kOfxStatFailed);
    EXPECT_EQ(params->paramEditBegin(set, "block"), kOfxStatOK);
    EXPECT_EQ(params->paramEditEnd(set), kOfxStatOK);

    // Text values come back as host-owned strings; integral ones as ints.
    char* text = nullptr;
    ASSERT_EQ(params->paramGetValue(param("preset"), &text), kOfxStatOK);
    EXPECT_STREQ(text, "hard");
    int steps = 0;
    ASSERT_EQ(params->paramGetValue(param("steps"), &steps), kOfxStatOK);
    EXPECT_EQ(steps, 3);
    double center[2] = {};
    // center is two-dimensional, so it takes two out-pointers; only its second value is checked.
    ASSERT_EQ(params->paramGetValue(param("center"), &center[0], &center[1]), kOfxStatOK);
    EXPECT_EQ(center[1], 0.5);
}

TEST_F(LiveInstanceSuites, ImageEffectSuiteGuardsClipsImagesAndMemory) {
    const OfxImageEffectHandle effect = instance->handle();
    OfxPropertySetHandle props = nullptr;
    // Clips, like parameters, cannot be defined after creation, and an undefined clip name is
    // unknown.
    EXPECT_EQ(effects->clipDefine(effect, "Matte", &props), kOfxStatErrUnsupported);
    OfxImageClipHandle clip = nullptr;
    EXPECT_EQ(effects->clipGetHandle(effect, "Matte", &clip, nullptr), kOfxStatErrUnknown);
    ASSERT_EQ(effects->clipGetHandle(effect, "Source", &clip, &props), kOfxStatOK);
    OfxPropertySetHandle image = nullptr;
    EXPECT_EQ(effects->clipGetImage(clip, 0.0, nullptr, &image), kOfxStatFailed);  // no frame outside render
    // The clip's own property set is not an image, so releasing it is refused.
    EXPECT_EQ(effects->clipReleaseImage(props), kOfxStatErrBadHandle);
    OfxRectD rod{};
    ASSERT_EQ(effects->clipGetRegionOfDefinition(clip, 0.0, &rod), kOfxStatOK);
    EXPECT_EQ(rod.x2, 1920.0);
    // The clip's property handle passed as an effect handle is refused rather than followed.
    EXPECT_EQ(effects->getPropertySet(reinterpret_cast<OfxImageEffectHandle>(props), &props), kOfxStatErrBadHandle);

    OfxImageMemoryHandle memory = nullptr;
    ASSERT_EQ(effects->imageMemoryAlloc(effect, 64, &memory), kOfxStatOK);
    // Unlocking memory that was never locked fails.
    EXPECT_EQ(effects->imageMemoryUnlock(memory), kOfxStatFailed);
    void* data = nullptr;
    ASSERT_EQ(effects->imageMemoryLock(memory, &data), kOfxStatOK);
    // Byte 63 is the last of the 64 bytes allocated.
    static_cast<unsigned char*>(data)[63] = 1;
    EXPECT_EQ(effects->imageMemoryUnlock(memory), kOfxStatOK);
    EXPECT_EQ(effects->imageMemoryFree(memory), kOfxStatOK);
    // A second free of the same handle is refused, so the first free also forgets the handle.
    EXPECT_EQ(effects->imageMemoryFree(memory), kOfxStatErrBadHandle);
}

TEST_F(LiveInstanceSuites, MessagesAreRecordedAndUnknownTypesRefused) {
    const auto* messages = fetch<OfxMessageSuiteV2>(*host, kOfxMessageSuite, 2);
    void* effect = instance->handle();
    // Clearing first makes the later count cover only this test's calls.
    host->clear_messages();
    // The format is applied printf-style, giving "3 frames lost".
    EXPECT_EQ(messages->message(effect, kOfxMessageError, "id.1", "%d frames %s", 3, "lost"), kOfxStatOK);
    EXPECT_EQ(messages->message(effect, kOfxMessageQuestion, "id.2", "sure?"), kOfxStatReplyYes);
    EXPECT_EQ(messages->message(effect, "OfxMessageShout", "id.3", "no"), kOfxStatErrValue);
    EXPECT_EQ(messages->setPersistentMessage(effect, kOfxMessageLog, "id.4", "no"), kOfxStatErrValue);
    EXPECT_EQ(messages->setPersistentMessage(effect, kOfxMessageWarning, "id.5", "kept"), kOfxStatOK);
    // The address of the local variable holding the handle is not an effect handle.
    EXPECT_EQ(messages->message(&effect, kOfxMessageError, "id.6", "x"), kOfxStatErrBadHandle);
    // The three recorded messages are id.1, id.2 and id.5; the refused calls leave no message.
    ASSERT_EQ(host->messages().size(), 3u);
    EXPECT_EQ(host->messages()[0].text, "3 frames lost");
    EXPECT_EQ(host->messages()[0].id, "id.1");
    EXPECT_TRUE(host->messages()[2].persistent);
    EXPECT_EQ(host->problems().size(), 2u);
}

TEST(HostSuites, MemorySuiteFreesOnlyWhatItGave) {
    testhost::Host host;
    const auto* memory = fetch<OfxMemorySuiteV1>(host, kOfxMemorySuite, 1);
    void* block = nullptr;
    // A null effect handle is accepted for allocation.
    ASSERT_EQ(memory->memoryAlloc(nullptr, 100, &block), kOfxStatOK);
    int local = 0;
    EXPECT_EQ(memory->memoryFree(&local), kOfxStatErrBadHandle);
    EXPECT_EQ(memory->memoryFree(block), kOfxStatOK);
    EXPECT_EQ(memory->memoryFree(block), kOfxStatErrBadHandle);
    // A handle that is neither null nor an effect is refused.
    EXPECT_EQ(memory->memoryAlloc(&local, 8, &block), kOfxStatErrBadHandle);
}

// One record is shared by every share of a run. The counters are atomic, the mutex guards the
// index set, and suite lets the callbacks call back into the host.
struct ThreadRecord {
    std::atomic<int> calls{0};
    std::atomic<int> spawned{0};
    std::mutex mutex;
    std::set<unsigned int> indices;
    const OfxMultiThreadSuiteV1* suite = nullptr;
};

// reported starts at 99, so an index the suite never filled in does not match. A set merges
// repeated indices, which would show up as a missing one in the comparison.
void record_thread(unsigned int index, unsigned int count, void* argument) {
    auto* record = static_cast<ThreadRecord*>(argument);
    ++record->calls;
    unsigned int reported = 99;
    record->suite->multiThreadIndex(&reported);
    if (record->suite->multiThreadIsSpawnedThread()) ++record->spawned;
    std::lock_guard<std::mutex> lock(record->mutex);
    if (reported == index && index < count) record->indices.insert(index);
}

// Each outer share starts a run of three from its worker thread.
void nested_threads(unsigned int, unsigned int, void* argument) {
    auto* record = static_cast<ThreadRecord*>(argument);
    record->suite->multiThread(record_thread, 3, record);
}

TEST(HostSuites, MultiThreadSuiteRunsEveryShareOnItsOwnThread) {
    testhost::Host host;
    ThreadRecord record;
    record.suite = fetch<OfxMultiThreadSuiteV1>(host, kOfxMultiThreadSuite, 1);
    // The test's own thread is not a spawned one.
    EXPECT_EQ(record.suite->multiThreadIsSpawnedThread(), 0);
    ASSERT_EQ(record.suite->multiThread(record_thread, 5, &record), kOfxStatOK);
    EXPECT_EQ(record.calls, 5);
    EXPECT_EQ(record.spawned, 5);
    EXPECT_EQ(record.indices, (std::set<unsigned int>{0, 1, 2, 3, 4}));

    // From a worker, the shares run on that worker, one after the other.
    ThreadRecord nested;
    nested.suite = record.suite;
    ASSERT_EQ(record.suite->multiThread(nested_threads, 2, &nested), kOfxStatOK);
    // Two outer shares each run three inner shares: 6 calls. Both inner runs use indices 0 to 2,
    // so the set holds only three.
    EXPECT_EQ(nested.calls, 6);
    EXPECT_EQ(nested.indices, (std::set<unsigned int>{0, 1, 2}));
    // A null function is refused with a value error.
    EXPECT_EQ(record.suite->multiThread(nullptr, 2, &record), kOfxStatErrValue);
}

TEST(HostSuites, MutexesAreRecursiveAndOwnedByOneThread) {
    testhost::Host host;
    const auto* threads = fetch<OfxMultiThreadSuiteV1>(host, kOfxMultiThreadSuite, 1);
    OfxMutexHandle mutex = nullptr;
    // After creating the mutex locked once and locking it again, this thread holds it twice.
    ASSERT_EQ(threads->mutexCreate(&mutex, 1), kOfxStatOK);  // created locked once
    ASSERT_EQ(threads->mutexLock(mutex), kOfxStatOK);
    OfxStatus other_try = kOfxStatOK;
    OfxStatus other_unlock = kOfxStatOK;
    // Another thread can neither take nor release a mutex this thread holds.
    std::thread([&] {
        other_try = threads->mutexTryLock(mutex);
        other_unlock = threads->mutexUnLock(mutex);
    }).join();
    EXPECT_EQ(other_try, kOfxStatFailed);
    EXPECT_EQ(other_unlock, kOfxStatFailed);
    EXPECT_EQ(threads->mutexUnLock(mutex), kOfxStatOK);
    // The lock is released only after two unlocks, one for each hold.
    EXPECT_EQ(threads->mutexUnLock(mutex), kOfxStatOK);
    EXPECT_EQ(threads->mutexUnLock(mutex), kOfxStatFailed);  // not held any more
    // Once it is free, another thread can take it; the new thread releases it again so destroy
    // finds it unheld.
    std::thread([&] { other_try = threads->mutexTryLock(mutex); if (other_try == kOfxStatOK) threads->mutexUnLock(mutex); }).join();
    EXPECT_EQ(other_try, kOfxStatOK);
    EXPECT_EQ(threads->mutexDestroy(mutex), kOfxStatOK);
    // After destroy, the handle is refused rather than followed.
    EXPECT_EQ(threads->mutexLock(mutex), kOfxStatErrBadHandle);
}

} // namespace
} // namespace quenatix::test
