/*
 * Lists the present tools of each stage whose gate kernel this build lacks, and builds the error
 * that names them. The per-stage functions check their tools in chain order through note, which
 * drops absent tools and repeats.
 */
#include "processor/unavailable_tools.h"

#include <algorithm>

#include "processor/gate_kernels.h"

namespace quenatix::processor {

namespace {

// Example: "Post" with the single tool "gate weave" gives Post: no kernel in this build for the
// present tool "gate weave". Two or more tools take "tools" and comma-separated names.
std::string describe(const std::string& filter_name, const std::vector<std::string>& tools) {
    std::string text = filter_name + ": no kernel in this build for the present tool";
    text += tools.size() == 1 ? " " : "s ";
    for (std::size_t i = 0; i < tools.size(); ++i) {
        if (i) text += ", ";
        text += "\"" + tools[i] + "\"";
    }
    return text;
}

void note(std::vector<std::string>& tools, bool present, const char* name) {
    if (present && std::find(tools.begin(), tools.end(), name) == tools.end()) tools.emplace_back(name);
}

} // namespace

// describe reads tools before the move, since the base class is built before tools_.
UnavailableToolError::UnavailableToolError(const std::string& filter_name, std::vector<std::string> tools)
    : std::runtime_error(describe(filter_name, tools)), tools_(std::move(tools)) {}

std::vector<std::string> base_unavailable_tools(const State& s) {
    std::vector<std::string> tools;
    note(tools, s.film_damage.present && !has_gate_kernel_maker(GateKernel::film_damage), "film damage");
    note(tools, s.overscan.present && !has_gate_kernel_maker(GateKernel::overscan), "overscan");
    return tools;
}

std::vector<std::string> post_unavailable_tools(const State& s) {
    std::vector<std::string> tools;
    note(tools, s.gate_weave.present && !has_gate_kernel_maker(GateKernel::gate_weave), "gate weave");
    return tools;
}

} // namespace quenatix::processor
