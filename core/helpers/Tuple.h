#pragma once
// A record of three items (the update error table keeps its rows in these).
#include <utility>

namespace wc {

template <class T1, class T2, class T3>
class Tuple {
public:
    Tuple(T1 item1, T2 item2, T3 item3) : Item1(std::move(item1)), Item2(std::move(item2)), Item3(std::move(item3)) {}
    T1 Item1;
    T2 Item2;
    T3 Item3;
};

}  // namespace wc
