#pragma once
// Tools whose kernels this build does not carry yet. A state that makes one of them present cannot
// be rendered faithfully, so the frame chain refuses it instead of leaving the tool out.
#include <stdexcept>
#include <string>
#include <vector>

#include "state/state.h"

namespace quenatix::processor {

class UnavailableToolError : public std::runtime_error {
public:
    UnavailableToolError(const std::string& filter_name, std::vector<std::string> tools);
    // In chain order, each named once.
    const std::vector<std::string>& tools() const { return tools_; }

private:
    std::vector<std::string> tools_;
};

// The present tools of the base stage without a kernel in this build, in chain order.
std::vector<std::string> base_unavailable_tools(const State& state);
// The same for the post stage.
std::vector<std::string> post_unavailable_tools(const State& state);

} // namespace quenatix::processor
