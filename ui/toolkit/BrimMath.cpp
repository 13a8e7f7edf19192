/*
 * Works out toolkit geometry: number and color conversions, texture rectangles, widget bounds,
 * spring motion, and moving or resizing rectangles. The relative bounds overloads all end in the
 * four-argument one, which walks the hierarchy with Visit. The spring functions turn frame time
 * into whole milliseconds through Millis and apply their strength per millisecond, so the result
 * depends little on how time is cut into frames. ResizeWidget turns a drag into edge shifts for
 * AdjustWidget, which changes position, size and anchor offsets together. No state is kept here
 * between calls; the caller holds a spring's velocity.
 */
#include "ui/toolkit/BrimMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIPanel.h"

namespace wc {

using engine::Bounds;
using engine::Vector2;
using engine::Vector3;

int BrimMath::RepeatIndex(int val, int max) {
    if (max < 1) return 0;
    int r = val % max;
    // The remainder takes the sign of val in C++, so -1 with max 4 gives -1 here and is lifted to
    // 3.
    return r < 0 ? r + max : r;
}

float BrimMath::WrapAngle(float angle) {
    if (!std::isfinite(angle)) return 0;
    // fmod keeps huge values from looping; the result lies in (-180, 180].
    float a = std::fmod(angle, 360.0f);
    // One turn is enough after fmod: 270 becomes -90 and -270 becomes 90, while exactly 180 or
    // -180 passes unchanged.
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    return a;
}

int BrimMath::HexToDecimal(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    // Characters that are not hex digits count as F, so the caller gets no error signal.
    return 15;
}

std::string BrimMath::DecimalToHex24(int num) {
    char buf[16];
    // The mask drops the top byte, which keeps the text at six digits even for negative input: -1
    // gives FFFFFF.
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(num) & 0xFFFFFFu);
    return buf;
}

std::string BrimMath::DecimalToHex32(int num) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(num));
    return buf;
}

// Packs red into the top byte and alpha into the lowest: opaque red is 0xFF0000FF. The result is a
// negative int once red reaches 128, so compare or shift it as unsigned.
int BrimMath::ColorToInt(engine::Color c) {
    auto ch = [](float v) {
        return static_cast<unsigned>(std::clamp(ui::RoundToInt(std::clamp(ui::Finite(v), 0.0f, 1.0f) * 255.0f), 0, 255));
    };
    return static_cast<int>((ch(c.r) << 24) | (ch(c.g) << 16) | (ch(c.b) << 8) | ch(c.a));
}

engine::Rect BrimMath::ConvertToTexCoords(engine::Rect rect, int width, int height, bool needWepbScale) {
    if (width == 0 || height == 0) return rect;
    float scale = ResCommon::instance().UIWebpScale;
    // A scale of 0 or less (or not a number) counts as 1.
    if (needWepbScale && scale > 0 && scale < 1) {
        // The rectangle is in unscaled pixels while the texture was shrunk, so the divisor is
        // brought back to the unscaled size: 100 at scale 0.5 becomes 200. Odd results go up to
        // the next even number, such as 85 to 86.
        width = ui::SatInt(width / scale);
        height = ui::SatInt(height / scale);
        if (width & 1) ++width;
        if (height & 1) ++height;
    }
    float w = static_cast<float>(width), h = static_cast<float>(height);
    engine::Rect r;
    r.x = rect.x / w;
    r.width = (rect.x + rect.width) / w - r.x;
    r.y = 1 - (rect.y + rect.height) / h;
    r.height = (1 - rect.y / h) - r.y;
    return r;
}

// The reverse of ConvertToTexCoords without the scale: (0.25, 0.5, 0.25, 0.25) in 256 x 128 gives
// back (64, 32, 64, 32).
engine::Rect BrimMath::ConvertToPixels(engine::Rect rect, int width, int height, bool round) {
    float x0 = rect.x * width, x1 = (rect.x + rect.width) * width;
    float y0 = (1 - rect.y - rect.height) * height, y1 = (1 - rect.y) * height;
    if (round) {
        // Edges are rounded rather than sizes, so two rectangles sharing an edge still share it
        // afterwards.
        x0 = ui::RoundHalfEven(x0), x1 = ui::RoundHalfEven(x1);
        y0 = ui::RoundHalfEven(y0), y1 = ui::RoundHalfEven(y1);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Returns the shift that brings the content back into the area, worked out for each axis by
// itself; zero means it already fits.
Vector2 BrimMath::ConstrainRect(Vector2 minRect, Vector2 maxRect, Vector2 minArea, Vector2 maxArea) {
    Vector2 offset{};
    auto axis = [](float mnR, float mxR, float mnA, float mxA) {
        float contentSize = mxR - mnR, areaSize = mxA - mnA;
        // Content larger than the area may slide as long as it still covers the area, so the
        // limits widen by the excess on both sides. Content -5..5 in area 2..8 has an excess of 4
        // and limits -2..12; the shift of 3 moves it to -2..8.
        if (contentSize > areaSize) {
            float diff = contentSize - areaSize;
            mnA -= diff;
            mxA += diff;
        }
        float o = 0;
        if (mnR < mnA) o += mnA - mnR;
        if (mxR > mxA) o -= mxR - mxA;
        return o;
    };
    offset.x = axis(minRect.x, maxRect.x, minArea.x, maxArea.x);
    offset.y = axis(minRect.y, maxRect.y, minArea.y, maxArea.y);
    return offset;
}

Bounds BrimMath::CalculateAbsoluteWidgetBounds(engine::Transform* trans) {
    if (!trans) return {};
    // The limits start inverted so that the first corner replaces both; `any` tells whether that
    // happened.
    Vector3 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector3 mx = -mn;
    bool any = false;
    for (UIWidget* w : trans->gameObject()->GetComponentsInChildren<UIWidget>(false)) {
        if (!w->enabled()) continue;
        for (const Vector3& c : w->worldCorners()) {
            mn = {std::min(mn.x, c.x), std::min(mn.y, c.y), std::min(mn.z, c.z)};
            mx = {std::max(mx.x, c.x), std::max(mx.y, c.y), std::max(mx.z, c.z)};
            any = true;
        }
    }
    // Without an enabled widget the result is an empty box at the transform's own position, unlike
    // the relative version, which returns default bounds.
    if (!any) return {trans->position(), {}};
    return {(mn + mx) * 0.5f, (mx - mn) * 0.5f};
}

namespace {
// Walks the content depth first and widens mn and mx by widget corners expressed in relativeTo's
// local space. `set` becomes true with the first corner; until then mn and mx hold inverted limits
// that must not be used.
void Visit(engine::Transform* relativeTo, engine::Transform* content, bool considerInactive, bool considerChildren,
           bool first, Vector3& mn, Vector3& mx, bool& set) {
    if (!content) return;
    engine::GameObject* go = content->gameObject();
    if (!go || (!considerInactive && !go->activeInHierarchy())) return;
    auto widen = [&](const Corners& cs) {
        for (const Vector3& c : cs) {
            Vector3 v = relativeTo->InverseTransformPoint(c);
            mn = {std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z)};
            mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
            set = true;
        }
    };
    // The starting object skips the panel test, so measuring a clipped panel yields its contents
    // rather than its clip area. Below it, a disabled panel hides its whole branch, and a clipping
    // panel counts with its own corners only, since its children cannot show outside them.
    if (!first) {
        if (UIPanel* p = go->GetComponent<UIPanel>()) {
            if (!p->enabled()) return;
            if (p->clipping() != UIDrawCall::Clipping::None) {
                widen(p->worldCorners());
                return;
            }
        }
    }
    if (UIWidget* w = go->GetComponent<UIWidget>(); w && w->enabled()) {
        widen(w->worldCorners());
        // considerChildren matters only for the starting object, and only if that has an enabled
        // widget; the recursion below passes true.
        if (!considerChildren) return;
    }
    for (int i = 0; i < content->childCount(); ++i)
        Visit(relativeTo, content->GetChild(i), considerInactive, true, false, mn, mx, set);
}
}  // namespace

Bounds BrimMath::CalculateRelativeWidgetBounds(engine::Transform* trans) {
    return CalculateRelativeWidgetBounds(trans, trans, false, true);
}
Bounds BrimMath::CalculateRelativeWidgetBounds(engine::Transform* trans, bool considerInactive) {
    return CalculateRelativeWidgetBounds(trans, trans, considerInactive, true);
}
Bounds BrimMath::CalculateRelativeWidgetBounds(engine::Transform* relativeTo, engine::Transform* content) {
    return CalculateRelativeWidgetBounds(relativeTo, content, false, true);
}
Bounds BrimMath::CalculateRelativeWidgetBounds(engine::Transform* relativeTo, engine::Transform* content,
                                               bool considerInactive, bool considerChildren) {
    if (!relativeTo || !content) return {};
    Vector3 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector3 mx = -mn;
    bool set = false;
    Visit(relativeTo, content, considerInactive, considerChildren, true, mn, mx, set);
    if (!set) return {};
    return {(mn + mx) * 0.5f, (mx - mn) * 0.5f};
}

namespace {
// Whole milliseconds of a frame delta, capped at one second; NaN or
// negative deltas give 0.
int Millis(float deltaTime) {
    if (!(deltaTime > 0)) return 0;
    // The cap also bounds the per-millisecond loops to 1000 steps after a long stall. Deltas that
    // round to 0 ms cause no spring motion.
    return ui::RoundToInt(std::min(deltaTime, 1.0f) * 1000.0f);
}
}  // namespace

float BrimMath::SpringLerp(float strength, float deltaTime) {
    int ms = Millis(deltaTime);
    if (ms < 1) return 0;
    float k = engine::Mathf::Clamp01(ui::Finite(strength) * 0.001f);
    float t = 0;
    // Each millisecond covers the share k of what remains, giving 1 - (1 - k)^ms. Strength 10 over
    // 16 ms has k = 0.01 and returns about 0.149.
    for (int i = 0; i < ms; ++i) t += (1 - t) * k;
    return t;
}

float BrimMath::SpringLerp(float from, float to, float strength, float deltaTime) {
    int ms = Millis(deltaTime);
    float k = engine::Mathf::Clamp01(ui::Finite(strength) * 0.001f);
    // Same steps as the factor version, applied to the value itself; at 0 ms `from` comes back
    // unchanged.
    for (int i = 0; i < ms; ++i) from += (to - from) * k;
    return from;
}

Vector2 BrimMath::SpringLerp(Vector2 from, Vector2 to, float strength, float deltaTime) {
    // One factor serves both axes, so the point moves on a straight line towards `to`.
    return from + (to - from) * engine::Mathf::Clamp01(SpringLerp(strength, deltaTime));
}

Vector3 BrimMath::SpringLerp(Vector3 from, Vector3 to, float strength, float deltaTime) {
    return from + (to - from) * engine::Mathf::Clamp01(SpringLerp(strength, deltaTime));
}

namespace {
// The factor and total of a spring dampening step. At strength 0 (d = 1)
// the offset takes its limit ms * 0.06 (ln d -> 0); strengths of 1000 and
// above stop the motion at once instead of taking a logarithm of 0 or less.
void DampFactors(float strength, float deltaTime, float& total, float& offset) {
    int ms = Millis(deltaTime);
    float s = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1000.0f);
    float d = 1 - s * 0.001f;
    if (ms == 0) {
        total = 1;
        offset = 0;
    } else if (d >= 1) {
        total = 1;
        offset = static_cast<float>(ms) * 0.06f;
    } else if (d <= 0) {
        total = 0;
        offset = 0;
    } else {
        // The velocity shrinks by d each millisecond, and the offset is the area under that decay,
        // the integral of d^t from 0 to ms, times 0.06. Strength 9 over 16 ms gives d = 0.991, a
        // total near 0.865 and an offset near 0.894.
        total = std::pow(d, static_cast<float>(ms));
        offset = ((total - 1) / std::log(d)) * 0.06f;
    }
}
}  // namespace

// Returns the distance to move in this frame and leaves the damped velocity in the caller's
// variable, which must be passed again next frame.
Vector2 BrimMath::SpringDampen(Vector2& velocity, float strength, float deltaTime) {
    float total, f;
    DampFactors(strength, deltaTime, total, f);
    // The offset needs the velocity from before the damping, so it is taken first.
    Vector2 off = velocity * f;
    velocity = velocity * total;
    return off;
}

Vector3 BrimMath::SpringDampen(Vector3& velocity, float strength, float deltaTime) {
    float total, f;
    DampFactors(strength, deltaTime, total, f);
    Vector3 off = velocity * f;
    velocity = velocity * total;
    return off;
}

Vector2 BrimMath::GetPivotOffset(UIWidget::Pivot pv) {
    using P = UIWidget::Pivot;
    // Left and bottom pivots rely on this zero start: BottomLeft stays (0, 0), while TopRight ends
    // as (1, 1).
    Vector2 v{};
    if (pv == P::Top || pv == P::Center || pv == P::Bottom) v.x = 0.5f;
    else if (pv == P::TopRight || pv == P::Right || pv == P::BottomRight) v.x = 1;
    if (pv == P::Left || pv == P::Center || pv == P::Right) v.y = 0.5f;
    else if (pv == P::TopLeft || pv == P::Top || pv == P::TopRight) v.y = 1;
    return v;
}

// Undoes GetPivotOffset. The comparisons are exact, and a coordinate other than 0 or 1 counts as
// the middle: (0.3, 1) gives Top.
UIWidget::Pivot BrimMath::GetPivot(Vector2 offset) {
    using P = UIWidget::Pivot;
    if (offset.x == 0) return offset.y == 0 ? P::BottomLeft : offset.y == 1 ? P::TopLeft : P::Left;
    if (offset.x == 1) return offset.y == 0 ? P::BottomRight : offset.y == 1 ? P::TopRight : P::Right;
    return offset.y == 0 ? P::Bottom : offset.y == 1 ? P::Top : P::Center;
}

void BrimMath::MoveRect(UIRect* rect, float x, float y) {
    if (!rect || !rect->transform()) return;
    int ix = ui::FloorHalfUp(x), iy = ui::FloorHalfUp(y);
    engine::Transform* t = rect->transform();
    t->set_localPosition(t->localPosition() + Vector3{static_cast<float>(ix), static_cast<float>(iy), 0});
    int anchored = 0;
    // Anchored sides take the same whole-number shift as the position; otherwise the next anchor
    // update would work from the old offsets and undo the move.
    if (rect->leftAnchor->target) ++anchored, rect->leftAnchor->absolute += ix;
    if (rect->rightAnchor->target) ++anchored, rect->rightAnchor->absolute += ix;
    if (rect->bottomAnchor->target) ++anchored, rect->bottomAnchor->absolute += iy;
    if (rect->topAnchor->target) ++anchored, rect->topAnchor->absolute += iy;
    if (anchored) rect->UpdateAnchors();
}

void BrimMath::ResizeWidget(UIWidget* w, UIWidget::Pivot pivot, float x, float y, int minWidth, int minHeight,
                            int maxWidth, int maxHeight) {
    if (!w || !w->transform()) return;
    using P = UIWidget::Pivot;
    // The drag is turned into the widget's own axes, so that pulling an edge of a rotated widget
    // changes the matching side.
    Vector3 d = engine::Quaternion::Inverse(w->transform()->localRotation()) * Vector3{x, y, 0};
    float l = 0, b = 0, r = 0, t = 0;
    // `pivot` names the corner or side being dragged, not the widget's own pivot. Center moves no
    // edge, yet AdjustWidget still applies the size limits.
    switch (pivot) {
        case P::BottomLeft: l = d.x, b = d.y; break;
        case P::Left: l = d.x; break;
        case P::TopLeft: l = d.x, t = d.y; break;
        case P::Top: t = d.y; break;
        case P::TopRight: r = d.x, t = d.y; break;
        case P::Right: r = d.x; break;
        case P::BottomRight: r = d.x, b = d.y; break;
        case P::Bottom: b = d.y; break;
        case P::Center: break;
    }
    AdjustWidget(w, l, b, r, t, minWidth, minHeight, maxWidth, maxHeight);
}

// The four amounts are edge movements along the widget's axes: a positive left or bottom shrinks
// it, a positive right or top enlarges it.
void BrimMath::AdjustWidget(UIWidget* w, float left, float bottom, float right, float top, int minWidth,
                            int minHeight, int maxWidth, int maxHeight) {
    if (!w || !w->transform()) return;
    Vector2 piv = w->pivotOffset();
    engine::Transform* t = w->transform();
    engine::Quaternion rot = t->localRotation();
    int iLeft = ui::FloorHalfUp(ui::Finite(left)), iBottom = ui::FloorHalfUp(ui::Finite(bottom));
    int iRight = ui::FloorHalfUp(ui::Finite(right)), iTop = ui::FloorHalfUp(ui::Finite(top));
    // With a centered pivot and one side at rest, the pivot moves by half of the other side's
    // shift. Rounding that shift down to an even number keeps the half whole: 5 becomes 4 and -3
    // becomes -4.
    if (piv.x == 0.5f && (iLeft == 0 || iRight == 0)) {
        iLeft = iLeft >> 1 << 1;
        iRight = iRight >> 1 << 1;
    }
    if (piv.y == 0.5f && (iBottom == 0 || iTop == 0)) {
        iBottom = iBottom >> 1 << 1;
        iTop = iTop >> 1 << 1;
    }
    // The sum is made in 64 bits because a large edge shift could overflow an int.
    long long width = static_cast<long long>(w->width()) + iRight - iLeft;
    long long height = static_cast<long long>(w->height()) + iTop - iBottom;
    int minW = std::max(minWidth, w->minWidth()), minH = std::max(minHeight, w->minHeight());
    if (width < minW || width > maxWidth) {
        // The upper bound is raised to minW because std::clamp requires ordered bounds; if the
        // limits conflict, the minimum wins.
        long long fixed = std::clamp<long long>(width, minW, std::max(minW, maxWidth));
        long long diff = fixed - width;
        width = fixed;
        // The edge shifts must absorb the size correction, or position and anchors would disagree
        // with the width. It goes to the side opposite the pivot, or to both for a centered one: a
        // difference of 15 splits into 7 and 8.
        if (piv.x == 0) iRight += static_cast<int>(diff);
        else if (piv.x == 1) iLeft -= static_cast<int>(diff);
        else {
            iLeft -= static_cast<int>(diff / 2);
            iRight += static_cast<int>(diff - diff / 2);
        }
    }
    if (height < minH || height > maxHeight) {
        long long fixed = std::clamp<long long>(height, minH, std::max(minH, maxHeight));
        long long diff = fixed - height;
        height = fixed;
        if (piv.y == 0) iTop += static_cast<int>(diff);
        else if (piv.y == 1) iBottom -= static_cast<int>(diff);
        else {
            iBottom -= static_cast<int>(diff / 2);
            iTop += static_cast<int>(diff - diff / 2);
        }
    }
    if (piv.x == 0.5f) width = width >> 1 << 1;
    if (piv.y == 0.5f) height = height >> 1 << 1;
    // The pivot point travels with the edges in proportion to its place between them: with the
    // right edge moved by 10, a pivot at 0 stays, at 0.5 moves 5 and at 1 moves 10. The rotation
    // then carries this shift into the parent's space.
    Vector3 shift{BrimMath::Lerp(static_cast<float>(iLeft), static_cast<float>(iRight), piv.x),
                  BrimMath::Lerp(static_cast<float>(iBottom), static_cast<float>(iTop), piv.y), 0};
    t->set_localPosition(t->localPosition() + rot * shift);
    w->SetDimensions(static_cast<int>(width), static_cast<int>(height));
    if (w->isAnchored()) {
        // The anchor offsets take the final edge shifts, after rounding and limits, so that they
        // describe the rectangle just set.
        if (w->leftAnchor->target) w->leftAnchor->absolute += iLeft;
        if (w->rightAnchor->target) w->rightAnchor->absolute += iRight;
        if (w->bottomAnchor->target) w->bottomAnchor->absolute += iBottom;
        if (w->topAnchor->target) w->topAnchor->absolute += iTop;
    }
}

int BrimMath::AdjustByDPI(float height) {
    float dpi = engine::Screen::dpi;
    // A density that is zero, negative or not a number counts as 96, which leaves the height
    // unscaled.
    if (!(dpi > 0)) dpi = 96;
    int h = ui::RoundToInt(96.0f / dpi * height);
    // Odd results go up to an even height: 50 at 192 dpi scales to 25 and returns 26.
    if (h & 1) ++h;
    return h;
}

}  // namespace wc
