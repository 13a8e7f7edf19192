/*
 * Runs the two working steps of the hot update: fetching the changed files, then unpacking them
 * when they came as zip packs. Entering the download state starts either the batch itself or, with
 * an update key, a fetch of the signed list that must verify before the batch begins. Callbacks
 * only store what they bring, and OnStateUpdate acts on it frame by frame, moving the controller
 * on to extraction, finish or error. The extract state queues its packs on the first frame and
 * collects the outcome by draining the ZipLoader. Both drop results that arrive after they were
 * left.
 */
#include "client/update/download/UpdateDownloadStates.h"

#include <any>

#include "client/update/UpdateControllerEx.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "resource/ResService.h"
#include "resource/download/ResDownloadManager.h"

namespace wc {

FileDownloadWork::FileDownloadWork(UpdateControllerEx& owner, ResService& service, DownloadManager& manager)
    : owner_(owner), service_(service), manager_(manager) {}

// Resets what an earlier run may have left, so the state can be entered again, for instance after
// an error. The data DB closed here is reopened in OnStateQuit, so the two must stay paired.
void FileDownloadWork::OnStateEnter(StateMachine::StateMachineState*) {
    ZLog::Log("Enter State: {0}", "FileDownload");
    current_ = true;
    pending_.reset();
    service_.CloseDataNetDB();
    downloading_tips1 = owner_.LoadingText("downloading_tips1", "已下载");
    downloading_tips2 = owner_.LoadingText("downloading_tips2", "M/");
    downloading_tips3 = owner_.LoadingText("downloading_tips3", "M, 下载速度:");
    downloading_tips4 = owner_.LoadingText("downloading_tips4", "KB/s");
    mTipsConfig = owner_.LoadingText("downing_files", "正在下载最新文件");
    mTipsConfigArray.clear();
    std::string dots;
    // Builds six texts ending in one to six dots: index 0 holds one dot, index 5 holds six.
    // OnStateUpdate relies on this count for its index.
    for (int i = 0; i < 6; ++i) {
        dots += '.';
        mTipsConfigArray.push_back(mTipsConfig + dots);
    }
    owner_.LoadPanel().ShowTopTips(mTipsConfig);
    // Must change before any fetch starts: each fetch callback keeps the number of its own run and
    // is ignored once it differs.
    ++run_;
    if (service_.HasUpdateKey()) {
        FetchSignedList();
        return;
    }
    StartBatch();
}

void FileDownloadWork::StartBatch() {
    DiffFileList list;
    // The pointer form of any_cast gives null instead of throwing when DownloadList holds another
    // type; the batch then starts with an empty list.
    if (const auto* l = std::any_cast<DiffFileList>(&owner_.m_file_download->DownloadList)) list = *l;
    const auto type = static_cast<FileType>(owner_.m_file_download->fileType);
    manager_.AddBatchDownload(
        list, [this](DownloadResult r, const std::vector<std::string>& files) { UpdateDownloadCompleted(r, files); },
        type);
}

void FileDownloadWork::FetchSignedList() {
    // A list verified in an earlier run must not vouch for this one, so it is dropped before
    // anything is fetched.
    service_.SetVerifiedList(nullptr);
    awaitingSignature_ = true;
    signedDoc_ = {};
    signedListBytes_ = {};
    const std::string list = SignedListPath(Util::GetResPlatform(false));
    auto fetch = [this](const std::string& path, Fetched& into) {
        DownResInfo d;
        d.Path = path;
        d.priority = 0;
        d.version = manager_.remoteResVersion;
        d.KeepInMemory = true;
        const std::uint64_t run = run_;
        // The callback writes into a member through a reference, and the same member serves every
        // run. The run number and current_ are therefore checked before anything is stored.
        d.Callback = MakeDownloadCallback([this, run, &into](const DownResInfo& r) {
            if (run != run_ || !current_) return;
            into.done = true;
            into.ok = r.Result == DownloadResult::SUCCESS;
            into.bytes.assign(r.Buffer.begin(), r.Buffer.end());
        });
        service_.DownloadQueue().CreateNewLoadQuest(std::move(d));
    };
    fetch(SignatureDocumentPath(list), signedDoc_);
    fetch(list, signedListBytes_);
}

// Polled each frame until both fetches are done, in whichever order they end. Clearing
// awaitingSignature_ first makes the verdict fall once, and lets later frames go on to the batch.
void FileDownloadWork::StepSignedList() {
    if (!signedDoc_.done || !signedListBytes_.done) return;
    awaitingSignature_ = false;
    std::string error;
    std::optional<VerifiedList> verified;
    // The checks run from missing input to the signature itself, so VerifySignedList only sees two
    // fetched texts and a usable key. The text in error goes to the log; every refusal ends in the
    // same update error.
    if (!signedDoc_.ok) error = "the signature document could not be fetched";
    else if (!signedListBytes_.ok) error = "the list could not be fetched";
    else if (!service_.UpdateKeyValue()) error = "the packaged update key is damaged";
    else verified = VerifySignedList(signedDoc_.bytes, signedListBytes_.bytes, *service_.UpdateKeyValue(), error);
    if (!verified) {
        ZLog::LogError("[KeyPath] the update's file list is refused, nothing is written: {0}", error);
        owner_.ToUpdateError(LoadingError::LS_CONFIG_DIFF_FILE_ERROR);
        return;
    }
    ZLog::Log("[KeyPath] signature verified: the update's list names {0} files", verified->Count());
    // Set before StartBatch, so the verified list is in place when the first file is requested.
    service_.SetVerifiedList(std::make_shared<const VerifiedList>(std::move(*verified)));
    StartBatch();
}

void FileDownloadWork::OnStateQuit(StateMachine::StateMachineState*) {
    ZLog::Log("Quit State: {0}", "FileDownload");
    current_ = false;
    awaitingSignature_ = false;
    service_.OpenDataNetDB();
}

void FileDownloadWork::UpdateDownloadCompleted(DownloadResult result, const std::vector<std::string>&) {
    // Taken once, and only while this state runs: a completion that comes
    // late changes nothing.
    if (!current_ || pending_) return;
    pending_ = result;
}

// While the signed list is pending, the manager is not driven and no progress is shown. After that
// a frame first advances the downloads, then handles a result, and draws the progress only if the
// state goes on.
void FileDownloadWork::OnStateUpdate(StateMachine::StateMachineState*, float elapseTime) {
    if (awaitingSignature_) {
        StepSignedList();
        return;
    }
    manager_.Update();
    if (pending_) {
        const DownloadResult result = *pending_;
        switch (result) {
            case DownloadResult::SUCCESS:
                if (!download_finish_tips.empty()) owner_.LoadPanel().ShowUpdateTips(download_finish_tips);
                ZLog::Log("key->path>>>>> download complete file completed");
                // Packs still need extracting, and the remote version list is reloaded before
                // that. Other file types are already in place, so the bar is filled and the update
                // finishes.
                if (owner_.m_file_download->fileType == static_cast<int>(FileType::ZipFile)) {
                    service_.ReloadRemoteVersionJson();
                    owner_.ToFileExtract();
                } else {
                    owner_.LoadPanel().SetProgress(1);
                    owner_.ToUpdateFinish();
                }
                return;
            case DownloadResult::FAILED: owner_.ToUpdateError(LoadingError::LS_FILE_DOWNLOAD_ERROR); return;
            case DownloadResult::TIME_OUT: owner_.ToUpdateError(LoadingError::LS_TIMEOUT); return;
            case DownloadResult::MD5_NOT_MATCH:
                owner_.ToUpdateError(loginMode() != 0 ? LoadingError::LS_MD5_NOT_MATCH
                                                      : LoadingError::LS_SERVER_IS_UPDATING);
                return;
            // Clearing the result lets UpdateDownloadCompleted accept another one, since it
            // refuses any while one is held.
            case DownloadResult::UNHANDLE: pending_.reset(); break;
        }
    }
    owner_.LoadPanel().ShowUpdateTips(FormatText("{0}{1:N2}{2}{3:N2}{4}{5:N2}{6}", downloading_tips1,
                                                 manager_.ShowDownSize(), downloading_tips2, manager_.TotalDownSize(),
                                                 downloading_tips3, manager_.ShowDownSpeed(), downloading_tips4));
    // The download covers the last nine tenths of the bar: a progress of 0 shows 0.1, 0.5 shows
    // 0.55 and 1 shows 1.
    owner_.LoadPanel().SetProgress(manager_.Progress() * 0.9f + 0.1f);
    process_time += elapseTime;
    if (process_time > 1.0f) {
        // Wraps before the array is indexed: after index 5 the counter stands at 6 and the next
        // tick starts again at 0.
        if (point_count >= 6) point_count = 0;
        owner_.LoadPanel().ShowTips(mTipsConfigArray[static_cast<std::size_t>(point_count)]);
        process_time = 0;
        ++point_count;
    }
}

FileExtractWork::FileExtractWork(UpdateControllerEx& owner, ZipLoader& loader) : owner_(owner), loader_(loader) {}

void FileExtractWork::OnStateEnter(StateMachine::StateMachineState*) {
    ZLog::Log("Enter State: {0}", "FileExtract");
    current_ = true;
    mTipsConfig = owner_.LoadingText("extracting_file", "正在解压文件");
    owner_.LoadPanel().ShowTips(mTipsConfig);
    // Makes the next update queue a new request, also when the state is entered again.
    mWorking = false;
}

void FileExtractWork::OnStateQuit(StateMachine::StateMachineState*) {
    ZLog::Log("Quit State: {0}", "FileExtract");
    current_ = false;
}

void FileExtractWork::OnUnzipFinished(ZipLoader::UnzipResult result) {
    if (!current_) return;
    if (result == ZipLoader::UnzipResult::Success) {
        ZLog::Log("key->path>>>>> unzip file completed");
        owner_.LoadPanel().SetProgress(1);
        owner_.ToUpdateFinish();
    } else if (result == ZipLoader::UnzipResult::ResNoSpace) {
        // The storage error the update gives for want of space, not a
        // broken pack: the same pack extracts once there is room.
        owner_.ToUpdateError(LoadingError::LS_SPACE_NOT_ENOUGH);
    } else {
        owner_.ToUpdateError(LoadingError::LS_EXTRACT_ERROR);
    }
}

// Queues the packs once per entry, then drains on every frame. The drain is what runs
// OnUnzipFinished, so the result is handled on the thread that updates this state.
void FileExtractWork::OnStateUpdate(StateMachine::StateMachineState*, float elapseTime) {
    if (!mWorking) {
        // Only the latest request of this state counts.
        const int generation = ++request_;
        loader_.UnzipFile(owner_.m_file_extract->extractList, [this, generation](ZipLoader::UnzipResult r) {
            // If the state is left and entered again, request 0 may finish while request 1 is
            // awaited; 0 no longer equals request_ and is dropped.
            if (generation == request_) OnUnzipFinished(r);
        });
        mWorking = true;
    }
    loader_.DrainFinished();
    process_time += elapseTime;
    if (process_time > 1.0f) {
        std::string text = mTipsConfig + std::string(static_cast<std::size_t>(point_count), '.');
        owner_.LoadPanel().ShowTips(text);
        process_time = 0;
        // The counter runs 0, 1 to 6, then back to 1, so the text without dots appears only at the
        // very first tick.
        point_count = point_count >= 6 ? 1 : point_count + 1;
    }
}

}  // namespace wc
