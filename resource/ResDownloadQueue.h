#pragma once
// The download queue that the resource service owns: it fetches files that
// are missing or older than the remote list. The service only drives its
// life cycle; until a real queue is installed the do-nothing one stands in.
namespace wc {

class ResDownloadQueue {
public:
    virtual ~ResDownloadQueue() = default;
    // Starts the download workers.
    virtual void Start() {}
    // Per-frame step on the main thread: dispatch, results, retries.
    virtual void Update(float deltaTime) { (void)deltaTime; }
    // Drops every waiting request and stops the workers.
    virtual void StopDownloadOrWriteFile() {}
    // Quit: stops everything and ends the workers.
    virtual void OnDestroy() {}
};

}  // namespace wc
