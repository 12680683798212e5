// Our OpenFX C interface must match the standard's binary layout member for member, or a real host
// calls the wrong function. Every suite is a table of pointers in the standard's order.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "ofx/api/ofx_api.h"

namespace {

// P is the pointer width, so every offset below counts pointer slots: slot 3 is byte 24 on a
// 64-bit build and byte 12 on a 32-bit one, and the checks hold for either.
constexpr std::size_t P = sizeof(void*);

// SLOT fails the compile, not a test run, when a member is not n pointer slots from the start of
// its struct. The message is the stringified "type::member", so a broken build names the entry
// that moved.
#define SLOT(type, member, n) static_assert(offsetof(type, member) == (n) * P, #type "::" #member)

// The size check also rules out any member after fetchSuite, which offsets alone would not catch.
static_assert(offsetof(OfxHost, host) == 0 && offsetof(OfxHost, fetchSuite) == P && sizeof(OfxHost) == 2 * P);

static_assert(offsetof(OfxPlugin, pluginApi) == 0);
static_assert(offsetof(OfxPlugin, apiVersion) == P);
static_assert(offsetof(OfxPlugin, pluginIdentifier) == 2 * P);
static_assert(offsetof(OfxPlugin, pluginVersionMajor) == 3 * P);
// The two unsigned ints share slot 3: major at 3*P, minor straight after it (24 and 28 on a 64-bit
// build). setHost must still begin at 4*P, which holds while two unsigned ints fit in one pointer
// slot.
static_assert(offsetof(OfxPlugin, pluginVersionMinor) == 3 * P + sizeof(unsigned int));
static_assert(offsetof(OfxPlugin, setHost) == 4 * P);
// A size of exactly 6*P means nothing follows mainEntry.
static_assert(offsetof(OfxPlugin, mainEntry) == 5 * P && sizeof(OfxPlugin) == 6 * P);

// Four 4-byte ints with no padding make 16 bytes.
static_assert(offsetof(OfxRectI, x1) == 0 && offsetof(OfxRectI, y1) == 4 && offsetof(OfxRectI, x2) == 8 &&
              offsetof(OfxRectI, y2) == 12 && sizeof(OfxRectI) == 16);
// With doubles the same rectangle doubles in size: each edge is 8 bytes apart, 32 in all.
static_assert(offsetof(OfxRectD, y1) == 8 && offsetof(OfxRectD, x2) == 16 && sizeof(OfxRectD) == 32);
static_assert(offsetof(OfxPointI, y) == 4 && offsetof(OfxPointD, y) == 8);
static_assert(offsetof(OfxRangeI, max) == 4 && offsetof(OfxRangeD, max) == 8);
// length comes after one pointer-sized data field.
static_assert(offsetof(OfxBytes, length) == P);
// Alpha at byte 12 means four 4-byte floats. Eight bytes for the short colour means four 2-byte
// channels. Three bytes for the byte colour means no padding after its three channels.
static_assert(offsetof(OfxRGBAColourF, a) == 12 && sizeof(OfxRGBAColourS) == 8 && sizeof(OfxRGBColourB) == 3);

// Setters come before getters, each in the order pointer, string, double, int, single-valued
// before N-valued, with reset and dimension last. A swapped pair would send a plug-in's propSetInt
// call to another function with the same arguments.
SLOT(OfxPropertySuiteV1, propSetPointer, 0);
SLOT(OfxPropertySuiteV1, propSetString, 1);
SLOT(OfxPropertySuiteV1, propSetDouble, 2);
SLOT(OfxPropertySuiteV1, propSetInt, 3);
SLOT(OfxPropertySuiteV1, propSetPointerN, 4);
SLOT(OfxPropertySuiteV1, propSetStringN, 5);
SLOT(OfxPropertySuiteV1, propSetDoubleN, 6);
SLOT(OfxPropertySuiteV1, propSetIntN, 7);
SLOT(OfxPropertySuiteV1, propGetPointer, 8);
SLOT(OfxPropertySuiteV1, propGetString, 9);
SLOT(OfxPropertySuiteV1, propGetDouble, 10);
SLOT(OfxPropertySuiteV1, propGetInt, 11);
SLOT(OfxPropertySuiteV1, propGetPointerN, 12);
SLOT(OfxPropertySuiteV1, propGetStringN, 13);
SLOT(OfxPropertySuiteV1, propGetDoubleN, 14);
SLOT(OfxPropertySuiteV1, propGetIntN, 15);
SLOT(OfxPropertySuiteV1, propReset, 16);
SLOT(OfxPropertySuiteV1, propGetDimension, 17);
// The suite sizes close each table, so an extra trailing slot fails even when every listed offset
// matches.
static_assert(sizeof(OfxPropertySuiteV1) == 18 * P);

// Thirteen slots in all: property and parameter access, the clip calls, abort, and the four
// image-memory calls.
SLOT(OfxImageEffectSuiteV1, getPropertySet, 0);
SLOT(OfxImageEffectSuiteV1, getParamSet, 1);
SLOT(OfxImageEffectSuiteV1, clipDefine, 2);
SLOT(OfxImageEffectSuiteV1, clipGetHandle, 3);
SLOT(OfxImageEffectSuiteV1, clipGetPropertySet, 4);
SLOT(OfxImageEffectSuiteV1, clipGetImage, 5);
SLOT(OfxImageEffectSuiteV1, clipReleaseImage, 6);
SLOT(OfxImageEffectSuiteV1, clipGetRegionOfDefinition, 7);
SLOT(OfxImageEffectSuiteV1, abort, 8);
SLOT(OfxImageEffectSuiteV1, imageMemoryAlloc, 9);
SLOT(OfxImageEffectSuiteV1, imageMemoryFree, 10);
SLOT(OfxImageEffectSuiteV1, imageMemoryLock, 11);
SLOT(OfxImageEffectSuiteV1, imageMemoryUnlock, 12);
static_assert(sizeof(OfxImageEffectSuiteV1) == 13 * P);

// paramSetGetPropertySet sits before paramGetPropertySet, and the key calls follow the value
// calls.
SLOT(OfxParameterSuiteV1, paramDefine, 0);
SLOT(OfxParameterSuiteV1, paramGetHandle, 1);
SLOT(OfxParameterSuiteV1, paramSetGetPropertySet, 2);
SLOT(OfxParameterSuiteV1, paramGetPropertySet, 3);
SLOT(OfxParameterSuiteV1, paramGetValue, 4);
SLOT(OfxParameterSuiteV1, paramGetValueAtTime, 5);
SLOT(OfxParameterSuiteV1, paramGetDerivative, 6);
SLOT(OfxParameterSuiteV1, paramGetIntegral, 7);
SLOT(OfxParameterSuiteV1, paramSetValue, 8);
SLOT(OfxParameterSuiteV1, paramSetValueAtTime, 9);
SLOT(OfxParameterSuiteV1, paramGetNumKeys, 10);
SLOT(OfxParameterSuiteV1, paramGetKeyTime, 11);
SLOT(OfxParameterSuiteV1, paramGetKeyIndex, 12);
SLOT(OfxParameterSuiteV1, paramDeleteKey, 13);
SLOT(OfxParameterSuiteV1, paramDeleteAllKeys, 14);
SLOT(OfxParameterSuiteV1, paramCopy, 15);
SLOT(OfxParameterSuiteV1, paramEditBegin, 16);
SLOT(OfxParameterSuiteV1, paramEditEnd, 17);
static_assert(sizeof(OfxParameterSuiteV1) == 18 * P);

// Both message suite versions keep message in slot 0, so a plug-in built for either finds it in
// the same place.
SLOT(OfxMessageSuiteV1, message, 0);
static_assert(sizeof(OfxMessageSuiteV1) == P);
SLOT(OfxMessageSuiteV2, message, 0);
SLOT(OfxMessageSuiteV2, setPersistentMessage, 1);
SLOT(OfxMessageSuiteV2, clearPersistentMessage, 2);
static_assert(sizeof(OfxMessageSuiteV2) == 3 * P);

SLOT(OfxMemorySuiteV1, memoryAlloc, 0);
SLOT(OfxMemorySuiteV1, memoryFree, 1);
static_assert(sizeof(OfxMemorySuiteV1) == 2 * P);

// The mutex calls follow the four thread calls, with unlock (spelt mutexUnLock) before tryLock.
SLOT(OfxMultiThreadSuiteV1, multiThread, 0);
SLOT(OfxMultiThreadSuiteV1, multiThreadNumCPUs, 1);
SLOT(OfxMultiThreadSuiteV1, multiThreadIndex, 2);
SLOT(OfxMultiThreadSuiteV1, multiThreadIsSpawnedThread, 3);
SLOT(OfxMultiThreadSuiteV1, mutexCreate, 4);
SLOT(OfxMultiThreadSuiteV1, mutexDestroy, 5);
SLOT(OfxMultiThreadSuiteV1, mutexLock, 6);
SLOT(OfxMultiThreadSuiteV1, mutexUnLock, 7);
SLOT(OfxMultiThreadSuiteV1, mutexTryLock, 8);
static_assert(sizeof(OfxMultiThreadSuiteV1) == 9 * P);

// Only the first slot of the OpenCL program suite is pinned.
SLOT(OfxOpenCLProgramSuiteV1, compileProgram, 0);

// The values a host compares against, including the names whose text differs from their macro.
TEST(OfxAbi, StatusCodesAndIrregularNamesHaveTheStandardValues) {
    // Each pair holds the macro's value and the number the standard assigns to it. The GPU and
    // image-format codes start at 1000, apart from the plain codes 0 to 15.
    const std::pair<int, int> statuses[] = {
        {kOfxStatOK, 0},          {kOfxStatFailed, 1},          {kOfxStatErrFatal, 2},
        {kOfxStatErrUnknown, 3},  {kOfxStatErrMissingHostFeature, 4}, {kOfxStatErrUnsupported, 5},
        {kOfxStatErrExists, 6},   {kOfxStatErrFormat, 7},       {kOfxStatErrMemory, 8},
        {kOfxStatErrBadHandle, 9}, {kOfxStatErrBadIndex, 10},   {kOfxStatErrValue, 11},
        {kOfxStatReplyYes, 12},   {kOfxStatReplyNo, 13},        {kOfxStatReplyDefault, 14},
        {kOfxStatUnlicensed, 15}, {kOfxStatErrImageFormat, 1000}, {kOfxStatGPUOutOfMemory, 1001},
        {kOfxStatGPURenderFailed, 1002},
    };
    // Each status is compared on its own, so one wrong value does not hide the others.
    for (const auto& [value, expected] : statuses) EXPECT_EQ(value, expected);

    // The texts differ from their macro names in several ways. Some drop a word (Supports,
    // Project, Image). The premultiplication states gain "Alpha" and change case. Two keep the
    // leading "k" inside the string. The plug-in API name ends in "API". A host that matches by
    // text only meets these exact spellings.
    const std::pair<const char*, const char*> names[] = {
        {kOfxImageEffectPropSupportsMultipleClipDepths, "OfxImageEffectPropMultipleClipDepths"},
        {kOfxImageEffectPropProjectPixelAspectRatio, "OfxImageEffectPropPixelAspectRatio"},
        {kOfxImagePreMultiplied, "OfxImageAlphaPremultiplied"},
        {kOfxImageUnPreMultiplied, "OfxImageAlphaUnPremultiplied"},
        {kOfxImageFieldNone, "OfxFieldNone"},
        {kOfxImageEffectHostPropNativeOriginBottomLeft, "kOfxImageEffectHostPropNativeOriginBottomLeft"},
        {kOfxParamPropUseHostOverlayHandle, "kOfxParamPropUseHostOverlayHandle"},
        {kOfxParamPropPersistant, "OfxParamPropPersistant"},
        {kOfxImageEffectPluginApi, "OfxImageEffectPluginAPI"},
    };
    // EXPECT_STREQ compares the characters, not the pointers.
    for (const auto& [macro, text] : names) EXPECT_STREQ(macro, text);
    // Plug-ins report this number as their apiVersion.
    EXPECT_EQ(kOfxImageEffectPluginApiVersion, 1);
}

} // namespace
