#pragma once
// The attributes of a profile file: every XMP datum but the LUT items, by full Exiv2 key.
#include <map>
#include <memory>
#include <string>

#include <exiv2/value.hpp>

namespace quenatix {

// An owned XMP value (Exiv2 hands out its clones as auto_ptr, which no container can hold).
using XmpValuePtr = std::unique_ptr<Exiv2::Value>;
// Keys in ascending byte order; each value owned by the map.
using XmpAttributeMap = std::map<std::string, XmpValuePtr>;

inline XmpValuePtr clone_value(const Exiv2::Value& value) { return XmpValuePtr(value.clone().release()); }

XmpAttributeMap clone_attributes(const XmpAttributeMap& attributes);

} // namespace quenatix
