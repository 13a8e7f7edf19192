// The message codec's script face and the network classes. The codec class
// follows calling conventions of its own: several functions hand the Lua
// state to the codec, which reads its arguments or pushes its results on the
// stack itself. As everywhere in the binding layer, a failure (a wrong count,
// a read or write past a buffer, a bad argument) is logged and the function
// returns no results; nothing becomes a Lua error.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/wraps/Wraps.h"
#include "core/log/ZLog.h"
#include "engine/app/Application.h"
#include "net/HeartbeatThread.h"
#include "net/NetManager.h"
#include "net/Protocal.h"
#include "script/LuaArray.h"
#include "script/LuaScriptMgr.h"

namespace wc::bind {
namespace {

using P = Protocal;

constexpr const char* kCodecName = "Protocal";

// ---- conversions ------------------------------------------------------------------------------

// A script number as a message type or connection id: a negative number is
// truncated to a signed 32-bit value whose bits are taken as unsigned.
std::uint32_t ToMessageUint(double v) {
    if (v < 0) return static_cast<std::uint32_t>(TruncateTo<std::int32_t>(v));
    return TruncateTo<std::uint32_t>(v);
}

// A count check of the codec: a mismatch is logged and the function goes on.
void CountCheck(lua_State* L, int n) {
    try {
        LuaScriptMgr::CheckArgsCount(L, n);
    } catch (const LuaStackError& e) {
        LuaDLL::luaL_throw(L, e.what());
    }
}

// Argument 1 as text (a missing one reads as the empty text).
std::string TextArg(lua_State* L, int pos) {
    if (lua_type(L, pos) == LUA_TNONE) return {};
    return LuaScriptMgr::GetLuaString(L, pos).value_or(std::string());
}

// The same without a copy when the argument is a Lua string (the common
// case: a format); `keep` holds the text of any other kind of value.
std::string_view TextView(lua_State* L, int pos, std::string& keep) {
    if (lua_type(L, pos) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, pos, &n);
        return {s, n};
    }
    keep = TextArg(L, pos);
    return keep;
}

// The stack writers read their value at the codec's write index + 2; a
// direct call writes its own argument 1.
template <class F> auto WithOwnArgument(F&& write) {
    struct Restore {
        std::int32_t saved = P::m_write_index;
        ~Restore() { P::m_write_index = saved; }
    } restore;
    P::m_write_index = -1;
    return write();
}

int InvalidArguments(lua_State* L, const char* name) {
    return LuaDLL::luaL_error(L, FormatText(Texts::kInvalidArguments, kCodecName, name));
}

// ---- functions --------------------------------------------------------------------------------

int ReadFMT(lua_State* L) {
    return Frame(L, [L] {
        CountCheck(L, 1);
        std::string keep;
        const std::string_view fmt = TextView(L, 1, keep);
        return static_cast<int>(P::ReadFMT(fmt, L));
    });
}

int SetFileSavePath(lua_State* L) {
    return Frame(L, [L] {
        CountCheck(L, 1);
        P::SetFileSavePath(TextArg(L, 1));
        return 0;
    });
}

int SetFileSaveFormate(lua_State* L) {
    return Frame(L, [L] {
        CountCheck(L, 1);
        P::SetFileSaveFormate(TextArg(L, 1));
        return 0;
    });
}

// The value readers take no argument; another count is refused.
template <Name N, auto Read> int ReadValue(lua_State* L) {
    return Frame(L, [L] {
        if (lua_gettop(L) != 0) return InvalidArguments(L, N.text);
        const auto v = Read();
        if (!v) return 0;  // past the end of the read buffer: logged by the codec
        lua_pushnumber(L, static_cast<lua_Number>(*v));
        return 1;
    });
}

int ReadString(lua_State* L) {
    return Frame(L, [L] {
        if (lua_gettop(L) != 1) return InvalidArguments(L, "ReadString");
        const auto text = P::ReadString(TruncateTo<std::int32_t>(LuaScriptMgr::GetNumber(L, 1)));
        if (!text) return 0;
        lua_pushlstring(L, text->data(), text->size());
        return 1;
    });
}

int ReadFileHelp(lua_State* L) {
    return Frame(L, [L] {
        CountCheck(L, 0);
        const auto name = P::ReadFileHelp();
        if (!name) return 0;
        lua_pushlstring(L, name->data(), name->size());
        return 1;
    });
}

int WriteBegin(lua_State* L) {
    return Frame(L, [L] {
        CountCheck(L, 1);
        lua_pushnumber(L, P::WriteBegin(ToMessageUint(LuaScriptMgr::GetNumber(L, 1))));
        return 1;
    });
}

// A host value for the codec's host-value writer; what is neither nil, a
// boolean, a number nor a text goes as its text form.
ProtocalValue ToCodecValue(lua_State* L, int pos) {
    const LuaValue v = LuaStack::ToVarObject(L, pos);
    if (v.IsNil()) return std::monostate{};
    if (const bool* b = v.Get<bool>()) return *b;
    if (const double* d = v.Get<double>()) return *d;
    if (const std::int64_t* i = v.Get<std::int64_t>()) return static_cast<double>(*i);
    if (const std::string* s = v.Get<std::string>()) return *s;
    return TextArg(L, pos);
}

int WriteFmt(lua_State* L) {
    return Frame(L, [L] {
        const std::string fmt = TextArg(L, 1);
        std::vector<ProtocalValue> values;
        const int top = lua_gettop(L);
        for (int i = 2; i <= top; ++i) values.push_back(ToCodecValue(L, i));
        lua_pushnumber(L, P::WriteFmt(fmt, values));
        return 1;
    });
}

int WriteFMT(lua_State* L) {
    return Frame(L, [L] {
        std::string keep;
        const std::string_view fmt = TextView(L, 1, keep);
        const std::int32_t result = P::WriteFMT(fmt, L);
        lua_pushnumber(L, result);
        return 1;
    });
}

// The scalar stack writers: 1 when the value was written, 0 when it was not
// (the codec logs why).
template <std::int32_t (*Write)(lua_State*)> int WriteScalar(lua_State* L) {
    return Frame(L, [L] {
        CountCheck(L, 1);
        const std::int32_t written = WithOwnArgument([L] { return Write(L); });
        lua_pushnumber(L, written);
        return 1;
    });
}

int WriteString(lua_State* L) {
    return Frame(L, [L] {
        CountCheck(L, 2);
        const std::int32_t n = TruncateTo<std::int32_t>(LuaScriptMgr::GetNumber(L, 2));
        const bool copied = WithOwnArgument([L, n] { return P::WriteString(L, n); });
        lua_pushnumber(L, copied ? 1 : 0);
        return 1;
    });
}

int WriteFileHelp(lua_State* L) {
    return Frame(L, [L] {
        CountCheck(L, 1);
        lua_pushnumber(L, WithOwnArgument([L] { return P::WriteFileHelp(L); }));
        return 1;
    });
}

int Send(lua_State* L) {
    return Frame(L, [L] {
        CountCheck(L, 1);
        lua_pushnumber(L, P::Send(ToMessageUint(LuaScriptMgr::GetNumber(L, 1))));
        return 1;
    });
}

// pset_gs_id and pcur_msg_to_hex_string: a codec object and a number; the
// codec operation does nothing. A nil codec object is a null-object failure.
template <std::int32_t (*Op)(lua_State*)> int CodecObjectOp(lua_State* L) {
    return Frame(L, [L] {
        CountCheck(L, 2);
        HostObject self = LuaScriptMgr::GetNetObject(L, 1, LuaType::Of<Protocal>());
        if (self.empty()) throw NullInstance(FormatText(Texts::kNullInstance, kCodecName));
        (void)LuaScriptMgr::GetNumber(L, 2);
        lua_pushnumber(L, Op(L));
        return 1;
    });
}

int NewCodec(lua_State* L) {
    return Frame(L, [L] {
        if (lua_gettop(L) != 0) return InvalidArguments(L, "New");
        // The codec keeps its state in static fields: the object only serves
        // as the first argument of the two object functions.
        LuaStack::Push(L, HostObject::Shared(std::make_shared<Protocal>()));
        return 1;
    });
}

// ---- variables --------------------------------------------------------------------------------

// A script number stored into a field of type T: truncated toward zero,
// held to the type's range; a non-number is 0.
template <class T> T ToField(double v) {
    if constexpr (std::is_same_v<T, std::uint32_t>)
        return ToMessageUint(v);
    else
        return TruncateTo<T>(v);
}

template <auto Field> int GetNumber(lua_State* L) {
    return Frame(L, [L] {
        lua_pushnumber(L, static_cast<lua_Number>(*Field));
        return 1;
    });
}

template <auto Field> int SetNumber(lua_State* L) {
    return Frame(L, [L] {
        using T = std::remove_cvref_t<decltype(*Field)>;
        *Field = ToField<T>(LuaScriptMgr::GetNumber(L, 2));
        return 0;
    });
}

// A live view of one of the codec's buffers as a host byte array: element
// reads and writes reach the buffer itself.
class CodecBuffer final : public LuaArray {
public:
    explicit CodecBuffer(std::vector<std::uint8_t>* buffer) : buffer_(buffer) { Declared(); }
    static const LuaType* Declared() {
        static const LuaType* t = [] {
            LuaType* x = LuaType::Declare<CodecBuffer, LuaArray>("byte[]");
            x->isArray = true;
            return x;
        }();
        return t;
    }
    int Length() const override { return static_cast<int>(buffer_->size()); }
    const LuaType* ElementType() const override { return LuaType::Of<unsigned char>(); }
    void PushElement(lua_State* L, int i) const override {
        if (i < 0 || i >= Length()) {
            lua_pushnil(L);
            return;
        }
        lua_pushnumber(L, (*buffer_)[static_cast<std::size_t>(i)]);
    }
    bool SetElement(lua_State* L, int i, int pos) override {
        if (i < 0 || i >= Length()) return false;
        (*buffer_)[static_cast<std::size_t>(i)] = LuaStack::Check<unsigned char>(L, pos);
        return true;
    }
    std::vector<std::uint8_t>* buffer() const { return buffer_; }

private:
    std::vector<std::uint8_t>* buffer_;
};

template <std::vector<std::uint8_t>* Buffer> CodecBuffer& ViewOf() {
    static CodecBuffer view(Buffer);
    return view;
}

template <std::vector<std::uint8_t>* Buffer> int GetBuffer(lua_State* L) {
    return Frame(L, [L] {
        LuaStack::Push(L, HostObject::Unowned(&ViewOf<Buffer>()));
        return 1;
    });
}

// Assigning a byte array replaces the buffer's bytes with its bytes; nil, or
// a value that is no byte array (logged), leaves the buffer empty, and every
// later read or write of it is refused by the codec.
template <std::vector<std::uint8_t>* Buffer> int SetBuffer(lua_State* L) {
    return Frame(L, [L] {
        // Bytes a script puts in the read buffer are the message to read, whole.
        struct MessageEnd {
            ~MessageEnd() {
                if constexpr (Buffer == &Protocal::g_read_msg)
                    Protocal::m_read_msg_end = static_cast<std::int32_t>(Buffer->size());
            }
        } messageEnd;
        const std::string expected = LuaByteArray::Declared()->shortName;
        std::vector<std::uint8_t>& buffer = *Buffer;
        const int t = lua_type(L, 2);
        if (t == LUA_TNIL || t == LUA_TNONE) {
            buffer.clear();
            return 0;
        }
        HostObject o = LuaStack::ToObject(L, 2);
        if (o.empty()) {
            LuaDLL::luaL_throw(L, FormatText(Texts::kDestroyed, expected));
            buffer.clear();
            return 0;
        }
        const LuaArray* array = o.As<LuaArray>();
        if (!array || array->ElementType() != LuaType::Of<unsigned char>()) {
            LuaDLL::luaL_throw(L, FormatText(Texts::kWrongClass, expected, o.type() ? o.type()->shortName : "object"));
            buffer.clear();
            return 0;
        }
        if (const auto* view = dynamic_cast<const CodecBuffer*>(array)) {
            if (view->buffer() != &buffer) buffer = *view->buffer();
        } else if (const auto* bytes = dynamic_cast<const LuaByteArray*>(array)) {
            buffer.assign(bytes->items.begin(), bytes->items.end());
        }
        return 0;
    });
}

template <std::string* Field> int GetText(lua_State* L) {
    return Frame(L, [L] {
        lua_pushlstring(L, Field->data(), Field->size());
        return 1;
    });
}

// A text argument of a setter: a string or a number; nil is null (the empty
// text); another type is logged and gives null.
std::string SetterText(lua_State* L) {
    try {
        return LuaScriptMgr::GetString(L, 2).value_or(std::string());
    } catch (const LuaStackError& e) {
        LuaDLL::luaL_throw(L, e.what());
        return {};
    }
}

// The folder for received file blobs stays below the writable folder, as
// SetFileSavePath keeps it: the empty default, or a path inside that folder.
bool InsideWritableFolder(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) return true;
    const fs::path root = fs::path(engine::Application::persistentDataPath).lexically_normal();
    const fs::path p = fs::path(path).lexically_normal();
    if (root.empty() || !p.is_absolute()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end() && !r->empty(); ++r, ++q)
        if (q == p.end() || *r != *q) return false;
    return true;
}

int SetSaveFilePath(lua_State* L) {
    return Frame(L, [L] {
        std::string value = SetterText(L);
        if (!InsideWritableFolder(value)) {
            ZLog::LogError("Protocal g_cur_savefile_path refuses the folder {0}: it leaves the data folder", value);
            return 0;
        }
        P::g_cur_savefile_path = std::move(value);
        return 0;
    });
}

int SetSaveFileFormat(lua_State* L) {
    return Frame(L, [L] {
        P::SetFileSaveFormate(SetterText(L));
        return 0;
    });
}

// The codec's functions read their own arguments; each declares the
// signature it takes for the API reference.
template <class... Sigs> Entry Function(const char* name, lua_CFunction fn) { return Raw<P, Sigs...>(name, fn); }

// A value reader's one result is its read value.
template <Name N, auto Read> Entry Reader() {
    using V = typename decltype(Read())::value_type;
    return Function<V()>(N.text, &ReadValue<N, Read>);
}
// A scalar writer takes the value and answers 1 or 0.
template <class V, std::int32_t (*Write)(lua_State*)> Entry Writer(const char* name) {
    return Function<std::int32_t(V)>(name, &WriteScalar<Write>);
}
using StackOp = std::int32_t (*)(lua_State*);

template <auto Field> Entry Number(const char* name) {
    return RawVar<std::remove_cvref_t<decltype(*Field)>>(name, &GetNumber<Field>, &SetNumber<Field>);
}
template <std::vector<std::uint8_t>* Bytes> Entry ByteBuffer(const char* name) {
    return RawVar<CodecBuffer*>(name, &GetBuffer<Bytes>, &SetBuffer<Bytes>);
}

// ---- network classes ---------------------------------------------------------------------------

// The singletons live on after the state; the script side does not own them.
auto NmGetInstance() { return Unowned{NetManager::GetInstance()}; }
std::shared_ptr<NetManager> NmNew() { return std::make_shared<NetManager>(); }

auto HbGetInstance() { return Unowned{HeartbeatThread::GetInstance()}; }

}  // namespace

ClassReg ProtocalWrap() {
    LuaType::Declare<Protocal>("Protocal");
    CodecBuffer::Declared();
    return {LuaType::Of<Protocal>(), LuaType::Root(), "Protocal", false,
            {
                Function<Results(std::string)>("ReadFMT", &ReadFMT),
                Function<void(std::string)>("SetFileSavePath", &SetFileSavePath),
                Function<void(std::string)>("SetFileSaveFormate", &SetFileSaveFormate),
                Reader<"ReadChar", static_cast<std::optional<std::int8_t> (*)()>(&P::ReadChar)>(),
                Reader<"ReadUchar", static_cast<std::optional<std::uint8_t> (*)()>(&P::ReadUchar)>(),
                Reader<"ReadShort", static_cast<std::optional<std::int16_t> (*)()>(&P::ReadShort)>(),
                Reader<"ReadUshort", static_cast<std::optional<std::uint16_t> (*)()>(&P::ReadUshort)>(),
                Reader<"ReadInt", static_cast<std::optional<std::int32_t> (*)()>(&P::ReadInt)>(),
                Reader<"ReadUint", static_cast<std::optional<std::uint32_t> (*)()>(&P::ReadUint)>(),
                Reader<"ReadLong", static_cast<std::optional<std::int64_t> (*)()>(&P::ReadLong)>(),
                Reader<"ReadUlong", static_cast<std::optional<std::uint64_t> (*)()>(&P::ReadUlong)>(),
                Reader<"ReadFloat", static_cast<std::optional<float> (*)()>(&P::ReadFloat)>(),
                Reader<"ReadDouble", static_cast<std::optional<double> (*)()>(&P::ReadDouble)>(),
                Function<std::string(std::int32_t)>("ReadString", &ReadString),
                Function<std::string()>("ReadFileHelp", &ReadFileHelp),
                Function<std::int32_t(std::uint32_t)>("WriteBegin", &WriteBegin),
                Function<std::int32_t(std::string, Rest)>("WriteFmt", &WriteFmt),
                Function<std::int32_t(std::string, Rest)>("WriteFMT", &WriteFMT),
                Writer<std::int8_t, static_cast<StackOp>(&P::WriteChar)>("WriteChar"),
                Writer<std::uint8_t, static_cast<StackOp>(&P::WriteUchar)>("WriteUchar"),
                Writer<std::int16_t, static_cast<StackOp>(&P::WriteShort)>("WriteShort"),
                Writer<std::uint16_t, static_cast<StackOp>(&P::WriteUshort)>("WriteUshort"),
                Writer<std::int32_t, static_cast<StackOp>(&P::WriteInt)>("WriteInt"),
                Writer<std::uint32_t, static_cast<StackOp>(&P::WriteUint)>("WriteUint"),
                Writer<std::int64_t, static_cast<StackOp>(&P::WriteLong)>("WriteLong"),
                Writer<std::uint64_t, static_cast<StackOp>(&P::WriteUlong)>("WriteUlong"),
                Writer<float, static_cast<StackOp>(&P::WriteFloat)>("WriteFloat"),
                Writer<double, static_cast<StackOp>(&P::WriteDouble)>("WriteDouble"),
                Function<std::int32_t(std::string, std::int32_t)>("WriteString", &WriteString),
                Function<std::int32_t(std::string)>("WriteFileHelp", &WriteFileHelp),
                Function<std::int32_t(std::uint32_t)>("Send", &Send),
                Function<std::int32_t(P&, double)>("pset_gs_id", &CodecObjectOp<&P::pset_gs_id>),
                Function<std::int32_t(P&, double)>("pcur_msg_to_hex_string", &CodecObjectOp<&P::pcur_msg_to_hex_string>),
                Function<std::shared_ptr<P>()>("New", &NewCodec),
                Number<&P::g_read_msg_type>("g_read_msg_type"),
                Number<&P::g_read_msg_length>("g_read_msg_length"),
                ByteBuffer<&P::g_read_msg>("g_read_msg"),
                Number<&P::g_cur_read_length>("g_cur_read_length"),
                ByteBuffer<&P::g_write_msg>("g_write_msg"),
                Number<&P::g_write_msg_type>("g_write_msg_type"),
                Number<&P::g_cur_write_length>("g_cur_write_length"),
                Number<&P::g_write_msg_length>("g_write_msg_length"),
                Number<&P::m_reader_SByte>("m_reader_SByte"),
                Number<&P::m_reader_byte>("m_reader_byte"),
                Number<&P::m_reader_Int16>("m_reader_Int16"),
                Number<&P::m_reader_UInt16>("m_reader_UInt16"),
                Number<&P::g_gs_id>("g_gs_id"),
                RawVar<std::string>("g_cur_savefile_path", &GetText<&P::g_cur_savefile_path>, &SetSaveFilePath),
                RawVar<std::string>("g_cur_savefile_format", &GetText<&P::g_cur_savefile_format>, &SetSaveFileFormat),
            }};
}

ClassReg NetManagerWrap() {
    using N = NetManager;
    LuaType::Declare<N>("NetManager");
    return {LuaType::Of<N>(), LuaType::Root(), "NetManager", false,
            {
                Fn<N, "OnDestroy", &N::OnDestroy>(),
                Fn<N, "GetInstance", &NmGetInstance>(),
                Fn<N, "OnInit", &N::OnInit>(),
                Fn<N, "Start", &N::Start>(),
                Fn<N, "Update", &N::Update>(),
                Fn<N, "ConnectAsyn", &N::ConnectAsyn>(),
                Fn<N, "Disconnect", &N::Disconnect>(),
                Fn<N, "SetFrameDealCount", &N::SetFrameDealCount>(),
                Ctor<N, &NmNew>(),
                ToStringFn(),
                ClassTypeEntry<N>(),
            }};
}

ClassReg HeartbeatThreadWrap() {
    using H = HeartbeatThread;
    using RunTwo = void (H::*)(std::uint32_t, std::uint32_t);
    using RunThree = void (H::*)(std::uint32_t, std::uint32_t, std::int32_t);
    LuaType::Declare<H>("HeartbeatThread");
    return {LuaType::Of<H>(), LuaType::Root(), "HeartbeatThread", false,
            {
                Fn<H, "GetInstance", &HbGetInstance>(),
                Fn<H, "Run", static_cast<RunTwo>(&H::Run), static_cast<RunThree>(&H::Run)>(),
                Fn<H, "Stop", &H::Stop>(),
                Fn<H, "GetHBThreadState", &H::GetHBThreadState>(),
                // At most one heartbeat sends at any time and its message
                // buffer is shared: "New" hands out the one instance.
                Ctor<H, &HbGetInstance>(),
                ToStringFn(),
                ClassTypeEntry<H>(),
            }};
}

}  // namespace wc::bind
