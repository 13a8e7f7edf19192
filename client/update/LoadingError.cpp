/*
 * Holds the fixed table that pairs each update error code with its script text key and fallback
 * text, and hands it out as a read-only view.
 */
#include "client/update/LoadingError.h"

namespace wc {

namespace {

// Each LoadingError value has one row, but the rows are not sorted by code: 23 and 24 follow 71.
// Find a row by comparing codes, not by position.
constexpr LoadingErrorText kTable[] = {
    {LoadingError::LS_FILE_RELEASE_FAILED, "file_release_error", "文件释放失败"},
    {LoadingError::LS_CONFIG_FILE_ERROR, "request_config_error", "请求配置文件失败，请检查网络"},
    {LoadingError::LS_SDK_ERROR, "force_update", "当前客户端版本过低，请先更新客户端"},
    {LoadingError::LS_FILE_DOWNLOAD_ERROR, "file_download_error", "文件下载失败"},
    {LoadingError::LS_TIMEOUT, "file_download_timeout", "文件下载超时"},
    {LoadingError::LS_MD5_NOT_MATCH, "file_md5_not_match", "文件下载校验失败"},
    {LoadingError::LS_EXTRACT_ERROR, "extract_error", "解压文件失败"},
    {LoadingError::LS_PLATFORM_ERROR, "platform_error", "本地配置文件有误"},
    {LoadingError::LS_NO_INTERNET_ERROR, "wifi_error", "没有网络，请检查网络连接"},
    {LoadingError::LS_SPACE_NOT_ENOUGH, "no_space_error", "内存空间不足"},
    {LoadingError::LS_SD_CARD_UNMOUNT, "sd_card_unmount", "sd卡加载失败"},
    {LoadingError::LS_USER_CANCEL_UPDATE, "cancel_update_error", "您取消了更新"},
    {LoadingError::LS_SERVER_IS_UPDATING, "server_updating", "Orin正在更新，请骚等片刻再进入游戏"},
    {LoadingError::LS_CONFIG_PARAMTER_ERROR, "config_paramter_error", "请求配置参数错误"},
    {LoadingError::LS_CONFIG_DIFF_FILE_ERROR, "diff_file_error", "差异文件生成失败"},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const LoadingErrorText> LoadingErrorTable() { return kTable; }

}  // namespace wc
