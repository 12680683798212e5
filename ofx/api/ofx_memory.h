/*
 * Declares the host's memory suite: the name it is fetched by and a table of two calls, one
 * allocating a block of bytes and one releasing it.
 */
#ifndef QUENATIX_OFX_API_MEMORY_H
#define QUENATIX_OFX_API_MEMORY_H
/* Host memory for plug-in scratch data. */
#include "ofx/api/ofx_core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxMemorySuite "OfxMemorySuite"

typedef struct OfxMemorySuiteV1 {
  OfxStatus (*memoryAlloc)(void *handle, size_t nBytes, void **allocatedData);
  OfxStatus (*memoryFree)(void *allocatedData);
} OfxMemorySuiteV1;

#ifdef __cplusplus
}
#endif

#endif
