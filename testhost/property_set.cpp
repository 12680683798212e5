/*
 * Stores OFX properties as named, typed value lists, used both by host code and by plug-ins
 * through the property suite. Host-side set_/get_ calls throw std::logic_error on a wrong name,
 * type or index. The plugin_ calls instead return OFX status codes and also enforce host_only and
 * allowed-string rules. A process-wide registry maps object addresses to a HandleKind, so an
 * opaque handle from a plug-in is checked before it is cast back. Each set locks its own mutex for
 * every access; the registry has a separate shared mutex.
 */
#include "testhost/property_set.h"

#include <algorithm>
#include <shared_mutex>
#include <stdexcept>
#include <unordered_map>

namespace quenatix::testhost {

namespace {

// Lookups through is_handle take it shared; register and unregister take it exclusively.
std::shared_mutex& registry_mutex() {
    static std::shared_mutex mutex;
    return mutex;
}

std::unordered_map<const void*, HandleKind>& registry() {
    static std::unordered_map<const void*, HandleKind> handles;
    return handles;
}

// Depends on PropValue's alternatives being ordered int, double, string, then pointer; reordering
// the variant changes every type check.
PropType type_of(const PropValue& value) {
    switch (value.index()) {
    case 0: return PropType::Int;
    case 1: return PropType::Double;
    case 2: return PropType::String;
    default: return PropType::Pointer;
    }
}

} // namespace

const char* prop_type_name(PropType type) {
    switch (type) {
    case PropType::Int: return "int";
    case PropType::Double: return "double";
    case PropType::String: return "string";
    case PropType::Pointer: return "pointer";
    }
    // Reached only for values outside the enumeration.
    return "?";
}

// Registering an address again overwrites its kind, e.g. when a new object reuses a freed address.
void register_handle(const void* handle, HandleKind kind) {
    std::unique_lock<std::shared_mutex> lock(registry_mutex());
    registry()[handle] = kind;
}

void unregister_handle(const void* handle) {
    std::unique_lock<std::shared_mutex> lock(registry_mutex());
    registry().erase(handle);
}

// True only for a registered address of exactly the requested kind; null is always false.
bool is_handle(const void* handle, HandleKind kind) {
    if (!handle) return false;
    std::shared_lock<std::shared_mutex> lock(registry_mutex());
    auto found = registry().find(handle);
    return found != registry().end() && found->second == kind;
}

PropertySet::PropertySet(std::string kind) : kind_(std::move(kind)) { register_handle(this, HandleKind::PropertySet); }

// The source is locked while its properties are copied. The mutex is not copied, and the new
// address is registered separately.
PropertySet::PropertySet(const PropertySet& other) : kind_(other.kind_) {
    {
        std::lock_guard<std::mutex> lock(other.mutex_);
        properties_ = other.properties_;
    }
    register_handle(this, HandleKind::PropertySet);
}

PropertySet::~PropertySet() { unregister_handle(this); }

// The handle is the object's address; from_handle turns it back only if the registry lists it as a
// PropertySet.
OfxPropertySetHandle PropertySet::handle() const {
    return reinterpret_cast<OfxPropertySetHandle>(const_cast<PropertySet*>(this));
}

PropertySet* PropertySet::from_handle(OfxPropertySetHandle handle) {
    return is_handle(handle, HandleKind::PropertySet) ? reinterpret_cast<PropertySet*>(handle) : nullptr;
}

// Redefining an existing name resets the whole entry: values, defaults and the allowed list.
PropertySet::Property& PropertySet::define(const std::string& name, PropType type, int dimension, bool host_only) {
    std::lock_guard<std::mutex> lock(mutex_);
    Property& property = properties_[name];
    property = Property{};
    property.type = type;
    property.dimension = dimension;
    property.host_only = host_only;
    return property;
}

// A negative dimension takes the defaults' count, e.g. {1, 2} with -1 gives dimension 2; zero
// means variable length.
PropertySet& PropertySet::define_int(const std::string& name, std::vector<int> defaults, int dimension,
                                     bool host_only) {
    Property& property = define(name, PropType::Int, dimension < 0 ? static_cast<int>(defaults.size()) : dimension,
                                host_only);
    for (int value : defaults) property.defaults.push_back(value);
    property.values = property.defaults;
    return *this;
}

PropertySet& PropertySet::define_double(const std::string& name, std::vector<double> defaults, int dimension,
                                        bool host_only) {
    Property& property = define(name, PropType::Double,
                                dimension < 0 ? static_cast<int>(defaults.size()) : dimension, host_only);
    for (double value : defaults) property.defaults.push_back(value);
    property.values = property.defaults;
    return *this;
}

PropertySet& PropertySet::define_string(const std::string& name, std::vector<std::string> defaults, int dimension,
                                        bool host_only, std::vector<std::string> allowed) {
    Property& property = define(name, PropType::String,
                                dimension < 0 ? static_cast<int>(defaults.size()) : dimension, host_only);
    for (std::string& value : defaults) property.defaults.push_back(std::move(value));
    property.values = property.defaults;
    property.allowed = std::move(allowed);
    return *this;
}

// A pointer property starts with as many null entries as its dimension.
PropertySet& PropertySet::define_pointer(const std::string& name, int dimension, bool host_only) {
    Property& property = define(name, PropType::Pointer, dimension, host_only);
    for (int i = 0; i < dimension; ++i) property.defaults.push_back(static_cast<void*>(nullptr));
    property.values = property.defaults;
    return *this;
}

// Every listed property becomes writable and every other becomes host_only, overriding the flags
// given at definition.
void PropertySet::restrict_writes(const std::vector<std::string>& writable) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [name, property] : properties_)
        property.host_only = std::find(writable.begin(), writable.end(), name) == writable.end();
}

bool PropertySet::has(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return properties_.count(name) != 0;
}

std::vector<std::string> PropertySet::names() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> result;
    for (const auto& entry : properties_) result.push_back(entry.first);
    return result;
}

PropType PropertySet::type(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = properties_.find(name);
    if (found == properties_.end()) throw std::logic_error(kind_ + " has no property " + name);
    return found->second.type;
}

int PropertySet::dimension(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = properties_.find(name);
    if (found == properties_.end()) throw std::logic_error(kind_ + " has no property " + name);
    // Reports the current value count, not the declared dimension, so a variable property reports
    // its present length.
    return static_cast<int>(found->second.values.size());
}

// The caller must already hold mutex_; this lookup takes no lock.
const PropertySet::Property& PropertySet::find_checked(const std::string& name, PropType type) const {
    auto found = properties_.find(name);
    if (found == properties_.end()) throw std::logic_error(kind_ + " has no property " + name);
    if (found->second.type != type)
        throw std::logic_error(kind_ + " property " + name + " is not of type " + prop_type_name(type));
    return found->second;
}

// The non-const overload reuses the const lookup, so the checks exist once.
PropertySet::Property& PropertySet::find_checked(const std::string& name, PropType type) {
    return const_cast<Property&>(static_cast<const PropertySet*>(this)->find_checked(name, type));
}

namespace {

// Indexes up to the fixed dimension, or any non-negative index when the dimension is zero. Gaps
// are filled with the same value: setting index 3 on a one-value list yields four copies of the
// new value from index 1 on.
void host_set(std::deque<PropValue>& values, int dimension, int index, PropValue value, const std::string& name) {
    if (index < 0 || (dimension > 0 && index >= dimension))
        throw std::logic_error("index out of range for property " + name);
    if (index >= static_cast<int>(values.size())) values.resize(static_cast<std::size_t>(index) + 1, value);
    values[static_cast<std::size_t>(index)] = std::move(value);
}

template <class T>
T host_get(const std::deque<PropValue>& values, int index, const std::string& name) {
    if (index < 0 || index >= static_cast<int>(values.size()))
        throw std::logic_error("index out of range for property " + name);
    return std::get<T>(values[static_cast<std::size_t>(index)]);
}

template <class T>
std::vector<T> host_get_all(const std::deque<PropValue>& values) {
    std::vector<T> result;
    for (const PropValue& value : values) result.push_back(std::get<T>(value));
    return result;
}

template <class T>
void host_set_all(std::deque<PropValue>& values, int dimension, const std::vector<T>& input, const std::string& name) {
    if (dimension > 0 && static_cast<int>(input.size()) > dimension)
        throw std::logic_error("too many values for property " + name);
    if (dimension == 0) values.clear();
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (i < values.size())
            values[i] = input[i];
        else
            values.push_back(input[i]);
    }
}

} // namespace

// The host-side setters ignore host_only and the allowed list; those rules apply only to plug-in
// writes.
void PropertySet::set_int(const std::string& name, int value, int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    Property& property = find_checked(name, PropType::Int);
    host_set(property.values, property.dimension, index, value, name);
}
void PropertySet::set_double(const std::string& name, double value, int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    Property& property = find_checked(name, PropType::Double);
    host_set(property.values, property.dimension, index, value, name);
}
void PropertySet::set_string(const std::string& name, const std::string& value, int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    Property& property = find_checked(name, PropType::String);
    host_set(property.values, property.dimension, index, value, name);
}
void PropertySet::set_pointer(const std::string& name, void* value, int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    Property& property = find_checked(name, PropType::Pointer);
    host_set(property.values, property.dimension, index, value, name);
}
void PropertySet::set_ints(const std::string& name, const std::vector<int>& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    Property& property = find_checked(name, PropType::Int);
    host_set_all(property.values, property.dimension, values, name);
}
void PropertySet::set_doubles(const std::string& name, const std::vector<double>& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    Property& property = find_checked(name, PropType::Double);
    host_set_all(property.values, property.dimension, values, name);
}
void PropertySet::set_strings(const std::string& name, const std::vector<std::string>& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    Property& property = find_checked(name, PropType::String);
    host_set_all(property.values, property.dimension, values, name);
}
int PropertySet::get_int(const std::string& name, int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return host_get<int>(find_checked(name, PropType::Int).values, index, name);
}
double PropertySet::get_double(const std::string& name, int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return host_get<double>(find_checked(name, PropType::Double).values, index, name);
}
std::string PropertySet::get_string(const std::string& name, int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return host_get<std::string>(find_checked(name, PropType::String).values, index, name);
}
void* PropertySet::get_pointer(const std::string& name, int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return host_get<void*>(find_checked(name, PropType::Pointer).values, index, name);
}
std::vector<int> PropertySet::get_ints(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return host_get_all<int>(find_checked(name, PropType::Int).values);
}
std::vector<double> PropertySet::get_doubles(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return host_get_all<double>(find_checked(name, PropType::Double).values);
}
std::vector<std::string> PropertySet::get_strings(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return host_get_all<std::string>(find_checked(name, PropType::String).values);
}

// Checks run in this order: type, then host_only, then the allowed list. Only define_string fills
// allowed, so the value is a string whenever the list is non-empty.
OfxStatus PropertySet::check_write(const Property& property, const PropValue& value) const {
    if (type_of(value) != property.type) return kOfxStatErrValue;
    if (property.host_only) return kOfxStatErrValue;
    if (!property.allowed.empty()) {
        const std::string& text = std::get<std::string>(value);
        if (std::find(property.allowed.begin(), property.allowed.end(), text) == property.allowed.end())
            return kOfxStatErrValue;
    }
    return kOfxStatOK;
}

// A plug-in may append at exactly the current size of a variable property; with two values, index
// 2 appends and index 3 is kOfxStatErrBadIndex.
OfxStatus PropertySet::plugin_set(const char* name, int index, const PropValue& value) {
    if (!name) return kOfxStatErrUnknown;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = properties_.find(name);
    if (found == properties_.end()) return kOfxStatErrUnknown;
    Property& property = found->second;
    const OfxStatus status = check_write(property, value);
    if (status != kOfxStatOK) return status;
    const int size = static_cast<int>(property.values.size());
    // Fixed dimensions are fixed; a variable one grows by appending, never with holes.
    if (index < 0 || (property.dimension > 0 && index >= property.dimension) ||
        (property.dimension == 0 && index > size))
        return kOfxStatErrBadIndex;
    if (index == size)
        property.values.push_back(value);
    else
        property.values[static_cast<std::size_t>(index)] = value;
    return kOfxStatOK;
}

// Every value is checked before anything is written, so a rejected element leaves the property
// unchanged. host_only is tested first, so an empty write to a host-only property still fails.
OfxStatus PropertySet::plugin_set_n(const char* name, const std::vector<PropValue>& values) {
    if (!name) return kOfxStatErrUnknown;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = properties_.find(name);
    if (found == properties_.end()) return kOfxStatErrUnknown;
    Property& property = found->second;
    if (property.host_only) return kOfxStatErrValue;
    for (const PropValue& value : values) {
        const OfxStatus status = check_write(property, value);
        if (status != kOfxStatOK) return status;
    }
    const int count = static_cast<int>(values.size());
    // A variable property is replaced outright; a fixed one keeps entries past the written count.
    if (property.dimension > 0 && count > property.dimension) return kOfxStatErrBadIndex;
    if (property.dimension == 0) property.values.clear();
    for (int i = 0; i < count; ++i) {
        if (i < static_cast<int>(property.values.size()))
            property.values[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
        else
            property.values.push_back(values[static_cast<std::size_t>(i)]);
    }
    return kOfxStatOK;
}

// Unlike the host getters, a wrong type or index becomes a status code and nothing is thrown.
OfxStatus PropertySet::plugin_get(const char* name, int index, PropType type, PropValue& value) const {
    if (!name) return kOfxStatErrUnknown;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = properties_.find(name);
    if (found == properties_.end()) return kOfxStatErrUnknown;
    const Property& property = found->second;
    if (property.type != type) return kOfxStatErrValue;
    if (index < 0 || index >= static_cast<int>(property.values.size())) return kOfxStatErrBadIndex;
    value = property.values[static_cast<std::size_t>(index)];
    return kOfxStatOK;
}

// The returned pointer addresses the stored string, so it stays valid only until that value is
// overwritten, cleared or the set is destroyed.
OfxStatus PropertySet::plugin_get_string(const char* name, int index, char** value) const {
    if (!name) return kOfxStatErrUnknown;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = properties_.find(name);
    if (found == properties_.end()) return kOfxStatErrUnknown;
    const Property& property = found->second;
    if (property.type != PropType::String) return kOfxStatErrValue;
    if (index < 0 || index >= static_cast<int>(property.values.size())) return kOfxStatErrBadIndex;
    *value = const_cast<char*>(std::get<std::string>(property.values[static_cast<std::size_t>(index)]).c_str());
    return kOfxStatOK;
}

// Restores the defaults in full, so a variable property also returns to its default length.
OfxStatus PropertySet::plugin_reset(const char* name) {
    if (!name) return kOfxStatErrUnknown;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = properties_.find(name);
    if (found == properties_.end()) return kOfxStatErrUnknown;
    if (found->second.host_only) return kOfxStatErrValue;
    found->second.values = found->second.defaults;
    return kOfxStatOK;
}

// Counts current values, matching dimension() on the host side.
OfxStatus PropertySet::plugin_dimension(const char* name, int* count) const {
    if (!name) return kOfxStatErrUnknown;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = properties_.find(name);
    if (found == properties_.end()) return kOfxStatErrUnknown;
    *count = static_cast<int>(found->second.values.size());
    return kOfxStatOK;
}

} // namespace quenatix::testhost
