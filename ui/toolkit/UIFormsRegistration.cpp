// Registration of the layout, drag, toggle, input and event-triggered
// components: their answered messages and their stored template fields.
#include "engine/anim/Animation.h"
#include "engine/assets/ComponentRegistry.h"
#include "ui/toolkit/UIAnchor.h"
#include "ui/toolkit/UIDragDrop.h"
#include "ui/toolkit/UIDragObject.h"
#include "ui/toolkit/UIStretch.h"
#include "ui/toolkit/UITable.h"
#include "ui/toolkit/UIWrapContent.h"

namespace wc {

namespace {

template <class P>
std::vector<std::pair<std::string, P>> PivotNames() {
    return {{"TopLeft", P::TopLeft}, {"Top", P::Top}, {"TopRight", P::TopRight}, {"Left", P::Left},
            {"Center", P::Center}, {"Right", P::Right}, {"BottomLeft", P::BottomLeft}, {"Bottom", P::Bottom},
            {"BottomRight", P::BottomRight}};
}

void RegisterMessagesOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    UIDragObject::RegisterMessages();
    UIDragDropItem::RegisterMessages();
}

}  // namespace

void RegisterFormComponents() {
    RegisterMessagesOnce();
    using engine::ComponentRegistry;
    using engine::Describe;
    using Side = UIAnchor::Side;
    ComponentRegistry::Register(
        Describe<UIAnchor>("UIAnchor")
            .Enum("side", &UIAnchor::side, Side::Center,
                  {{"BottomLeft", Side::BottomLeft}, {"Left", Side::Left}, {"TopLeft", Side::TopLeft},
                   {"Top", Side::Top}, {"TopRight", Side::TopRight}, {"Right", Side::Right},
                   {"BottomRight", Side::BottomRight}, {"Bottom", Side::Bottom}, {"Center", Side::Center}})
            .Field("runOnlyOnce", &UIAnchor::runOnlyOnce, true)
            .Field("relativeOffset", &UIAnchor::relativeOffset, engine::Vector2{})
            .Range(-100000, 100000)
            .Field("pixelOffset", &UIAnchor::pixelOffset, engine::Vector2{})
            .Range(-100000, 100000));
    using St = UIStretch::Style;
    ComponentRegistry::Register(
        Describe<UIStretch>("UIStretch")
            .Enum("style", &UIStretch::style, St::None,
                  {{"None", St::None}, {"Horizontal", St::Horizontal}, {"Vertical", St::Vertical}, {"Both", St::Both},
                   {"BasedOnHeight", St::BasedOnHeight}, {"FillKeepingRatio", St::FillKeepingRatio},
                   {"FitInternalKeepingRatio", St::FitInternalKeepingRatio}})
            .Field("runOnlyOnce", &UIStretch::runOnlyOnce, true)
            .Field("relativeSize", &UIStretch::relativeSize, engine::Vector2{1, 1})
            .Range(-100000, 100000)
            .Field("initialSize", &UIStretch::initialSize, engine::Vector2{1, 1})
            .Range(-100000, 100000)
            .Field("borderPadding", &UIStretch::borderPadding, engine::Vector2{})
            .Range(-100000, 100000));
    using DE = UIDragObject::DragEffect;
    ComponentRegistry::Register(
        Describe<UIDragObject>("UIDragObject")
            .Field("scrollMomentum", &UIDragObject::scrollMomentum, engine::Vector3{})
            .Range(-100000, 100000)
            .Field("restrictWithinPanel", &UIDragObject::restrictWithinPanel, false)
            .Enum("dragEffect", &UIDragObject::dragEffect, DE::MomentumAndSpring,
                  {{"None", DE::None}, {"Momentum", DE::Momentum}, {"MomentumAndSpring", DE::MomentumAndSpring}})
            .Field("momentumAmount", &UIDragObject::momentumAmount, 35.0f)
            .Range(0, 100000)
            .Field("scale", &UIDragObject::scale, engine::Vector3{1, 1, 0})
            .Range(-100000, 100000)
            .Field("scrollWheelFactor", &UIDragObject::scrollWheelFactor, 0.0f)
            .Range(-100000, 100000));
    using R = UIDragDropItem::Restriction;
    ComponentRegistry::Register(
        Describe<UIDragDropItem>("UIDragDropItem")
            .Enum("restriction", &UIDragDropItem::restriction, R::None,
                  {{"None", R::None}, {"Horizontal", R::Horizontal}, {"Vertical", R::Vertical},
                   {"PressAndHold", R::PressAndHold}})
            .Field("cloneOnDrag", &UIDragDropItem::cloneOnDrag, false)
            .Field("pressAndHoldDelay", &UIDragDropItem::pressAndHoldDelay, 1.0f)
            .Range(0, 100000)
            .Field("interactable", &UIDragDropItem::interactable, true));
    ComponentRegistry::Register(Describe<UIDragDropContainer>("UIDragDropContainer"));
    ComponentRegistry::Register(Describe<UIDragDropRoot>("UIDragDropRoot"));
    using TD = UITable::Direction;
    using TS = UITable::Sorting;
    using P = UIWidget::Pivot;
    ComponentRegistry::Register(
        Describe<UITable>("UITable")
            .Field("columns", &UITable::columns, 0)
            .Range(-100000, 100000)
            .Enum("direction", &UITable::direction, TD::Down, {{"Down", TD::Down}, {"Up", TD::Up}})
            .Enum("sorting", &UITable::sorting, TS::None,
                  {{"None", TS::None}, {"Alphabetic", TS::Alphabetic}, {"Horizontal", TS::Horizontal},
                   {"Vertical", TS::Vertical}, {"Custom", TS::Custom}})
            .Enum("pivot", &UITable::pivot, P::TopLeft, PivotNames<P>())
            .Enum("cellAlignment", &UITable::cellAlignment, P::TopLeft, PivotNames<P>())
            .Field("hideInactive", &UITable::hideInactive, true)
            .Field("keepWithinPanel", &UITable::keepWithinPanel, false)
            .Field("padding", &UITable::padding, engine::Vector2{})
            .Range(-100000, 100000));
    ComponentRegistry::Register(Describe<UIWrapContent>("UIWrapContent")
                                    .Field("itemSize", &UIWrapContent::itemSize, 100)
                                    .Range(1, 100000)
                                    .Field("cullContent", &UIWrapContent::cullContent, true)
                                    .Field("minIndex", &UIWrapContent::minIndex, 0)
                                    .Field("maxIndex", &UIWrapContent::maxIndex, 0));
    ComponentRegistry::Register(Describe<engine::Animation>("Animation")
                                    .Field("playAutomatically", &engine::Animation::playAutomatically, true));
    ComponentRegistry::Register(Describe<engine::Animator>("Animator"));
}

}  // namespace wc
