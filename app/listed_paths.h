// The texts already in the file list, to tell a repeat in constant time
// whatever the list's length: a drop of 100,000 files would otherwise
// compare each with every one before it while the window waits.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>

namespace tobelin {

// Two paths are the same entry only when their texts are equal character
// for character: no case, separator or Unicode form is made alike.
template <class Equal = std::equal_to<std::string>>
class ListedPaths {
public:
    explicit ListedPaths(Equal equal = Equal()) : texts_(0, std::hash<std::string>(), std::move(equal)) {}

    // False when `path` is listed already.
    bool add(const std::string& path) { return texts_.insert(path).second; }
    void clear() { texts_.clear(); }

private:
    std::unordered_set<std::string, std::hash<std::string>, Equal> texts_;
};

}  // namespace tobelin
