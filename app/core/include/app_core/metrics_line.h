#pragma once
// The closing "[METRICS] key: value | ..." line of a test run from the command line.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "stress_engine/diagnostic_tester.h"

namespace velmora {

// Keeps the latest value of every key in the order the keys first came.
class MetricsLine {
public:
    void merge(const MetricsUpdate& m) {
        for (const auto& [key, value] : m) {
            auto it = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const auto& e) { return e.first == key; });
            if (it == entries_.end()) {
                entries_.emplace_back(key, value);
            } else {
                it->second = value;
            }
        }
    }

    std::string text() const {
        std::string line = "[METRICS]";
        if (entries_.empty()) return line + " (none)";
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            line += (i == 0 ? " " : " | ") + entries_[i].first + ": " + entries_[i].second;
        }
        return line;
    }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace velmora
