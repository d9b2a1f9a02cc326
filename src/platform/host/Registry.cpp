// The read-only registry: keys and values from a text file of the
// installation, read again at every key opened (it is a few lines long and
// the program opens a key only at start-up).
#include "Host.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/base/Names.hpp"
#include "platform/text/Text.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace platform {

namespace {

// Opening a key parses the registry text and copies the matching key's values into the shared
// state under a new number. Queries are answered from that copy until the key is closed, so an
// edit to the file shows only in keys opened after it. Key and value names are folded both when
// stored and when looked up, which makes letter case irrelevant. One mutex guards the table of
// open keys and its counter; the file is read and parsed before the lock is taken.
struct Value {
    std::uint32_t type = REG_NONE;
    std::vector<std::uint8_t> data;
};
using Values = std::map<std::string, Value>;  // by folded name; "" the default value

// The open keys.
struct State {
    std::mutex lock;
    std::map<RegKey, Values> open;
    // Starts at 1 because regOpenKey leaves 0 in its result when it fails. The counter only goes
    // up, so closing a key does not free its number for the next one.
    RegKey next = 1;
};

State& state() { return moduleState<State>(registry::reset); }

using names::fold;

// "a\\b\\" and "A\B" name the same key.
std::string keyName(std::string path) {
    std::string out;
    for (char c : path) {
        if (c == '/') c = '\\';
        // Skips a separator at the start or right after another, so "/A//B" becomes "A\B"; one at
        // the end is left for the loop below.
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return fold(out);
}

bool rootOf(const std::string& name, RegKey& root) {
    std::string f = fold(name);
    if (f == "HKEY_LOCAL_MACHINE" || f == "HKLM") {
        root = HKEY_LOCAL_MACHINE;
        return true;
    }
    return false;
}

// A quoted text at s[i] (on the opening quote); i ends past the closing one.
bool quoted(const std::string& s, std::size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    out.clear();
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[++i];
        } else if (s[i] == '"') {
            ++i;
            return true;
        } else {
            out += s[i];
        }
    }
    return false;
}

// Expects v to be empty, since the DWORD branch appends its bytes. On false v is untouched.
bool parseValue(const std::string& text, Value& v) {
    std::string t = names::trim(text);
    if (!t.empty() && t[0] == '"') {
        std::size_t i = 0;
        std::string s;
        if (!quoted(t, i, s)) return false;
        v.type = REG_SZ;
        v.data.assign(s.begin(), s.end());
        // The terminating zero is stored and counts in the size: "abc" takes 4 bytes.
        v.data.push_back(0);
        return true;
    }
    if (fold(t.substr(0, 6)) == "DWORD:") {
        std::string digits = t.substr(6);
        // Eight hex digits are the most that fit in 32 bits.
        if (digits.empty() || digits.size() > 8) return false;
        char* end = nullptr;
        unsigned long n = std::strtoul(digits.c_str(), &end, 16);
        if (*end) return false;
        v.type = REG_DWORD;
        // Lowest byte first whatever the host's own order: dword:000001F4 is stored as F4 01 00
        // 00.
        for (int k = 0; k < 4; ++k) v.data.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
        return true;
    }
    return false;
}

std::string readRegistryText() {
    std::ifstream in(registryFile(), std::ios::binary);
    // A file that cannot be opened reads as empty text, so regOpenKey then answers
    // ERROR_FILE_NOT_FOUND.
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string raw = ss.str();
    // Left in place, the byte order mark would hide a '[' that opens the first line.
    if (raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    return isValidUtf8(raw) ? utf8ToCp1252(raw) : raw;
}

// The values of one key, or false when the file does not hold the key.
bool loadKey(RegKey root, const std::string& wanted, Values& out) {
    std::istringstream lines(readRegistryText());
    std::string line;
    bool inKey = false, found = false;
    while (std::getline(lines, line)) {
        std::string t = names::trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            auto close = t.rfind(']');
            std::string full = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            auto slash = full.find('\\');
            RegKey r = 0;
            inKey = rootOf(full.substr(0, slash), r) && r == root &&
                    keyName(slash == std::string::npos ? std::string() : full.substr(slash + 1)) == wanted;
            // Stays true once set, so a key without values still opens. Sections repeating the key
            // are merged, and the later of two values with one name wins.
            found = found || inKey;
            continue;
        }
        if (!inKey) continue;
        std::string name;
        std::size_t i = 0;
        // The name stays empty here, which is how the default value is filed.
        if (t[0] == '@') {
            i = 1;
        } else if (!quoted(t, i, name)) {
            continue;
        }
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
        if (i >= t.size() || t[i] != '=') continue;
        Value v;
        if (parseValue(t.substr(i + 1), v)) out[fold(name)] = std::move(v);
    }
    return found;
}

}  // namespace

std::string registryFile() {
    if (const char* f = std::getenv("AURIVA_REGISTRY"); f && *f) return f;
    return dataFolder() + "/registro.txt";
}

int regOpenKey(RegKey root, const std::string& subKey, RegKey& out) {
    out = 0;
    if (root != HKEY_LOCAL_MACHINE) return ERROR_INVALID_HANDLE;
    Values values;
    if (!loadKey(root, keyName(subKey), values)) return ERROR_FILE_NOT_FOUND;
    auto& h = state();
    std::lock_guard<std::mutex> guard(h.lock);
    out = h.next++;
    h.open[out] = std::move(values);
    return ERROR_SUCCESS;
}

int regQueryValue(RegKey key, const std::string& valueName, std::uint32_t& type, std::uint8_t* data,
                  std::uint32_t& size) {
    auto& h = state();
    std::lock_guard<std::mutex> guard(h.lock);
    auto k = h.open.find(key);
    if (k == h.open.end()) return ERROR_INVALID_HANDLE;
    auto v = k->second.find(fold(valueName));
    if (v == k->second.end()) return ERROR_FILE_NOT_FOUND;
    const auto& bytes = v->second.data;
    type = v->second.type;
    const std::uint32_t room = size;
    // Set before the checks below, so a caller passing null data, or too little room, still learns
    // the size needed.
    size = static_cast<std::uint32_t>(bytes.size());
    if (!data) return ERROR_SUCCESS;
    if (room < bytes.size()) return ERROR_MORE_DATA;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

void registry::reset() { renewState<State>(); }

int regCloseKey(RegKey key) {
    auto& h = state();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.open.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace platform
