// Host processes that start at the same moment on a machine whose caches are cold (an empty per-user
// folder and an empty PoCL kernel cache, both of this test's own, not the warm ones of the test run):
// each loads the shipped bundle and renders a frame through the built-in source. All of them render
// the same picture, and so does every start after them.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "renderer_process.h"

namespace quenatix::test {
namespace {

// The per-user folder, the PoCL kernel cache and the logs replaced by the test's own.
RendererProcess start_host(const std::string& user, const std::string& driver_cache, const std::string& folder) {
    return start_renderer({{"QUENATIX_USER_LOCAL", user},
                           {"POCL_CACHE_DIR", driver_cache},
                           {"QUENATIX_LOGFILE", user + "/quenatix.log"},
                           {"OFX_PLUGIN_LOGFILE", user + "/ofx.log"}},
                          folder);
}

TEST(ConcurrentStart, HostsStartingTogetherOnColdCachesAllRenderAlike) {
#if defined(__SANITIZE_ADDRESS__)
    // One round under the sanitizers: the rounds repeat the race, which the normal build's pass runs three
    // times; here each cold build of the text runs LLVM under the sanitizers' allocator.
    constexpr int rounds = 1;
#else
    constexpr int rounds = 3;
#endif
    constexpr int hosts = 4;
    std::string reference;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir user, driver_cache, pictures;
        std::vector<RendererProcess> started;
        for (int i = 0; i < hosts; ++i)
            started.push_back(start_host(user.path(), driver_cache.path(), pictures.file(std::to_string(i))));
        for (const RendererProcess& host : started) {
            const std::string picture = picture_of(host);
            if (reference.empty()) reference = picture;
            EXPECT_TRUE(!picture.empty() && picture == reference) << "host " << host.folder << " renders otherwise";
        }

        // Built from the source once: the others waited for its binary instead of building the text
        // beside it, which is what tore PoCL's kernel-cache entry.
        const std::string log = read_file(user.path() + "/quenatix.log");
        std::size_t builds = 0;
        for (std::size_t at = log.find("built from the source"); at != std::string::npos;
             at = log.find("built from the source", at + 1))
            ++builds;
        EXPECT_EQ(builds, 1u) << log;

        // One program binary, nothing left behind (no load marker, no temporary file), and a later
        // start renders the same from it.
        const std::string cache = user.path() + "/quenatix/" + kPluginId + "/opencl_cache";
        std::set<std::string> kinds;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(cache, error)) {
            const std::string name = entry.path().filename().string();
            const std::size_t dot = name.find('.');
            kinds.insert(dot == std::string::npos ? "binary" : name.substr(dot));
        }
        EXPECT_EQ(kinds, (std::set<std::string>{"binary", ".digest", ".lock"}));
        EXPECT_EQ(picture_of(start_host(user.path(), driver_cache.path(), pictures.file("later"))), reference);
    }
}

} // namespace
} // namespace quenatix::test
