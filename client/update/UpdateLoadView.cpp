/*
 * Forwards the update's tips, progress and prompt to the current loading panel. The view holds no
 * state, so copies are interchangeable, and the panel is looked up anew on each call: one that
 * appears or goes away between calls is handled without any registration.
 */
#include "client/update/UpdateLoadView.h"

#include <utility>

#include "client/config/ClientInfo.h"
#include "client/loading/UILoadPanel.h"

namespace wc {

namespace {

// Runs f before returning, which is why the callers' lambdas may capture their arguments by
// reference.
template <class F> void WithPanel(F&& f) {
    if (UILoadPanel* p = UILoadPanel::Instance()) f(*p);
}

}  // namespace

void UpdateLoadView::ClearProcessEnd() {
    WithPanel([](UILoadPanel& p) { p.IsProcessEnd = false; });
}

bool UpdateLoadView::IsShowComplete() {
    UILoadPanel* p = UILoadPanel::Instance();
    // The ShowLoadingPanel state polls this on its updates and moves on only at true, so without a
    // panel it stays where it is.
    return p != nullptr && p->IsShowComplete;
}

void UpdateLoadView::ShowTips(const std::string& text) {
    WithPanel([&](UILoadPanel& p) { p.ShowTips(text); });
}

void UpdateLoadView::ShowTopTips(const std::string& text) {
    WithPanel([&](UILoadPanel& p) { p.ShowTopTips(text); });
}

void UpdateLoadView::ShowErrTips(const std::string& text) {
    WithPanel([&](UILoadPanel& p) { p.ShowErrTips(text); });
}

void UpdateLoadView::SetProgress(float value) {
    WithPanel([&](UILoadPanel& p) { p.SetProcess(value); });
}

void UpdateLoadView::ShowUpdateTips(const std::string& text) {
    WithPanel([&](UILoadPanel& p) { p.ShowUpdateTips(text); });
}

void UpdateLoadView::ShowSimpleTipsPanel(const std::string& text) {
    WithPanel([&](UILoadPanel& p) { p.ShowSimpleTipsPanel(text); });
}

void UpdateLoadView::CloseSimpletipsPanel() {
    WithPanel([](UILoadPanel& p) { p.CloseSimpletipsPanel(); });
}

void UpdateLoadView::ShowConfirmUpdateButton(bool show, long long totalBytes, std::function<void(bool)> answer) {
    // The callback is moved only if there is a panel to take it; otherwise it is dropped uncalled.
    WithPanel([&](UILoadPanel& p) { p.ShowConfirmUpdateButton(show, totalBytes, std::move(answer)); });
}

void UpdateLoadView::ReadLoadingModuleString(const std::string& key, std::string& str) {
    // Goes to the client configuration, so texts can be read without a panel.
    ClientInfo::ReadLoadingModuleString(key, str);
}

void UpdateLoadView::OnRestartResUpdate() {
    WithPanel([](UILoadPanel& p) {
        p.ShowErrTips("");
        p.ResetProcessbar();
    });
}

}  // namespace wc
