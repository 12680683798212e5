#pragma once
// The preset selector shared by the preset pages: a string choice holding "Custom" and the presets of
// the tool's preset file. It fills the choice, greys the preset-controlled parameters while a preset
// is chosen, and finds the preset for a user's choice and for a render.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ofx/effect_context.h"
#include "ofx/support/ofxs_log.h"
#include "ofx/support/ofxs_param.h"
#include "ofx/tool_presets.h"

namespace quenatix::ofx {

inline constexpr char preset_custom_id[] = "custom";
inline constexpr char preset_custom_label[] = "Custom";

// A page's error lines; the repository lines get the repository error's message, the last the id.
struct PresetMessages {
    const char* fill_no_repository;
    const char* changed_no_repository;
    const char* update_no_repository;
    const char* update_no_preset;
};

// Deletes the animation keys of every preset-controlled parameter before a preset sets them; a host
// without animation that answers with an error has no keys to delete (logged once, through `logged`).
template <class Param>
void delete_all_keys(const std::vector<Param*>& params, bool& logged) {
    for (Param* param : params) delete_all_keys(param, logged);
}

template <class List>
class PresetSelector {
public:
    using Record = decltype(std::declval<typename List::item_type>().profile);

    explicit PresetSelector(PresetMessages messages) : messages_(messages) {}

    void bind(OFX::StrChoiceParam* param) { param_ = param; }
    OFX::StrChoiceParam* param() const { return param_; }

    // The chosen id; "custom" when the page has no selector.
    std::string mode() const { return param_ ? param_->getValue() : std::string(preset_custom_id); }
    bool custom() const { return mode() == preset_custom_id; }

    // Refills the options and hands the default preset's record to `set_defaults`. The default is the
    // file's default id, or its first preset when that is empty; an id naming no preset (or a file
    // without presets) makes "Custom" the default, so that an empty choice never names a missing preset.
    template <class SetDefaults>
    void fill(SetDefaults&& set_defaults) {
        if (!param_) return;
        delete_all_keys(param_, keys_answer_logged_);
        if (param_->getNOptions() > 0) param_->resetOptions();
        const Result<List> list = repository();
        if (!list) {
            OFX::Log::error(true, messages_.fill_no_repository, list.error().message().c_str());
            return;
        }
        param_->appendOption(preset_custom_id, preset_custom_label);
        std::string default_id = list->default_id;
        bool first = true;
        bool found = false;
        for (const auto& item : list->profiles) {
            if (item.id.empty() || item.name.empty()) continue;
            param_->appendOption(item.id, item.name);
            if (first && default_id.empty()) default_id = item.id;
            first = false;
            if (!found && item.id == default_id) {
                found = true;
                param_->setDefault(item.id);
                set_defaults(item.profile);
            }
        }
        if (!found) {
            default_id = preset_custom_id;
            param_->setDefault(default_id);
        }
        if (param_->getValue().empty()) param_->setValue(default_id);
    }

    // Enables the preset-controlled parameters only while "Custom" is chosen.
    template <class Param>
    void enable(const std::vector<Param*>& controlled) const {
        if (!param_) return;
        const bool on = custom();
        for (Param* param : controlled) param->setEnabled(on);
    }

    // The first preset carrying the chosen id, for a user's choice; none for "Custom" or an unknown id.
    std::optional<Record> chosen() const {
        if (!param_) return std::nullopt;
        const Result<List> list = repository();
        if (!list) {
            OFX::Log::error(true, messages_.changed_no_repository, list.error().message().c_str());
            return std::nullopt;
        }
        const std::string id = param_->getValue();
        for (const auto& item : list->profiles)
            if (item.id == id) return item.profile;
        return std::nullopt;
    }

    // A user's pick: the preset-controlled parameters lose their keys, then `apply` gives them the
    // chosen preset's values. "Custom" and ids of no preset change nothing.
    template <class Param, class Apply>
    void apply_pick(const std::vector<Param*>& controlled, Apply&& apply) {
        if (!param_) return;
        if (const std::optional<Record> preset = chosen()) {
            delete_all_keys(controlled, keys_answer_logged_);
            apply(*preset);
        }
    }

    // The record a render copies for the preset `id`; none (with the page's error line) when the
    // repository or the preset is missing.
    std::optional<Record> for_render(const std::string& id) const {
        const Result<List> list = repository();
        if (!list) {
            OFX::Log::error(true, messages_.update_no_repository, list.error().message().c_str());
            return std::nullopt;
        }
        Result<typename List::item_type> item = list->find_item(id);
        if (!item) {
            OFX::Log::error(true, messages_.update_no_preset, id.c_str());
            return std::nullopt;
        }
        return std::move(item->profile);
    }

private:
    static Result<List> repository() {
        load_tool_profiles<List>();
        return find_profile_repository<List>();
    }

    PresetMessages messages_;
    OFX::StrChoiceParam* param_ = nullptr;
    bool keys_answer_logged_ = false;  // a failed "delete all keys" is logged once
};

} // namespace quenatix::ofx
