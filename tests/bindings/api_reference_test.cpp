// The API reference as the registration tables describe it: each kind of
// entry shows the argument and result types the binding function reads and
// pushes, in the order a call tries the overloads, and no bound entry or
// enumeration goes without its description.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

#include "bindings/ApiReference.h"
#include "bindings/Binding.h"
#include "script/LuaState.h"

namespace bindtest {
namespace {

using namespace wc;
using namespace wc::bind;

enum class Mode : int { A = 3, B = 7 };

struct Peer {};
struct Sample {
    int width = 0;
    static inline int count = 0;
    void Pick(int) {}
    void SetMode(Mode) {}
    float Ratio() const { return 1; }
    void SetLabel(const std::string&) {}
};

std::string PickNamed(Sample&, std::string_view, bool) { return {}; }
std::tuple<int, std::string> Split(double) { return {}; }
int Sum(int, Rest) { return 0; }
std::shared_ptr<Peer> PeerOf(const Sample*) { return nullptr; }
std::shared_ptr<Sample> MakeSample(int) { return nullptr; }
Unowned<Peer> Single() { return {nullptr}; }
std::string KeyGet(Sample&, int) { return {}; }
void KeySet(Sample&, int, std::string) {}
int HandWritten(lua_State*) { return 0; }

std::vector<LuaBinder::Table> SampleTables() {
    LuaType::Declare<Sample>("Mod.Sample");
    LuaType::Declare<Peer>("Peer");
    LuaType::Declare<Mode, std::nullptr_t>("Mode");
    DeclareEnum<Mode>({{"A", Mode::A}, {"B", Mode::B}});
    using S = Sample;
    // Entries out of name order: the reference sorts them.
    ClassReg sample{LuaType::Of<S>(), LuaType::Root(), "Sample", false,
                    {
                        Fn<S, "Split", &Split>(),
                        Fn<S, "Pick", &S::Pick, &PickNamed>(),
                        Fn<S, "Sum", &Sum>(),
                        Fn<S, "SetMode", &S::SetMode>(),
                        Fn<S, "PeerOf", &PeerOf>(),
                        Fn<S, "Single", &Single>(),
                        Raw<S, Results(std::string), void(S&, LuaTablePtr)>("Direct", &HandWritten),
                        Ctor<S, &MakeSample>(),
                        EqEntry<S>(),
                        Var<S, "width", &S::width>(),
                        AsEnum<Mode>(Var<S, "modeNumber", &S::width>()),
                        Var<S, "ratio", &S::Ratio>(),
                        Var<S, "count", &S::count>(),
                        Var<S, "label", nullptr, &S::SetLabel>(),
                        RawVar<std::uint16_t>("port", &HandWritten, &HandWritten),
                        Indexer<S, &KeyGet, &KeySet>(),
                    }};
    ClassReg peer{LuaType::Of<Peer>(), LuaType::Root(), "Peer", false, {ClassTypeEntry<Peer>()}};
    return {{"Mod", sample}, {"", peer}};
}

// An open state gives the value types and "Type" the names the scripts see.
class ApiReference : public testing::Test {
protected:
    LuaState state;
};

TEST_F(ApiReference, ShowsEverySignatureAsTheBindingFunctionReadsIt) {
    const std::string text = RenderApiReference(SampleTables());
    const char* rows[] = {
        // overloads keep the order they are tried in; an adapter is an instance method
        "| `Pick` | 1 | `self:Pick(int)` | `void` |\n|  | 2 | `self:Pick(string, bool)` | `string` |\n",
        "| `Split` | 1 | `Mod.Sample.Split(double)` | `int`, `string` |\n",  // a tuple is several results
        "| `Sum` | 1 | `Mod.Sample.Sum(int, ...)` | `int` |\n",              // a trailing list
        "| `SetMode` | 1 | `self:SetMode(Mode)` | `void` |\n",
        "| `PeerOf` | 1 | `self:PeerOf()` | `Peer` |\n",  // a pointer first parameter is the instance
        "| `Single` | 1 | `Mod.Sample.Single()` | `Peer` |\n",  // an unowned result names its class
        "| `Direct` | 1 | `Mod.Sample.Direct(string)` | `...` |\n|  | 2 | `self:Direct(LuaTable)` | `void` |\n",
        "| `New` | 1 | `Mod.Sample.New(int)` | `Mod.Sample` |\n",
        "| `__eq` | 1 | `self:__eq(Mod.Sample)` | `bool` |\n",
        "| `count` | `int` | read-write, static |\n",
        "| `label` | `string` | write |\n",
        "| `port` | `ushort` | read-write, static |\n",
        "| `ratio` | `float` | read |\n",
        "| `this[int]` | `string` | read-write |\n",
        "| `width` | `int` | read-write |\n",
        "| `modeNumber` | `Mode` | read-write |\n",  // an int adapter that stands for an enumeration
        "| `GetClassType` | 1 | `Peer.GetClassType()` | `Type` |\n",
        "### Mode\n\n| name | value |\n|---|---|\n| `A` | 3 |\n| `B` | 7 |\n",
    };
    for (const char* row : rows) EXPECT_NE(text.find(row), std::string::npos) << "missing:\n" << row << "\nin:\n" << text;
}

TEST_F(ApiReference, SortsModulesClassesAndMembersByName) {
    const std::string text = RenderApiReference(SampleTables());
    const char* inOrder[] = {"## Global table", "### Peer", "## Module `Mod`", "### Mod.Sample",
                             "| `Direct`",     "| `New`",   "| `PeerOf`",     "| `Pick`",
                             "| `SetMode`",     "| `Split`", "| `Sum`",        "| `__eq`",
                             "| `count`",       "| `label`", "| `port`",       "| `ratio`",
                             "| `this[int]`",   "| `width`", "## Enumerations"};
    std::size_t at = 0;
    for (const char* mark : inOrder) {
        const std::size_t found = text.find(mark, at);
        ASSERT_NE(found, std::string::npos) << mark << " missing or out of order in:\n" << text;
        at = found;
    }
    EXPECT_EQ(text, RenderApiReference(SampleTables()));
}

// Every entry of the client's own tables, hand-written ones included, says
// what it takes, and every enumeration they name has its values.
TEST_F(ApiReference, DescribesEveryBoundEntryAndEnumeration) {
    LuaBinder::Bind(state);
    for (const LuaBinder::Table& t : LuaBinder::Tables()) {
        for (const Entry& e : t.cls.entries) {
            const std::string where = t.module + "." + t.cls.name + "." + e.name;
            ASSERT_NE(e.describe, nullptr) << where << " has no signature";
            const std::vector<Overload> overloads = e.describe();
            EXPECT_FALSE(overloads.empty()) << where;
            if (e.variable) {
                EXPECT_EQ(overloads.size(), 1u) << where;
            }
            for (const Overload& o : overloads)
                for (const LuaType* type : o.enums)
                    EXPECT_NE(EnumValuesOf(type), nullptr) << where << " names " << type->fullName << " without values";
        }
    }
}

}  // namespace
}  // namespace bindtest
