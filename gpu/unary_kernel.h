#pragma once
// Separable convolution per colour channel: the texture is split into planar channel buffers, each
// filtered by a horizontal and a vertical pass with its own taps (possibly at a lower resolution and
// in log or power space), and joined back. GaussianBlur and OpticalResolution are its two filters.
#include <any>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/channels.h"
#include "gpu/function.h"
#include "gpu/kernel.h"
#include "gpu/kernel_enums.h"

namespace quenatix {

// `count` normalised Gaussian taps centred on count / 2. A sigma that is not positive gives a
// single centre tap of 1.
void gaussian_weights(std::vector<float>& taps, int count, float sigma);
// Piecewise-quadratic taps of radius r, normalised. A radius that is not a finite positive number
// gives the single tap 1.
void quadratic_weights(float radius, std::vector<float>& taps);

struct UnaryKernelImpl;

class UnaryKernel : public PassKernel {
public:
    // Fills the taps of a channel (none: the channel is not filtered in this direction) and returns
    // the channel's resolution scale in that direction.
    using WeightFunction = std::function<float(int channel, std::vector<float>& taps, const std::any& user_data)>;

    struct Options {
        WeightFunction row_weights;
        WeightFunction column_weights;
        std::any user_data;  // taps are computed only while it holds a value
        float amplify = 1.0f;
        QNTX_EdgeMode edge_mode = QNTX_ADDRESS_CLAMP;
    };

    UnaryKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, const Options& options,
                const ChannelsInput::Options& channels_options, bool wait_until_completed = false,
                const std::string& library_path = std::string());
    ~UnaryKernel() override;

    // Split, filter the channels that have taps, join into the destination; the other channels are
    // copied from the source. Nothing happens without a source or without user data; throws
    // std::runtime_error with a source but no destination.
    void process() override;
    virtual void set_options(const Options& options);
    virtual const Options& get_options() const;
    virtual Options& get_options();
    virtual void set_user_data(const std::any& user_data);

    // The curve settings of the split; the join gets them with the direction flipped.
    void set_channels_options(const ChannelsInput::Options& options);

    // The taps of channel i as last computed (after amplify), and its resolution scale.
    const std::vector<float>& get_taps(int channel, bool vertical) const;
    ChannelsDesc::Scale get_scale(int channel) const;
    bool is_enabled(int channel) const;

private:
    void compute_taps();

    std::shared_ptr<UnaryKernelImpl> impl_;
};

struct GaussianBlurOptions {
    std::array<float, 4> radius{0.0f, 0.0f, 0.0f, 0.0f};  // pixels, per channel
    float accuracy = 0.001f;
};

class GaussianBlur : public UnaryKernel {
public:
    GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, const std::array<float, 4>& radius,
                 const ChannelsInput::Options& channels_options = ChannelsInput::Options(),
                 QNTX_EdgeMode edge_mode = QNTX_ADDRESS_CLAMP, float accuracy = 0.001f,
                 bool wait_until_completed = false, const std::string& library_path = std::string());
    // Blurs red, green and blue by `radius`; alpha passes unchanged.
    GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, float radius,
                 const ChannelsInput::Options& channels_options = ChannelsInput::Options(),
                 QNTX_EdgeMode edge_mode = QNTX_ADDRESS_CLAMP, float accuracy = 0.001f,
                 bool wait_until_completed = false, const std::string& library_path = std::string());

    // New radii; the accuracy stays.
    void set_radius(const std::array<float, 4>& radius);

    // The weight function: Gaussian taps of sigma r / 2, radii above 17 halved (and the channel's
    // resolution with them) until they are not. Throws std::bad_any_cast for other user data.
    static float weights(int channel, std::vector<float>& taps, const std::any& user_data);
};

struct DeresolutionOptions {
    std::array<float, 4> radius{0.0f, 0.0f, 0.0f, 0.0f};
};

class OpticalResolution : public UnaryKernel {
public:
    OpticalResolution(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, const std::array<float, 4>& radius,
                      const ChannelsInput::Options& channels_options = ChannelsInput::Options(),
                      QNTX_EdgeMode edge_mode = QNTX_ADDRESS_CLAMP, bool wait_until_completed = false,
                      const std::string& library_path = std::string());
    // Without textures; set them through set_source and set_destination.
    OpticalResolution(const void* command_queue, const std::array<float, 4>& radius,
                      const ChannelsInput::Options& channels_options = ChannelsInput::Options(),
                      QNTX_EdgeMode edge_mode = QNTX_ADDRESS_CLAMP, bool wait_until_completed = false,
                      const std::string& library_path = std::string());
    // Radius r for red, green and blue, 0 (a single unit tap) for alpha.
    OpticalResolution(const void* command_queue, float radius,
                      const ChannelsInput::Options& channels_options = ChannelsInput::Options(),
                      QNTX_EdgeMode edge_mode = QNTX_ADDRESS_CLAMP, bool wait_until_completed = false,
                      const std::string& library_path = std::string());

    // The weight function: quadratic_weights of the channel's radius, always at full resolution.
    static float weights(int channel, std::vector<float>& taps, const std::any& user_data);
};

} // namespace quenatix
