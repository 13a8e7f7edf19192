/*
 * Runs notifications kept as lists of shared delegates, each holding either a cached callback or a
 * target component plus a method name looked up when it runs. The named form turns its parameters
 * into message arguments and delivers them through engine::Messages, while the callback form takes
 * none. Set and Add fill a list, Remove takes entries out, and the list form of Execute walks it
 * even while callbacks edit that same list. It logs an exception from one entry and goes on to the
 * next.
 */
#include "ui/toolkit/EventDelegate.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <typeinfo>

#include "core/log/ZLog.h"
#include "engine/assets/ComponentRegistry.h"

namespace wc {

using engine::MessageArg;

namespace {

std::string ArgTypeName(const MessageArg& a) { return engine::Messages::ArgKindName(a); }

// The message of the innermost failure of a nested one, else its own.
std::string FailureText(const std::exception& e) {
    // rethrow_if_nested does nothing when no exception is nested, so control falls through to
    // e.what(). A nested object that is not a std::exception has no text to read and ends there
    // too.
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        return FailureText(inner);
    } catch (...) {
    }
    return e.what();
}

}  // namespace

// A directly set value wins over obj and field. An empty field name passes the object itself, and
// "name" is the fallback when no readable registered field matches.
MessageArg EventDelegate::Parameter::value() const {
    if (mValue.index() != 0) return mValue;
    engine::Object* o = obj.get();
    if (!o) return {};
    if (field.empty()) return engine::Ref<engine::Object>(o);
    if (auto* c = dynamic_cast<engine::Component*>(o))
        if (const auto* d = engine::ComponentRegistry::FindFor(*c))
            if (const auto* f = d->FindField(field); f && f->get) {
                engine::FieldValue v = f->get(*c);
                if (auto* b = std::get_if<bool>(&v)) return *b;
                // Integers and floats are widened because messages carry them as 64-bit integers
                // and doubles.
                if (auto* i = std::get_if<std::int32_t>(&v)) return std::int64_t{*i};
                if (auto* x = std::get_if<float>(&v)) return static_cast<double>(*x);
                if (auto* t = std::get_if<std::string>(&v)) return *t;
                if (auto* r = std::get_if<std::shared_ptr<engine::Object>>(&v)) return engine::Ref<engine::Object>(*r);
                return {};  // vectors and colours travel in no message
            }
    if (field == "name") return o->name();
    return {};
}

std::string EventDelegate::TypeName(const engine::Component& c) {
    const char* raw = typeid(c).name();
    int status = 0;
    char* d = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string name = status == 0 && d ? d : raw;
    // The demangled buffer is allocated with malloc, so it is freed here, after its text was
    // copied into name.
    std::free(d);
    return name;
}

void EventDelegate::Set(Callback cb) {
    Clear();
    mCachedCallback = std::move(cb);
}

void EventDelegate::Set(engine::Component* target, std::string methodName) {
    Clear();
    mTarget = target;
    mMethodName = std::move(methodName);
}

// Leaves oneShot as it was; both Set overloads that refill this delegate rely on this to drop the
// other form's data.
void EventDelegate::Clear() {
    mTarget.reset();
    mMethodName.clear();
    mParameters.clear();
    mCachedCallback.reset();
}

bool EventDelegate::isValid() const {
    if (mCachedCallback) return static_cast<bool>(*mCachedCallback);
    return mTarget.get() != nullptr && !mMethodName.empty();
}

bool EventDelegate::operator==(const EventDelegate& o) const {
    // If either side has a callback, only the callbacks count. Parameters and oneShot never take
    // part in equality.
    if (mCachedCallback || o.mCachedCallback) return mCachedCallback == o.mCachedCallback;
    return mTarget.get() == o.mTarget.get() && mMethodName == o.mMethodName;
}

bool EventDelegate::Execute() {
    if (!isValid()) return false;
    if (mCachedCallback) {
        (*mCachedCallback)();
        return true;
    }
    engine::Component& target = *mTarget.get();
    const engine::MessageId id = engine::Messages::Find(mMethodName);
    if (id == engine::kNoMessage || !engine::Messages::Answers(target, id)) {
        ZLog::Log("{0}", "Could not find method '" + mMethodName + "' on " + TypeName(target));
        return false;
    }
    // One parameter per parameter of the method, keeping those already set.
    const std::vector<std::string>* types = engine::Messages::ParameterTypes(target, id);
    const std::size_t wanted = types ? types->size() : 0;
    // The list only grows: with one value set and a method taking two, the second is added empty.
    // Surplus parameters stay and are sent as well.
    if (mParameters.size() < wanted) mParameters.resize(wanted);
    for (std::size_t i = 0; i < wanted; ++i) mParameters[i].expectedType = (*types)[i];
    std::vector<MessageArg> args;
    args.reserve(mParameters.size());
    for (const Parameter& p : mParameters) args.push_back(p.value());
    if (!engine::Messages::DeliverArgs(target, id, args)) {
        auto joined = [](const std::vector<std::string>& names) {
            std::string out;
            for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
            return out.empty() ? std::string("no arguments") : out;
        };
        std::vector<std::string> received;
        for (const MessageArg& a : args) received.push_back(ArgTypeName(a));
        ZLog::Log("{0}", "Error calling " + TypeName(target) + "." + mMethodName + ": \n  Expected: " +
                             joined(types ? *types : std::vector<std::string>{}) + "\n  Received: " +
                             joined(received) + "\n");
        return false;
    }
    return true;
}

void EventDelegate::Execute(List& list) {
    for (std::size_t i = 0; i < list.size();) {
        // The copied shared pointer keeps the delegate alive if its own callback removes it from
        // the list.
        Entry entry = list[i];
        if (entry) {
            try {
                entry->Execute();
            } catch (const std::exception& e) {
                ZLog::Log("{0}", FailureText(e));
            } catch (...) {
                ZLog::Log("{0}", "callback failed");
            }
            if (i >= list.size()) break;
            // The index stays put because another entry now fills this slot. With A, B, when A
            // removes itself, B moves to 0 and runs next.
            if (list[i] != entry) continue;  // the callback changed the list
            // Reached after a failed call too, so a one-shot entry gets a single attempt.
            if (entry->oneShot) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
}

bool EventDelegate::IsValid(const List* list) {
    if (!list) return false;
    for (const Entry& e : *list)
        if (e && e->isValid()) return true;
    return false;
}

EventDelegate::Entry EventDelegate::Set(List* list, Callback cb) {
    if (!list) return nullptr;
    list->clear();
    auto e = std::make_shared<EventDelegate>(std::move(cb));
    list->push_back(e);
    return e;
}

void EventDelegate::Set(List* list, const EventDelegate& entry) {
    if (!list) return;
    list->clear();
    Add(list, entry, entry.oneShot);
}

EventDelegate::Entry EventDelegate::Add(List* list, Callback cb, bool oneShot) {
    if (!list) {
        ZLog::Log("{0}", "Attempting to add a callback to a list that's null");
        return nullptr;
    }
    // A duplicate returns the existing entry, whose oneShot keeps its old value.
    for (const Entry& e : *list)
        if (e && e->Equals(cb)) return e;
    auto e = std::make_shared<EventDelegate>(std::move(cb));
    e->oneShot = oneShot;
    list->push_back(e);
    return e;
}

void EventDelegate::Add(List* list, const EventDelegate& entry, bool oneShot) {
    if (!list) {
        ZLog::Log("{0}", "Attempting to add a callback to a list that's null");
        return;
    }
    if (entry.mCachedCallback) {
        Add(list, entry.mCachedCallback, oneShot);
        return;
    }
    // Equality ignores parameters, so the same target and method with different parameters is not
    // added again.
    for (const Entry& e : *list)
        if (e && *e == entry) return;
    // The list gets its own copy, and the oneShot argument overrides the flag in entry.
    auto copy = std::make_shared<EventDelegate>(entry.mTarget.get(), entry.mMethodName);
    copy->mParameters = entry.mParameters;
    copy->oneShot = oneShot;
    list->push_back(copy);
}

bool EventDelegate::Remove(List* list, const Callback& cb) {
    if (!list) return false;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (*it && (*it)->Equals(cb)) {
            list->erase(it);
            return true;
        }
    }
    return false;
}

// Removes just the first match, by the same equality as Add, so parameters need not agree.
bool EventDelegate::Remove(List* list, const EventDelegate& entry) {
    if (!list) return false;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (*it && **it == entry) {
            list->erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace wc
