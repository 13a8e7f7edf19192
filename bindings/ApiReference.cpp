/*
 * Turns the binding tables into one Markdown text and can write it to a file. Binding a fresh
 * script state fills the tables; they are then grouped by module, and each class is rendered as a
 * table of functions and a table of variables, with the enumerations met in the signatures at the
 * end. The helpers append to one shared string and end each block with a blank line. Sorted maps
 * and stable sorts make the order depend on the tables alone.
 */
#include "bindings/ApiReference.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "script/LuaState.h"

namespace wc {
namespace {

using bind::Entry;
using bind::Overload;

std::string Code(const std::string& text) { return "`" + text + "`"; }

// The separator goes in only once there is text before it, so an empty list gives an empty string
// and {"int", "string"} with ", " gives "int, string".
std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& s : items) {
        if (!out.empty()) out += separator;
        out += s;
    }
    return out;
}

std::string ResultsText(const Overload& o) {
    // No declared results is shown as `void`; several results get a code span each, so the commas
    // stand outside the spans.
    if (o.results.empty()) return Code("void");
    std::vector<std::string> codes;
    for (const std::string& r : o.results) codes.push_back(Code(r));
    return Joined(codes, ", ");
}

// `o` is null when the entry has no described signature; whether it is static is then unknown and
// nothing is said about it.
std::string Access(const Entry& e, const Overload* o) {
    std::string access = e.get && e.set ? "read-write" : e.get ? "read" : "write";
    if (o && !o->instance) access += ", static";
    return access;
}

// The result points into `cls.entries`, so the class must outlive it and its entries must not
// change meanwhile. Names compare byte by byte, which puts "Zoom" before "alpha".
std::vector<const Entry*> SortedEntries(const bind::ClassReg& cls, bool variables) {
    std::vector<const Entry*> out;
    for (const Entry& e : cls.entries)
        if (e.variable == variables) out.push_back(&e);
    // Registration order breaks ties, so a name given twice keeps its order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry* a, const Entry* b) { return std::strcmp(a->name, b->name) < 0; });
    return out;
}

std::string Kind(const bind::ClassReg& cls) {
    // A static library is tested first because the later tests need a type. A value type is named
    // as such before the engine class test is reached.
    if (cls.staticLib) return "static library";
    if (cls.type && cls.type->isValueType) return "value type";
    if (cls.type && cls.type->isEngineObject) return "engine class";
    return "class";
}

void RenderFunctions(std::string& out, const std::string& path, const bind::ClassReg& cls) {
    const std::vector<const Entry*> fns = SortedEntries(cls, false);
    if (fns.empty()) return;
    out += "| function | overload | call | results |\n|---|---|---|---|\n";
    for (const Entry* e : fns) {
        // The describe function is optional. Without one, or with an empty answer, the function
        // still gets a row saying that its signature is not declared.
        const std::vector<Overload> overloads = e->describe ? e->describe() : std::vector<Overload>{};
        if (overloads.empty()) {
            out += "| " + Code(e->name) + " | | (signature not declared) | |\n";
            continue;
        }
        // Only the first row carries the function's name, and numbering starts at 1. A method
        // `Move` taking an int reads `self:Move(int)` as an instance method and `Path.Move(int)`
        // as a static one, with the class path in front.
        for (std::size_t i = 0; i < overloads.size(); ++i) {
            const Overload& o = overloads[i];
            const std::string call =
                (o.instance ? std::string("self:") : path + ".") + e->name + "(" + Joined(o.params, ", ") + ")";
            out += "| " + (i == 0 ? Code(e->name) : std::string()) + " | " + std::to_string(i + 1) + " | " +
                   Code(call) + " | " + ResultsText(o) + " |\n";
        }
    }
    out += "\n";
}

void RenderVariables(std::string& out, const bind::ClassReg& cls) {
    const std::vector<const Entry*> vars = SortedEntries(cls, true);
    if (vars.empty()) return;
    out += "| variable | type | access |\n|---|---|---|\n";
    for (const Entry* e : vars) {
        const std::vector<Overload> described = e->describe ? e->describe() : std::vector<Overload>{};
        if (described.empty()) {
            out += "| " + Code(e->name) + " | (type not declared) | " + Access(*e, nullptr) + " |\n";
            continue;
        }
        // A variable has one row, taken from the first description alone.
        const Overload& o = described.front();
        // An indexer names its keys, `this[int]`; its accessor reads and
        // assigns through the key getter and setter.
        if (!o.params.empty()) {
            out += "| " + Code(std::string(e->name) + "[" + Joined(o.params, ", ") + "]") + " | " + ResultsText(o) +
                   " | read-write |\n";
            continue;
        }
        out += "| " + Code(e->name) + " | " + ResultsText(o) + " | " + Access(*e, &o) + " |\n";
    }
    out += "\n";
}

// Every enumeration a signature names, with its declared values.
void RenderEnumerations(std::string& out, const std::vector<LuaBinder::Table>& tables) {
    // Keyed by full name, so an enumeration used in many signatures is listed once and the
    // sections come out in name order.
    std::map<std::string, const LuaType*> enums;
    for (const LuaBinder::Table& t : tables)
        for (const Entry& e : t.cls.entries)
            if (e.describe)
                for (const Overload& o : e.describe())
                    for (const LuaType* type : o.enums) enums.emplace(type->fullName, type);
    if (enums.empty()) return;
    out += "## Enumerations\n\nPassed and returned as numbers.\n\n";
    for (const auto& [name, type] : enums) {
        out += "### " + name + "\n\n";
        // A null result means that no values were declared. The heading is kept all the same, so a
        // type named in a signature can be found here.
        const std::vector<bind::EnumValue>* values = bind::EnumValuesOf(type);
        if (!values) {
            out += "(values not declared)\n\n";
            continue;
        }
        out += "| name | value |\n|---|---|\n";
        for (const bind::EnumValue& v : *values) out += "| " + Code(v.name) + " | " + std::to_string(v.value) + " |\n";
        out += "\n";
    }
}

// A class `C` of module `M` gives `M.C`; in the global table it is plain `C`.
std::string PathOf(const LuaBinder::Table& t) {
    return t.module.empty() ? std::string(t.cls.name) : t.module + "." + t.cls.name;
}

}  // namespace

std::string RenderApiReference(const std::vector<LuaBinder::Table>& tables) {
    // The global table ("") sorts first.
    std::map<std::string, std::vector<const LuaBinder::Table*>> modules;
    // The groups hold pointers into `tables`, which stays unchanged for the whole call.
    for (const LuaBinder::Table& t : tables) modules[t.module].push_back(&t);
    // The classes are sorted once here, and both the contents list and the sections below use that
    // order.
    for (auto& [name, classes] : modules)
        std::stable_sort(classes.begin(), classes.end(), [](const LuaBinder::Table* a, const LuaBinder::Table* b) {
            return std::strcmp(a->cls.name, b->cls.name) < 0;
        });

    std::string out =
        "# Script API reference\n\n"
        "Written from the binding tables by `wclient --api docs/scripting/api.md`; regenerate it rather than "
        "edit it.\n\n"
        "One section per module (the global table first) and per class, members by name. A function's "
        "overloads are numbered in the order a call tries those that take the same number of arguments. "
        "`self:` marks an instance method (the instance is argument 1 and is not listed); `...` as an "
        "argument is a trailing list of any values, as a result as many values as the arguments ask for. "
        "`any` is any value, `object` any host object.\n\n";
    out += "## Contents\n\n";
    for (const auto& [name, classes] : modules) {
        std::vector<std::string> names;
        for (const LuaBinder::Table* t : classes) names.push_back(Code(t->cls.name));
        out += "- " + (name.empty() ? std::string("global table") : Code(name)) + ": " + Joined(names, ", ") + "\n";
    }
    out += "\n";
    for (const auto& [name, classes] : modules) {
        out += name.empty() ? std::string("## Global table\n\n") : "## Module " + Code(name) + "\n\n";
        for (const LuaBinder::Table* t : classes) {
            const std::string path = PathOf(*t);
            out += "### " + path + "\n\n";
            out += Kind(t->cls) + ", base " + (t->cls.base ? Code(t->cls.base->fullName) : std::string("none")) +
                   "\n\n";
            RenderFunctions(out, path, t->cls);
            RenderVariables(out, t->cls);
        }
    }
    // Enumerations are gathered over all tables, so their section comes once, after the last
    // class.
    RenderEnumerations(out, tables);
    while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
    // Each block ended in a blank line, so the text had extra newlines at its end; trimming leaves
    // exactly one.
    return out;
}

std::string ApiReference() {
    // A state declares the script names of the value types and of "Type";
    // binding it runs every builder, which declares the classes'.
    LuaState state;
    LuaBinder::Bind(state);
    return RenderApiReference(LuaBinder::Tables());
}

bool WriteApiReference(const std::string& path, std::string& error) {
    // The text is made before the file is opened. Opening truncates, so an exception while
    // rendering leaves an existing file as it was.
    const std::string text = ApiReference();
    // Binary mode keeps the newlines as they are on every platform, so the same tables give the
    // same bytes.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, and a failure there sets the stream's fail state. The test
    // therefore comes after it and covers opening, writing and flushing at once.
    file.close();
    if (!file) {
        error = "cannot write " + path + ": " + std::error_code(errno, std::generic_category()).message();
        return false;
    }
    return true;
}

}  // namespace wc
