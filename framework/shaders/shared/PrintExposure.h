// Print exposure: the response of the print to whole exposure steps -3..+3, one power curve
// a * v^b + c per step, interpolated between steps.
#pragma once

typedef struct {
    float a;
    float b;
    float c;
} QNTX_PrintExposureWeightsType;

typedef enum { QNTX_ContrastPrintModel = 100, QNTX_NormalPrintModel = 200 } QNTX_PrintExposureModel;

typedef struct {
    float exposure;
    bool print_film_emulation;
    QNTX_PrintExposureModel model;
} QNTX_PrintExposureSolver;

// The print's own density range: scale and lift of the emulated print.
__constant float2 QNTX_PrintExposureProofWeights = (float2)(0.11403f, 0.0516f);

#define QNTX_PRINT_EXPOSURE_STEPS 7

__constant QNTX_PrintExposureWeightsType kQNTX_ContrastPrintModelWeights[QNTX_PRINT_EXPOSURE_STEPS] = {
    {0.6838f, 3.058f, 0.02276f}, {0.8579f, 2.281f, 0.02686f}, {0.9322f, 1.593f, 0.02472f},
    {0.9869f, 1.0f, 0.004725f},  {1.027f, 0.6384f, -0.03297f}, {1.066f, 0.4477f, -0.07084f},
    {1.22f, 0.2479f, -0.2258f}};

__constant QNTX_PrintExposureWeightsType kQNTX_NormalPrintModelWeights[QNTX_PRINT_EXPOSURE_STEPS] = {
    {0.9647f, 2.609f, 0.02078f}, {0.9676f, 2.007f, 0.01665f}, {0.9751f, 1.532f, 0.01114f},
    {1.0f, 1.0f, 0.0f},          {0.9958f, 0.7448f, -0.002207f}, {1.024f, 0.485f, -0.03509f},
    {1.169f, 0.2702f, -0.174f}};

__constant QNTX_PrintExposureWeightsType kQNTX_ContrastPrintModelFullRangeWeights[QNTX_PRINT_EXPOSURE_STEPS] = {
    {0.6503f, 2.619f, 0.0f}, {0.8853f, 2.148f, 0.0f}, {0.9461f, 1.489f, 0.0f}, {1.0f, 1.0f, 0.0f},
    {0.999f, 0.6845f, 0.0f}, {1.004f, 0.5129f, 0.0f}, {1.012f, 0.3574f, 0.0f}};

__constant QNTX_PrintExposureWeightsType kQNTX_NormalPrintModelFullRangeWeights[QNTX_PRINT_EXPOSURE_STEPS] = {
    {0.9832f, 2.505f, 0.0f}, {0.9814f, 1.934f, 0.0f}, {0.9838f, 1.489f, 0.0f}, {1.0f, 1.0f, 0.0f},
    {0.9939f, 0.7486f, 0.0f}, {0.9923f, 0.5206f, 0.0f}, {1.008f, 0.365f, 0.0f}};

static inline QNTX_PrintExposureSolver make_print_exposure_solver(float exposure, bool print_film_emulation,
                                                                  QNTX_PrintExposureModel model) {
    QNTX_PrintExposureSolver solver;
    solver.exposure = exposure;
    solver.print_film_emulation = print_film_emulation;
    solver.model = model;
    return solver;
}

// Rows beyond the table read its first or last row: exposures outside -3..+3 hold the end curves.
static inline QNTX_PrintExposureWeightsType get_print_exposure_coeff(QNTX_PrintExposureSolver solver, int index) {
    index = clamp(index, 0, QNTX_PRINT_EXPOSURE_STEPS - 1);
    bool contrast = solver.model == QNTX_ContrastPrintModel;
    if (solver.print_film_emulation)
        return contrast ? kQNTX_ContrastPrintModelWeights[index] : kQNTX_NormalPrintModelWeights[index];
    return contrast ? kQNTX_ContrastPrintModelFullRangeWeights[index] : kQNTX_NormalPrintModelFullRangeWeights[index];
}

// The curves are powers of the value: a value below 0 counts as 0. The exponents of the tables are
// positive, so the base's sign is the only case pow would handle beyond pow_nonneg.
static inline float print_exposure_curve(QNTX_PrintExposureWeightsType w, float v) {
    return w.a * pow_nonneg(fmax(v, 0.0f), w.b) + w.c;
}

static inline float solve_print_exposure_value(QNTX_PrintExposureSolver solver, float v) {
    float exposure = solver.exposure;
    // Beyond four steps both rows are the end row anyway; the bound keeps the int conversion defined.
    int index = (int)trunc(clamp(exposure, -4.0f, 4.0f)) + 3;
    int next = exposure >= 0.0f ? index + 1 : index - 1;
    index = clamp(index, 0, QNTX_PRINT_EXPOSURE_STEPS - 1);
    next = clamp(next, 0, QNTX_PRINT_EXPOSURE_STEPS - 1);

    float e = fabs(exposure);
    float f = 1.0f - fabs(e - trunc(e));

    float y_left = print_exposure_curve(get_print_exposure_coeff(solver, index), v);
    float y_next = print_exposure_curve(get_print_exposure_coeff(solver, next), v);
    float result = y_next + (y_left - y_next) * f;

    if (solver.print_film_emulation)
        result = result * (1.0f - QNTX_PrintExposureProofWeights.x) + QNTX_PrintExposureProofWeights.y;
    return result;
}
