#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morlinde::imageio {

// Reads the whole regular file at path (the bytes the system uses, which
// need not be UTF-8).  Anything else named like a picture (a named pipe, a
// socket, a device, a folder, or a symbolic link to one) is refused at once
// without reading, so it can never block the caller.  Throws
// platform::PlatformError naming the file with the system's reason.
std::vector<std::uint8_t> ReadPictureFile(const std::string& path);

}  // namespace morlinde::imageio
