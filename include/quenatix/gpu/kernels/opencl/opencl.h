// OpenCL front of the library. Half-precision images are read and written through read_imagef and
// write_imagef only, so the fp16 extension is enabled only where the device has it.
#pragma once

#ifdef cl_khr_fp16
#pragma OPENCL EXTENSION cl_khr_fp16 : enable
#endif
#ifdef cl_khr_local_int32_base_atomics
#pragma OPENCL EXTENSION cl_khr_local_int32_base_atomics : enable
#endif
#ifdef cl_khr_3d_image_writes
#pragma OPENCL EXTENSION cl_khr_3d_image_writes : enable
#endif

// Helpers are overloaded by argument type, as in C++.
#define QNTX_OVERLOAD __attribute__((overloadable))

#include "gpu/kernels/constants.h"
#include "gpu/kernels/cmath.h"
#include "gpu/kernels/opencl/common.h"
#include "gpu/kernels/resample.h"
