#pragma once
// The loading panel as the hot update uses it: tips, progress, the prompt
// and the texts of "LoadingModule". Each call goes straight to the panel and
// is skipped when there is none (the web build has none).
#include <functional>
#include <string>

namespace wc {

class UpdateLoadView {
public:
    // Lets the progress bar move again (clears the end-of-process mark).
    void ClearProcessEnd();
    // The loading view has been opened; never without a panel.
    bool IsShowComplete();
    void ShowTips(const std::string& text);
    void ShowTopTips(const std::string& text);
    void ShowErrTips(const std::string& text);
    void SetProgress(float value);
    // The download's progress line.
    void ShowUpdateTips(const std::string& text);
    // The small panel shown while the listed files are checked.
    void ShowSimpleTipsPanel(const std::string& text);
    void CloseSimpletipsPanel();
    // Asks whether to download totalBytes over mobile data; answer(true)
    // downloads, answer(false) cancels. Only the user answers: without a
    // view the prompt stays open and the update waits.
    void ShowConfirmUpdateButton(bool show, long long totalBytes, std::function<void(bool)> answer);
    // Replaces str with the text of key in "LoadingModule" for the device
    // language; leaves it when the script table has none.
    void ReadLoadingModuleString(const std::string& key, std::string& str);
    // The update restarts after an error: the panel clears its error tip and
    // its bar.
    void OnRestartResUpdate();
};

}  // namespace wc
