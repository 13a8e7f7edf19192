// Template fields of the depth helper, the polygon widget and the small
// helpers, so window templates in bundles may hold them.
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "ui/ext/UIDepthHelper.h"
#include "ui/ext/UIPolygon.h"
#include "ui/ext/UISmallHelpers.h"
#include "ui/toolkit/ToolkitFields.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UITexture.h"

namespace wc {

namespace {

using engine::NamedRecord;
using engine::RecordList;
using Points = std::vector<engine::Vector3>;

// Polygon points travel as whole-pixel rows (x, y, z).
RecordList PointRecords(const Points& points) {
    RecordList out;
    for (const engine::Vector3& p : points) {
        // lround rounds halves away from zero, so 10.5 becomes 11 and -10.5 becomes -11. Fractions
        // do not survive a save and load.
        auto px = [](float v) { return static_cast<std::int32_t>(std::lround(v)); };
        // Rows carry no name; a point is known only by its place in the list, so the order must be
        // kept.
        out.emplace_back(std::string(), std::vector<std::int32_t>{px(p.x), px(p.y), px(p.z)});
    }
    return out;
}

Points PointsOf(const RecordList& rows) {
    Points out;
    for (const NamedRecord& r : rows) {
        // A short row is filled up with zeros, so {5, 7} gives the point (5, 7, 0). Values after
        // the third are ignored.
        auto at = [&r](std::size_t i) { return i < r.values.size() ? static_cast<float>(r.values[i]) : 0.0f; };
        out.push_back({at(0), at(1), at(2)});
    }
    return out;
}

}  // namespace

// Describes each component's fields by name and hands the finished description to the registry.
// The names are the keys that templates use, so renaming one breaks the link to data already saved
// under it.
void RegisterSmallWidgets() {
    using engine::ComponentRegistry;
    using engine::Describe;
    Describe<UIDepthHelper> depth("UIDepthHelper");
    WidgetFields(depth)
        .Field("isShareMaterial", &UIDepthHelper::isShareMaterial, false)
        .Field("isRefreshDrawCall", &UIDepthHelper::isRefreshDrawCall, true)
        .ObjectField("effectNode", &UIDepthHelper::effectNode);
    ComponentRegistry::Register(depth);

    Describe<UIPolygon> polygon("UIPolygon");
    // The columns x, y, z follow the order in which PointRecords writes and PointsOf reads; a
    // change to one has to be made in all three.
    WidgetFields(polygon)
        .Field("mAtlasName", &UIPolygon::mAtlasName, std::string())
        .Field("spriteName", &UIPolygon::spriteName, std::string())
        .Records("vertex", &UIPolygon::vertex, {"x", "y", "z"}, std::function<RecordList(const Points&)>(PointRecords),
                 std::function<Points(const RecordList&)>(PointsOf));
    ComponentRegistry::Register(polygon);

    // The fields are bound to the members, not to set_speedX and set_speedY, so the finite check
    // in those setters plays no part here and the range is the limit given instead.
    ComponentRegistry::Register(Describe<ScrollUVHelper>("ScrollUVHelper")
                                    .ObjectField("uiTexture", &ScrollUVHelper::uiTexture, "UITexture")
                                    .ObjectField("uiSprite", &ScrollUVHelper::uiSprite, "UISprite")
                                    .Field("speedX", &ScrollUVHelper::speedX, 0.1f)
                                    .Range(-10000, 10000)
                                    .Field("speedY", &ScrollUVHelper::speedY, 0.1f)
                                    .Range(-10000, 10000));
    // Only the settings are described, the same three that the copy constructor takes. The playing
    // state is left out, so a loaded component stays idle until Init is called.
    ComponentRegistry::Register(Describe<FlashColor>("FlashColor")
                                    .Field("flashColor", &FlashColor::flashColor, engine::Color::white())
                                    .Range(0, 16)
                                    .Field("totalTime", &FlashColor::totalTime, 0.0f)
                                    .Range(0, 86400)
                                    .Field("count", &FlashColor::count, 0)
                                    .Range(0, 100000));
    // There is nothing to describe: its members are callbacks, which code assigns at run time.
    ComponentRegistry::Register(Describe<UIMonoHelper>("UIMonoHelper"));
    UIMonoHelper::RegisterMessages();
    // The fields are bound through UIButton, since ExUIButton adds no members of its own.
    ComponentRegistry::Register(Describe<ExUIButton>("ExUIButton")
                                    .Field("pixelSnap", &UIButton::pixelSnap, false)
                                    .Field("isReaponseClose", &UIButton::isReaponseClose, false));
}

}  // namespace wc
