#pragma once
// The host's property sets: every set knows exactly which properties it has (name, type, dimension,
// default, whether the plug-in may write it, and for enumerations the allowed values). The property
// suite answers anything else with the standard's error statuses.
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "ofx/api/ofx_api.h"

namespace quenatix::testhost {

enum class PropType { Int, Double, String, Pointer };

const char* prop_type_name(PropType type);

using PropValue = std::variant<int, double, std::string, void*>;

class PropertySet {
public:
    explicit PropertySet(std::string kind);
    // A copy with the same definitions and values under a new handle.
    PropertySet(const PropertySet& other);
    PropertySet& operator=(const PropertySet&) = delete;
    ~PropertySet();

    OfxPropertySetHandle handle() const;
    const std::string& kind() const { return kind_; }
    void set_kind(std::string kind) { kind_ = std::move(kind); }
    // The live set behind a handle, or null.
    static PropertySet* from_handle(OfxPropertySetHandle handle);

    // Definitions. A dimension of 0 is variable; -1 takes the count of the defaults.
    PropertySet& define_int(const std::string& name, std::vector<int> defaults, int dimension = -1,
                            bool host_only = false);
    PropertySet& define_double(const std::string& name, std::vector<double> defaults, int dimension = -1,
                               bool host_only = false);
    PropertySet& define_string(const std::string& name, std::vector<std::string> defaults, int dimension = -1,
                               bool host_only = false, std::vector<std::string> allowed = {});
    PropertySet& define_pointer(const std::string& name, int dimension = 1, bool host_only = false);
    // After copying a descriptor into an instance: the plug-in may write only the names listed.
    void restrict_writes(const std::vector<std::string>& writable);

    bool has(const std::string& name) const;
    std::vector<std::string> names() const;
    PropType type(const std::string& name) const;
    int dimension(const std::string& name) const;

    // Host side: no write protection. A name the set does not define, or the wrong type, is a bug of the
    // host and throws std::logic_error.
    void set_int(const std::string& name, int value, int index = 0);
    void set_double(const std::string& name, double value, int index = 0);
    void set_string(const std::string& name, const std::string& value, int index = 0);
    void set_pointer(const std::string& name, void* value, int index = 0);
    void set_ints(const std::string& name, const std::vector<int>& values);
    void set_doubles(const std::string& name, const std::vector<double>& values);
    void set_strings(const std::string& name, const std::vector<std::string>& values);
    int get_int(const std::string& name, int index = 0) const;
    double get_double(const std::string& name, int index = 0) const;
    std::string get_string(const std::string& name, int index = 0) const;
    void* get_pointer(const std::string& name, int index = 0) const;
    std::vector<int> get_ints(const std::string& name) const;
    std::vector<double> get_doubles(const std::string& name) const;
    std::vector<std::string> get_strings(const std::string& name) const;

    // Plug-in side, for the property suite.
    OfxStatus plugin_set(const char* name, int index, const PropValue& value);
    OfxStatus plugin_set_n(const char* name, const std::vector<PropValue>& values);
    OfxStatus plugin_get(const char* name, int index, PropType type, PropValue& value) const;
    // Strings stay where they are until the property is written again.
    OfxStatus plugin_get_string(const char* name, int index, char** value) const;
    OfxStatus plugin_reset(const char* name);
    OfxStatus plugin_dimension(const char* name, int* count) const;

private:
    struct Property {
        PropType type = PropType::Int;
        int dimension = 1;  // 0: variable
        bool host_only = false;
        std::vector<std::string> allowed;
        std::deque<PropValue> values;  // a deque keeps handed-out strings in place when it grows
        std::deque<PropValue> defaults;
    };

    Property& define(const std::string& name, PropType type, int dimension, bool host_only);
    const Property& find_checked(const std::string& name, PropType type) const;
    Property& find_checked(const std::string& name, PropType type);
    OfxStatus check_write(const Property& property, const PropValue& value) const;

    std::string kind_;
    mutable std::mutex mutex_;
    std::map<std::string, Property> properties_;
};

// Every handle the host gives out is registered here, so that a stale or foreign handle is refused
// instead of followed.
enum class HandleKind { PropertySet, Effect, Clip, Param, ParamSet, ImageMemory, Mutex };

void register_handle(const void* handle, HandleKind kind);
void unregister_handle(const void* handle);
bool is_handle(const void* handle, HandleKind kind);

} // namespace quenatix::testhost
