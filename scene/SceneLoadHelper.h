#pragma once
// Registered with the scripts as a class without members; its one list of
// batches starts empty and nothing uses it.
#include <vector>

namespace wc {

class WWWLoaderBatch;

class SceneLoadHelper {
public:
    static inline std::vector<WWWLoaderBatch*> mBatchList;
};

}  // namespace wc
