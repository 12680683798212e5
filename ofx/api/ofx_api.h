#ifndef QUENATIX_OFX_API_H
#define QUENATIX_OFX_API_H
/* Everything of our OpenFX C interface at once. */
#include "ofx/api/ofx_core.h"
#include "ofx/api/ofx_gpu_render.h"
#include "ofx/api/ofx_image_effect.h"
#include "ofx/api/ofx_memory.h"
#include "ofx/api/ofx_message.h"
#include "ofx/api/ofx_multithread.h"
#include "ofx/api/ofx_param.h"
#include "ofx/api/ofx_pixels.h"
#include "ofx/api/ofx_property.h"
#endif
