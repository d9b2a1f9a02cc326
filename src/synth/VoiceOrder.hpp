// The order the system voices are numbered in: Brazilian Portuguese first,
// then the other Portuguese voices, then the rest as the engine lists them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace VoiceOrder {

// V has a lower-case `language` ("pt-br").
template <class V>
std::vector<V> portugueseFirst(std::vector<V> all) {
    std::vector<V> out;
    auto take = [&](auto&& wanted) {
        for (auto it = all.begin(); it != all.end();) {
            if (wanted(*it)) {
                out.push_back(std::move(*it));
                it = all.erase(it);
            } else {
                ++it;
            }
        }
    };
    take([](const V& v) { return v.language == "pt-br"; });
    take([](const V& v) { return v.language == "pt" || v.language.rfind("pt-", 0) == 0; });
    take([](const V&) { return true; });
    return out;
}

}  // namespace VoiceOrder
