#pragma once
#include "gpu/kernels/opencl/opencl.h"
