#pragma once
// What the update screen draws until the widget toolkit draws the loading
// view: the update bundle's background texture over the whole screen and a
// progress bar near the bottom, through the engine's render objects (a
// camera and two mesh renderers), so any drawing device shows them.
namespace wc {

class UpdateScreenDraw {
public:
    // Makes the camera and the quads (once); the background comes from the
    // update bundle's "loading_bg" texture when it is loaded.
    static void Show();
    // Progress 0..1: the bar's filled part.
    static void SetProgress(float progress);
    static void Hide();
    static bool shown();
};

}  // namespace wc
