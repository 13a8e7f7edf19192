/*
 * Drives the touch event system from posted input and turns what widgets receive into text a test
 * can compare. Down, Move and Up queue events, Step runs a frame in which the input step picks
 * them up, and the events sent to a Button's object reach its Recorder, which appends to the
 * fixture's log. Recorder finds that log through a static pointer, so SetUp must set it before
 * events flow and TearDown must clear it before the fixture dies.
 */
#pragma once
// The touch event system on a hand-driven clock: a 1440 x 720 screen seen
// by an orthographic event camera that maps one world unit to one pixel
// (screen (720, 360) is the world origin), widgets with box colliders, a
// recorder that logs every named event it receives, and input posted frame
// by frame through the engine's input.
#include <string>
#include <vector>

#include "engine/core/Physics.h"
#include "engine/input/Input.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIEventListener.h"

namespace uitest {

// Logs "Name.Event(arg)" for every event reaching its object.
class Recorder : public engine::Cloneable<Recorder, engine::Behaviour> {
public:
    static inline std::vector<std::string>* log = nullptr;
    void Add(const std::string& e) {
        // Pressing a button named "A" logs "A.OnPress(1)"; with no log set the event is dropped.
        if (log) log->push_back(gameObject()->name() + "." + e);
    }
    void OnPress(bool b) { Add(std::string("OnPress(") + (b ? "1" : "0") + ")"); }
    void OnSelect(bool b) { Add(std::string("OnSelect(") + (b ? "1" : "0") + ")"); }
    void OnClick() { Add("OnClick"); }
    void OnDoubleClick() { Add("OnDoubleClick"); }
    void OnLongPress() { Add("OnLongPress"); }
    void OnDragStart() { Add("OnDragStart"); }
    void OnDrag() { Add("OnDrag"); }
    void OnDragEnd() { Add("OnDragEnd"); }
    // A null object is logged as "-", so the text stays well formed when there is no dragged
    // object.
    void OnDragOver(engine::GameObject* d) { Add("OnDragOver(" + (d ? d->name() : "-") + ")"); }
    void OnDragOut(engine::GameObject* d) { Add("OnDragOut(" + (d ? d->name() : "-") + ")"); }
    void OnDrop(engine::GameObject* d) { Add("OnDrop(" + (d ? d->name() : "-") + ")"); }
    void OnHover(bool b) { Add(std::string("OnHover(") + (b ? "1" : "0") + ")"); }
    // std::to_string prints six decimals, so a scroll of 0.5 is logged as "OnScroll(0.500000)".
    void OnScroll(float f) { Add("OnScroll(" + std::to_string(f) + ")"); }
    static void Register() {
        using R = Recorder;
        using engine::Messages;
        // SetUp calls this before each test, while the handlers stay registered for the whole
        // process, so later calls return at once.
        static bool done = false;
        if (done) return;
        done = true;
        Messages::Register<R>("OnPress", &R::OnPress);
        Messages::Register<R>("OnSelect", &R::OnSelect);
        Messages::Register<R>("OnClick", &R::OnClick);
        Messages::Register<R>("OnDoubleClick", &R::OnDoubleClick);
        Messages::Register<R>("OnLongPress", &R::OnLongPress);
        Messages::Register<R>("OnDragStart", &R::OnDragStart);
        Messages::Register<R>("OnDrag", &R::OnDrag);
        Messages::Register<R>("OnDragEnd", &R::OnDragEnd);
        Messages::Register<R>("OnDragOver", &R::OnDragOver);
        Messages::Register<R>("OnDragOut", &R::OnDragOut);
        Messages::Register<R>("OnDrop", &R::OnDrop);
        Messages::Register<R>("OnHover", &R::OnHover);
        Messages::Register<R>("OnScroll", &R::OnScroll);
    }
};

class TouchTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        engine::Input::Reset();
        wc::UICamera::ResetStatics();
        Recorder::Register();
        log.clear();
        Recorder::log = &log;
        // Events posted between two frames are taken up by BeginFrame inside the next one; without
        // this step a Step would not advance the input.
        loop.SetInputStep([] { engine::Input::BeginFrame(); });
        panel = NewPanel("Panel");
        cam = NewCamera("UICam", 0);
    }
    void TearDown() override {
        // Cleared first, so events sent while the scene is being destroyed are not logged and no
        // pointer to this fixture's vector outlives it.
        Recorder::log = nullptr;
        ToolkitTest::TearDown();
        // Reset after the scene is gone, so nothing the cameras leave in their statics while being
        // destroyed reaches the next test.
        wc::UICamera::ResetStatics();
        engine::Input::Reset();
    }

public:
    void Step(double dt = 0.1) { Frame(dt); }

    // An event camera looking along +z from z = -100.
    static wc::UICamera* NewCamera(const std::string& name, float depth, int cullingMask = -1) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->set_position({0, 0, -100});
        auto* c = go->AddComponent<engine::CameraComponent>();
        c->orthographic = true;
        // Half the height of the view: 360 units up and down cover the 720 pixels, which gives one
        // unit per pixel.
        c->orthographicSize = 360;
        c->nearClipPlane = 0.3f;
        c->farClipPlane = 1000;
        c->depth = depth;
        // The default of -1 has all bits set, so the camera sees every layer.
        c->cullingMask = cullingMask;
        return go->AddComponent<wc::UICamera>();
    }
    // A widget of 100 x 100 centred at screen (sx, sy) with a box collider
    // and a recorder.
    QuadWidget* Button(const std::string& name, float sx, float sy, int depth = 0, wc::UIPanel* parent = nullptr) {
        QuadWidget* w = NewQuad(parent ? parent : panel, NewMaterial(), depth, name);
        // Moves the origin from the screen corner to its centre: (820, 310) becomes (100, -50).
        // This holds while the parent panel sits unscaled at the world origin.
        w->transform()->set_localPosition({sx - 720, sy - 360, 0});
        auto* box = w->gameObject()->AddComponent<engine::BoxCollider>();
        box->size = {100, 100, 0};
        w->gameObject()->AddComponent<Recorder>();
        return w;
    }

    static void Post(engine::InputEventKind kind, int id, float x, float y) {
        engine::InputEvent e;
        e.kind = kind;
        e.id = id;
        e.position = {x, y};
        engine::Input::Post(e);
    }
    static void Down(float x, float y, int finger = 0) { Post(engine::InputEventKind::TouchDown, finger, x, y); }
    static void Move(float x, float y, int finger = 0) { Post(engine::InputEventKind::TouchMove, finger, x, y); }
    static void Up(float x, float y, int finger = 0) { Post(engine::InputEventKind::TouchUp, finger, x, y); }

    std::string Joined() const {
        std::string s;
        // The separator goes in front of each entry but the first, giving "A.OnPress(1)
        // A.OnClick".
        for (auto& l : log) s += (s.empty() ? "" : " ") + l;
        return s;
    }

    std::vector<std::string> log;
    wc::UIPanel* panel = nullptr;
    wc::UICamera* cam = nullptr;
};

}  // namespace uitest
