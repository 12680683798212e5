// Root of the built-in OpenCL kernel source.
//
// At build time resources/CMakeLists.txt expands the #include lines below (recursively, each file
// once) into one text that the library embeds and compiles whole for every command queue.
// To add kernels: put the file under include/quenatix/gpu/kernels/ (generic image kernels) or
// framework/shaders/shared/ (film-tool kernels) and add ONE #include line to the matching list
// here. Helpers shared by every kernel belong in gpu/kernels/lib.h instead.

#include "gpu/kernels/lib.h"

// --- generic image kernels ---
#include "gpu/kernels/opencl/std_kernels.h"
#include "gpu/kernels/transform_kernels.h"
#include "gpu/kernels/transfer_kernels.h"
#include "gpu/kernels/resample_kernels.h"
#include "gpu/kernels/convolve2_kernels.h"
#include "gpu/kernels/channel_utils.h"
#include "gpu/kernels/unary_kernels.h"
#include "gpu/kernels/clut_kernels.h"
#include "gpu/kernels/blend_kernels.h"
#include "gpu/kernels/overlay_kernels.h"
#include "gpu/kernels/morph_kernels.h"
#include "gpu/kernels/gamma_kernels.h"
#include "gpu/kernels/filter_kernels.h"
#include "gpu/kernels/buffer_kernels.h"
#include "gpu/kernels/histogram_kernel.h"

// --- film-tool kernels ---
#include "shared/KernelUtils.h"
#include "shared/CAReduction.h"
#include "shared/spaces/ACEScct.h"
#include "shared/spaces/AcesTransfer.h"
#include "shared/EdgesDetector.h"
#include "shared/GrainUtils.h"
#include "shared/PrintExposure.h"
#include "shared/PrintContrast.h"
#include "shared/WhiteBalance.h"
#include "shared/StreamTransform.h"
#include "shared/FilmHalation.h"
#include "shared/FilmBloom145.h"
#include "shared/FilmHalationBloomMixer.h"
#include "shared/Vignette.h"
#include "shared/ExposureThreshold.h"
#include "shared/ClippingColors.h"
#include "shared/FalseColor.h"
#include "shared/FilmGrain.h"
#include "shared/ScanGrain.h"
#include "shared/SourceBoost.h"
#include "shared/CameraProfile.h"
#include "shared/FilmCompression.h"
#include "shared/FilmProfile.h"
#include "shared/CLutNormalize.h"
#include "shared/FilmPrint.h"
#include "shared/FilmExpand.h"
#include "shared/ColorHead.h"
#include "shared/FilmSaturation.h"
#include "shared/OutputBlend.h"
#include "shared/OverscanPlacement.h"
#include "shared/Overscan.h"
#include "shared/PatchParams.h"
#include "shared/FilmPatch.h"
#include "shared/FilmDamage.h"
#include "shared/GateWeave.h"
