/*
 * Declares a set of static helpers, so no instance is needed and callers pass in all they work on.
 * Most take and return plain values; MoveRect, ResizeWidget and AdjustWidget change the widget
 * they are given, and SpringDampen updates the caller's velocity. GetPivotOffset and GetPivot
 * translate between named pivots and fractions of a rectangle, with (0, 0) at the bottom left.
 */
#pragma once
// Geometry and number functions of the toolkit: pivots, widget bounds,
// springs, texture coordinates, widget resizing and density correction.
#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/MathColor.h"
#include "engine/core/Transform.h"
#include "engine/render/Math.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

class BrimMath {
public:
    // The factor is not clamped, so values outside 0..1 extrapolate: from 10 to 20 at 1.5 gives
    // 25.
    static float Lerp(float from, float to, float factor) { return from * (1 - factor) + to * factor; }
    // val wrapped into 0..max-1; 0 when max < 1 or val is not finite.
    static int RepeatIndex(int val, int max);
    static float WrapAngle(float angle);
    static int HexToDecimal(char ch);
    static std::string DecimalToHex24(int num);
    static std::string DecimalToHex32(int num);
    static int ColorToInt(engine::Color c);
    // Set needWepbScale when the rectangle refers to the texture's size before UIWebpScale was
    // applied.
    static engine::Rect ConvertToTexCoords(engine::Rect rect, int width, int height, bool needWepbScale = false);
    static engine::Rect ConvertToPixels(engine::Rect rect, int width, int height, bool round);
    static engine::Vector2 ConstrainRect(engine::Vector2 minRect, engine::Vector2 maxRect, engine::Vector2 minArea,
                                         engine::Vector2 maxArea);
    static engine::Bounds CalculateAbsoluteWidgetBounds(engine::Transform* trans);
    static engine::Bounds CalculateRelativeWidgetBounds(engine::Transform* trans);
    static engine::Bounds CalculateRelativeWidgetBounds(engine::Transform* trans, bool considerInactive);
    static engine::Bounds CalculateRelativeWidgetBounds(engine::Transform* relativeTo, engine::Transform* content);
    static engine::Bounds CalculateRelativeWidgetBounds(engine::Transform* relativeTo, engine::Transform* content,
                                                        bool considerInactive, bool considerChildren = true);
    // Gives the fraction of the way to cover in this frame, from 0 to 1; the longer overloads
    // return the moved value itself.
    static float SpringLerp(float strength, float deltaTime);
    static float SpringLerp(float from, float to, float strength, float deltaTime);
    static engine::Vector2 SpringLerp(engine::Vector2 from, engine::Vector2 to, float strength, float deltaTime);
    static engine::Vector3 SpringLerp(engine::Vector3 from, engine::Vector3 to, float strength, float deltaTime);
    // Strength is the loss of velocity per millisecond in thousandths, limited to 0..1000.
    static engine::Vector2 SpringDampen(engine::Vector2& velocity, float strength, float deltaTime);
    static engine::Vector3 SpringDampen(engine::Vector3& velocity, float strength, float deltaTime);
    static engine::Vector2 GetPivotOffset(UIWidget::Pivot pv);
    static UIWidget::Pivot GetPivot(engine::Vector2 offset);
    static void MoveRect(UIRect* rect, float x, float y);
    static void ResizeWidget(UIWidget* w, UIWidget::Pivot pivot, float x, float y, int minWidth, int minHeight,
                             int maxWidth = 100000, int maxHeight = 100000);
    // The widget's own minimum size applies as well if it is larger than the one passed.
    static void AdjustWidget(UIWidget* w, float left, float bottom, float right, float top, int minWidth = 2,
                             int minHeight = 2, int maxWidth = 100000, int maxHeight = 100000);
    static int AdjustByDPI(float height);
};

}  // namespace wc
