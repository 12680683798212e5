#pragma once
// Shared fixtures of the frame-chain tests: the registered effect's state and item descriptions.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/filter.h"
#include "ofx/interaction.h"
#include "ofx/plugin.h"
#include "state/state.h"

namespace quenatix::test {

// The effective state of the registered effect before any parameter is read, present flags written
// by the instance from the registered tool-set flags word: the input tool enabled, CA reduction and
// halation present, the clipping monitor present, every other tool absent.
inline State registered_state() {
    State s;
    ofx::apply_present_flags(s, ofx::plugin_tool_flags);
    return s;
}

struct ItemView {
    std::string name;
    bool enabled;
    bool emplace;
    bool operator==(const ItemView& o) const { return name == o.name && enabled == o.enabled && emplace == o.emplace; }
};

inline std::ostream& operator<<(std::ostream& os, const ItemView& v) {
    return os << "{" << v.name << ", " << v.enabled << ", " << v.emplace << "}";
}

// The filter's items, each named by `name_of` (given the kernel or the sub-filter).
template <class Namer>
std::vector<ItemView> describe_items(const Filter& filter, Namer name_of) {
    std::vector<ItemView> out;
    for (const auto& item : filter.get_items()) {
        const void* object = item->kernel ? static_cast<const void*>(item->kernel.get())
                                          : static_cast<const void*>(item->filter.get());
        out.push_back({name_of(object), item->enabled, item->emplace});
    }
    return out;
}

// A stage's items named by the stage itself.
template <class Stage>
std::vector<ItemView> stage_items(const Stage& stage) {
    return describe_items(stage, [&](const void* k) { return stage.kernel_name(static_cast<const Kernel*>(k)); });
}

// A row of the item tables: a change to a state, and the stage's items after it.
struct StateCase {
    const char* name;
    std::function<void(State&)> edit;
    std::vector<ItemView> items;
};

} // namespace quenatix::test
