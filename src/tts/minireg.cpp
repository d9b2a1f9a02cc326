/*
 * Reads a registry value in two queries, first its size and then its bytes, and hands it out raw
 * or as text. The text reader builds on the raw one, and on failure both leave the caller's output
 * empty.
 */
#include "minireg.hpp"

namespace minireg {

bool RegReadValue(platform::RegKey root, const std::string& path, std::uint32_t expectedType,
                  std::vector<std::uint8_t>& data) {
    data.clear();
    // The last backslash separates key from value name: "A\B\C" opens "A\B" and reads "C", while
    // "A\B\" reads the value with the empty name.
    const auto slash = path.rfind('\\');
    if (slash == std::string::npos) return false;
    platform::RegKey key = 0;
    if (platform::regOpenKey(root, path.substr(0, slash), key) != platform::ERROR_SUCCESS) return false;
    const std::string valueName = path.substr(slash + 1);
    std::uint32_t type = platform::REG_NONE, size = 0;
    bool ok = platform::regQueryValue(key, valueName, type, nullptr, size) == platform::ERROR_SUCCESS;
    if (ok) {
        data.resize(size);
        // The type is judged after the data arrives; a mismatch counts as failure and the bytes
        // are dropped below.
        ok = platform::regQueryValue(key, valueName, type, data.data(), size) == platform::ERROR_SUCCESS &&
             type == expectedType;
    }
    platform::regCloseKey(key);
    if (!ok) data.clear();
    return ok;
}

bool RegReadString(platform::RegKey root, const std::string& path, std::string& text) {
    text.clear();
    std::vector<std::uint8_t> data;
    if (!RegReadValue(root, path, platform::REG_SZ, data)) return false;
    // A value stored without its final zero keeps all its characters.
    std::size_t n = data.size();
    // Removes one zero at most; further zeros remain part of the text.
    if (n > 0 && data[n - 1] == 0) --n;
    text.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
}

}  // namespace minireg
