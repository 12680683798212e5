#pragma once
// Exiv2's XMP toolkit is process-wide state: it is initialised once, with a lock that also serialises
// every decode, and terminated when the library is unloaded. The camera cache, the film cache and the
// catalogues may parse on different threads at once.
#include <string>

#include <exiv2/xmp_exiv2.hpp>

namespace quenatix {

// Exiv2::XmpParser::decode under the process-wide lock: 0 on success.
int decode_xmp_packet(const std::string& packet, Exiv2::XmpData& data);

} // namespace quenatix
