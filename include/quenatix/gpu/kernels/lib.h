// The kernel-side library shared by every kernel of the built-in source: types, constants, math,
// texture access, interpolation, matrices, blending and colour transfer curves.
#pragma once
#include "gpu/kernels/common.h"
#include "gpu/kernels/blend.h"
#include "gpu/kernels/cmatrix_ops.h"
#include "gpu/kernels/gamma.h"
#include "gpu/kernels/stream_space.h"
