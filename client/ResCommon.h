#pragma once
// The part of the resource hook hub's instance the driver and the constants
// write: the copy of the global clock and two display switches. The hook hub
// itself (its replaceable callbacks) lives with the resource layer; this
// holds only the members named here until it arrives.
namespace wc {

class ResCommon {
public:
    static ResCommon& Instance() {
        static ResCommon hub;
        return hub;
    }
    // Copy of the driver's clock, written at the start of every frame.
    static inline float GlobalNowTime = 0;

    float UIWebpScale = 1.0f;
    bool OpenScrollViewTextureAntiAliasing = false;
};

}  // namespace wc
