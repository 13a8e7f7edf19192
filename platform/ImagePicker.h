#pragma once
// Photo picking and the camera through the platform, JPEG resizing by the
// platform, and image files read into textures or texture widgets.
//
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "script/LuaValue.h"

namespace engine {
class Texture2D;
}

namespace wc {

class ImagePicker {
public:
    // What ReadFileByWWW needs of the texture widget it fills (the binding
    // layer builds it from the widget; this layer sits below the toolkit).
    struct TextureTarget {
        // The widget and its scene object still exist.
        std::function<bool()> alive;
        // Destroys the widget's current main texture, if any, and shows this one.
        std::function<void(std::shared_ptr<engine::Texture2D>)> replace;
    };

    static ImagePicker& GetInstance();
    static void DestroyInstance();

    bool OpenPhotoLibrary(LuaFunctionPtr callback);
    bool OpenCamera(LuaFunctionPtr callback);
    void OnPickFinish(const std::optional<std::string>& file);
    bool ResizeJpegImage(const std::string& src_file, const std::string& dest_file, int width, int height,
                         int quality);
    // The request text of ResizeJpegImage (compact JSON, keys in order).
    static std::string ResizeRequest(const std::string& srcPath, const std::string& destPath, int width, int height,
                                     int quality);
    // A new texture from the file's PNG or JPEG bytes; null when the file
    // does not exist or holds no image.
    static std::shared_ptr<engine::Texture2D> ReadFileByPath(const std::string& path);
    void ReadFileByWWW(const std::string& path, TextureTarget target);
    void ReadFileByWWWCallback(const std::string& path, TextureTarget target, LuaFunctionPtr callback);
    static std::string getTempPath();
    void Free() {}

    LuaFunctionPtr mCallback;

private:
    void Load(const std::string& path, TextureTarget target, LuaFunctionPtr callback, bool withCallback);
    static std::unique_ptr<ImagePicker> mInstance;
};

class NoticePush {
public:
    static void scheduleNotification(int id, int delayMinutes, const std::string& title, const std::string& content,
                                     int periodMinutes);
    // The request text (compact JSON, keys in order).
    static std::string NotificationRequest(int id, int delayMinutes, const std::string& title,
                                           const std::string& content, int periodMinutes);
};

}  // namespace wc
