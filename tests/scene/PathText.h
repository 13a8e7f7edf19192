#pragma once
// A grid path as text, "(x,y)(x,y)...", for comparing paths in one line.
#include <string>
#include <vector>

#include "scene/AStarFindPath.h"

namespace scenetest {

inline std::string PathText(const std::vector<wc::AStarPoint>& p) {
    std::string s;
    for (const auto& q : p) {
        s += '(';
        s += std::to_string(q.x);
        s += ',';
        s += std::to_string(q.y);
        s += ')';
    }
    return s;
}

}  // namespace scenetest
