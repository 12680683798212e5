#pragma once
// What each kind of object of the host carries: the property definitions with the standard's
// defaults, and which of them the plug-in may write.
#include <string>
#include <vector>

#include "testhost/property_set.h"

namespace quenatix::testhost {

struct HostDescription {
    std::string name;
    std::string label;
    bool opencl_buffers = true;
    bool opencl_images = true;
    bool string_choice = true;  // OFX 1.5 string choice parameters
};

void define_host_props(PropertySet& props, const HostDescription& description);
void define_effect_descriptor_props(PropertySet& props, const std::string& bundle_path);
void define_effect_instance_props(PropertySet& props, const std::string& context);
void define_clip_descriptor_props(PropertySet& props, const std::string& name);
void define_clip_instance_props(PropertySet& props);
// False for parameter types the host does not offer.
bool param_type_supported(const std::string& type);
bool param_type_known(const std::string& type);
void define_param_props(PropertySet& props, const std::string& type, const std::string& name);
void define_param_set_props(PropertySet& props);
void define_image_props(PropertySet& props);

// What a plug-in may still change on instances (everything else becomes read-only).
const std::vector<std::string>& writable_instance_props();
const std::vector<std::string>& writable_param_instance_props();

// Values per dimension of a parameter type: 0 for types without a value, -1 for text values.
int param_dimensions(const std::string& type);
bool param_is_integral(const std::string& type);

} // namespace quenatix::testhost
