#pragma once
// The rich-text markup parser: turns markup into a flat list of text
// segments, each with a copy of the tags open around it (outermost first).
// It gives tags no meaning and never reports an error: a tag that cannot be
// read is ordinary text, and everything it spanned is read again as text.
//
// Markup comes from scripts and from other players' chat, so two limits
// keep any input cheap: tags nest at most kMaxDepth deep (a deeper tag is
// text), and a tag that failed at a position is never tried there again (a
// failure depends only on the text from that position on), which keeps the
// work linear in length times depth where the plain rule is exponential.
//
// Positions and lengths count UTF-16 code units. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wc {

class MiniHtmlParser {
public:
    static constexpr int kMaxDepth = 64;

    struct Attr {
        std::u16string key;
        // As written between the quotes, escaping backslashes kept.
        std::u16string value;
    };
    struct Atom {
        std::u16string atom_name;
        std::vector<Attr> attr_list;
    };
    // Atoms are shared between the open-tag stack and every segment copy of
    // it: a copy is a new list of the same atoms.
    using AtomPtr = std::shared_ptr<const Atom>;
    struct Data {
        std::u16string data;  // empty for a self-closed tag
        std::vector<AtomPtr> atom_list;
    };

    // Parses txt; the result is this parser's own list, cleared by the next
    // Parse.
    const std::vector<Data>& Parse(const std::u16string& txt);
    // Drops the references to the last text.
    void Clear();

    const std::vector<Data>& result() const { return m_data_list; }
    // Tags tried by the last Parse (the cost the limits above bound).
    long long tagAttempts() const { return attempts_; }

private:
    // Scans text and tags from pos, up to the end marker "</" of the
    // enclosing body (inBody) or the end of the text. Returns where it
    // stopped; atEnd says whether that is an end marker.
    int DataParse(int pos, bool inBody, bool& atEnd);
    // Reads one tag at the "<" at pos; on success `after` is the position
    // past it.
    bool AtomParse(int pos, int& after);
    void AddRun(int start, int end, std::size_t insertAt);
    bool IsEndMarker(int pos) const;

    std::vector<std::shared_ptr<Atom>> m_atom_stack;
    std::vector<Data> m_data_list;
    std::u16string mTxt;
    int mTxtLen = 0;
    // Positions where a tag failed in this parse.
    std::vector<std::uint8_t> failed_;
    // The last unescaped "</" (-1 when none): a body starting after it
    // cannot end.
    int lastEndMarker_ = -1;
    long long attempts_ = 0;
};

}  // namespace wc
