// Building the patch repository decodes all built-in damage images once for their sizes; it runs
// when the first default effect state of the process is made.
#include <benchmark/benchmark.h>

#include "overscan/damage_images.h"
#include "overscan/damage_kinds.h"
#include "overscan/image_probe.h"
#include "overscan/patch_repository.h"

namespace {

void BM_BuildPatchRepository(benchmark::State& state) {
    const auto& definitions = quenatix::damage_kind_definitions();
    for (auto _ : state) {
        quenatix::patch_repo repository(definitions);
        benchmark::DoNotOptimize(repository.size());
    }
    state.SetItemsProcessed(state.iterations() * 1600);
}
BENCHMARK(BM_BuildPatchRepository)->Unit(benchmark::kMillisecond);

void BM_ProbeLargestDamageImage(benchmark::State& state) {
    const auto& image = quenatix::scratches_images().front();
    for (auto _ : state) benchmark::DoNotOptimize(quenatix::probe_image(image));
}
BENCHMARK(BM_ProbeLargestDamageImage)->Unit(benchmark::kMicrosecond);

} // namespace
