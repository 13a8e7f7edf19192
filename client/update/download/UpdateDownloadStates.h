#pragma once
// The work of the states "FileDownload" and "FileExtract", installed as the
// bodies of the controller's two listener objects.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/statemachine/GameStatePredependency.h"
#include "client/update/download/DownloadManager.h"
#include "client/update/download/ZipLoader.h"

namespace wc {

class UpdateControllerEx;
class ResService;

class FileDownloadWork : public StateMachine::IGameStateListner {
public:
    FileDownloadWork(UpdateControllerEx& owner, ResService& service, DownloadManager& manager);
    void OnStateEnter(StateMachine::StateMachineState* s) override;
    void OnStateQuit(StateMachine::StateMachineState* s) override;
    void OnStateUpdate(StateMachine::StateMachineState* s, float elapseTime) override;
    void UpdateDownloadCompleted(DownloadResult result, const std::vector<std::string>& file_list);

    // The login mode of the client configuration (0: a checksum mismatch
    // means the server is being updated).
    std::function<int()> loginMode = [] { return 0; };

private:
    // With a publisher's key: fetches the signed list and its document into
    // memory; the batch starts once they verify (nothing is written before).
    void FetchSignedList();
    void StepSignedList();
    void StartBatch();

    UpdateControllerEx& owner_;
    ResService& service_;
    DownloadManager& manager_;
    struct Fetched {
        bool done = false;
        bool ok = false;
        std::string bytes;
    };
    bool awaitingSignature_ = false;
    Fetched signedDoc_, signedListBytes_;
    std::uint64_t run_ = 0;
    std::string downloading_tips1, downloading_tips2, downloading_tips3, downloading_tips4;
    std::string download_finish_tips;
    std::string mTipsConfig;
    std::vector<std::string> mTipsConfigArray;
    float process_time = 0;
    int point_count = 0;
    // The batch result, acted on in the next frame of this state only.
    std::optional<DownloadResult> pending_;
    bool current_ = false;
};

class FileExtractWork : public StateMachine::IGameStateListner {
public:
    FileExtractWork(UpdateControllerEx& owner, ZipLoader& loader);
    void OnStateEnter(StateMachine::StateMachineState* s) override;
    void OnStateQuit(StateMachine::StateMachineState* s) override;
    void OnStateUpdate(StateMachine::StateMachineState* s, float elapseTime) override;
    void OnUnzipFinished(ZipLoader::UnzipResult result);

private:
    UpdateControllerEx& owner_;
    ZipLoader& loader_;
    std::string mTipsConfig;
    float process_time = 0;
    int point_count = 0;
    bool mWorking = false;
    bool current_ = false;
    int request_ = -1;
};

}  // namespace wc
