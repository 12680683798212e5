// Print contrast: an S-curve about mid grey whose reach into shadows and highlights the print
// density softens; negative contrast lifts and flattens instead.
#pragma once

typedef struct {
    float contrast;
    float print_density;
} QNTX_PrintContrastSolver;

// Positive contrast counts double.
static inline QNTX_PrintContrastSolver make_print_contrast_solver(float contrast, float print_density) {
    QNTX_PrintContrastSolver solver;
    solver.contrast = contrast > 0.0f ? 2.0f * contrast : contrast;
    solver.print_density = print_density;
    return solver;
}

// The powers take values outside [0, 1] as their nearest end, so over- and under-range values stay
// defined.
static inline float solve_print_contrast_high(QNTX_PrintContrastSolver solver, float v) {
    float t = (v - 0.5f) * (solver.contrast + 1.0f) + 0.5f;
    float density = 1.0f / solver.print_density;
    if (t < 0.5f) return v + (t - v) * pow(fmax(v, 0.0f), density);
    return v + (t - v) * pow(fmax(1.0f - v, 0.0f), density);
}

static inline float solve_print_contrast_low(QNTX_PrintContrastSolver solver, float v) {
    float low = solver.contrast;
    float high = 1.0f - solver.contrast;
    float r = (pow(fmax(v, 0.0f), 1.0f / solver.print_density) - low) / (high - low);
    return v + (r - v) * fabs(solver.contrast);
}

static inline float solve_print_contrast_value(QNTX_PrintContrastSolver solver, float v) {
    float result = solver.contrast >= 0.0f ? solve_print_contrast_high(solver, v) : solve_print_contrast_low(solver, v);
    return clamp(result, 0.0f, 1.0f);
}
