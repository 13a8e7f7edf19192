#pragma once
// Host-side callback lists (tweens, buttons, bars, input fields): each entry
// is a direct callback or a named method of a component, reached through
// the engine's message registry with one argument per parameter of the
// method. Lists run in order; one-shot entries leave after their run; a list
// may change while it runs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Messages.h"

namespace wc {

class EventDelegate {
public:
    // A callback is compared by identity: keep the pointer to remove it.
    using Callback = std::shared_ptr<const std::function<void()>>;
    static Callback MakeCallback(std::function<void()> fn) {
        return std::make_shared<const std::function<void()>>(std::move(fn));
    }

    // One argument of a named method: a fixed value; else the named field
    // of obj (a stored field of its component kind, or "name"); else obj
    // itself. expectedType is the parameter's kind, filled when the entry
    // first resolves its method.
    struct Parameter {
        engine::Ref<engine::Object> obj;
        std::string field;
        engine::MessageArg mValue;
        std::string expectedType;
        Parameter() = default;
        explicit Parameter(engine::MessageArg v) : mValue(std::move(v)) {}
        explicit Parameter(engine::Object* o) : obj(o) {}
        Parameter(engine::Object* o, std::string fieldName) : obj(o), field(std::move(fieldName)) {}
        engine::MessageArg value() const;
    };

    using Entry = std::shared_ptr<EventDelegate>;
    using List = std::vector<Entry>;

    bool oneShot = false;

    EventDelegate() = default;
    explicit EventDelegate(Callback cb) { Set(std::move(cb)); }
    EventDelegate(engine::Component* target, std::string methodName) { Set(target, std::move(methodName)); }

    void Set(Callback cb);
    void Set(engine::Component* target, std::string methodName);

    engine::Component* target() const { return mTarget.get(); }
    const std::string& methodName() const { return mMethodName; }
    std::vector<Parameter>& parameters() { return mParameters; }
    bool isValid() const;
    // Runs the entry; false for an invalid one or a failed call.
    bool Execute();
    void Clear();

    bool operator==(const EventDelegate& o) const;
    bool Equals(const Callback& cb) const { return mCachedCallback && mCachedCallback == cb; }
    bool Equals(const engine::Component* target, const std::string& method) const {
        return !mCachedCallback && mTarget.get() == target && mMethodName == method;
    }

    static void Execute(List& list);
    static void Execute(List* list) {
        if (list) Execute(*list);
    }
    static bool IsValid(const List* list);
    static Entry Set(List* list, Callback cb);
    static void Set(List* list, const EventDelegate& entry);
    static Entry Add(List* list, Callback cb, bool oneShot = false);
    static void Add(List* list, const EventDelegate& entry, bool oneShot = false);
    static bool Remove(List* list, const Callback& cb);
    static bool Remove(List* list, const EventDelegate& entry);

    // "Namespace::Type" of a component, for error texts.
    static std::string TypeName(const engine::Component& c);

private:
    engine::Ref<engine::Component> mTarget;
    std::string mMethodName;
    std::vector<Parameter> mParameters;
    Callback mCachedCallback;
};

}  // namespace wc
