// Reading one value of the registry by its full path.
#pragma once

#include "platform/desktop/Platform.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace minireg {

// Under HKEY_LOCAL_MACHINE: one key per installed voice, named by the voice,
// whose default value is the voice file.
inline constexpr const char* kMbrolaDatabasesKey = "SOFTWARE\\TCTS\\Mbrola\\databases\\";

// path is "key\value name"; a path ending in "\" names the key's default
// value. ok only when the value exists with the expected type.
bool RegReadValue(platform::RegKey root, const std::string& path, std::uint32_t expectedType,
                  std::vector<std::uint8_t>& data);
// A REG_SZ value, without its final zero byte.
bool RegReadString(platform::RegKey root, const std::string& path, std::string& text);

}  // namespace minireg
