#pragma once
// The binary skeleton-data asset (docs/formats/skeleton.md): written by the
// bundle tool, read when a bundle loads. The reader checks every count
// against the bytes left and every index, order and number (SkeletonData::
// Validate) before anything is handed out, so a damaged or forged asset is
// refused whole.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/skeletal/SkeletonData.h"

namespace engine::skeletal {

inline constexpr std::uint32_t kSkeletonMagic = 0x4C4B5357;  // "WSKL"
inline constexpr std::uint16_t kSkeletonVersion = 2;

std::vector<std::uint8_t> EncodeSkeletonData(const SkeletonData& data);
// Null with `error` naming the fault. The atlas and texture are not looked
// up here (the bundle reader resolves them by name, then validates again).
std::shared_ptr<SkeletonData> DecodeSkeletonData(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace engine::skeletal
