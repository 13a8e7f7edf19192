/*
 * Parses by mutual recursion: DataParse scans a stretch of text and hands each possible tag to
 * AtomParse, which calls DataParse again for the tag's body. Both work on the same open-tag stack
 * and segment list, and a tag that fails restores both to their state before it, so the caller can
 * go on as if the tag were plain characters. Parse must reset all of this state before the first
 * scan.
 */
#include "ui/ext/MiniHtmlParser.h"

namespace wc {

namespace {

// Digits are not name characters, so "<h1>" fails after "h" and stays text.
bool IsNameChar(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
// Line breaks do not count, so a tag split between attributes by a newline is text.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

const std::vector<MiniHtmlParser::Data>& MiniHtmlParser::Parse(const std::u16string& txt) {
    m_atom_stack.clear();
    m_data_list.clear();
    mTxt = txt;
    mTxtLen = static_cast<int>(mTxt.size());
    failed_.assign(mTxt.size(), 0);
    attempts_ = 0;
    lastEndMarker_ = -1;
    // Starts two units from the end because a marker is two units long; for empty text the loop
    // does not run.
    for (int i = mTxtLen - 2; i >= 0; --i)
        if (IsEndMarker(i)) {
            lastEndMarker_ = i;
            break;
        }
    bool atEnd = false;
    // Outside a body a stray "</" has nothing to close and is kept as text.
    DataParse(0, false, atEnd);
    return m_data_list;
}

// The segments own their strings, so result() stays readable after this.
void MiniHtmlParser::Clear() {
    mTxt.clear();
    mTxtLen = 0;
    failed_.clear();
}

bool MiniHtmlParser::IsEndMarker(int pos) const {
    return pos + 1 < mTxtLen && mTxt[pos] == u'<' && mTxt[pos + 1] == u'/' && !(pos > 0 && mTxt[pos - 1] == u'\\');
}

// A run is known to end only once the tag after it has parsed and added its segments, so it is
// inserted before them. In "ab<b>c</b>d", "c" is stored first, then "ab" goes in at index 0 and
// "d" at index 2.
void MiniHtmlParser::AddRun(int start, int end, std::size_t insertAt) {
    if (end <= start) return;
    Data d;
    d.data = mTxt.substr(start, end - start);
    d.atom_list.assign(m_atom_stack.begin(), m_atom_stack.end());
    m_data_list.insert(m_data_list.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(d));
}

int MiniHtmlParser::DataParse(int pos, bool inBody, bool& atEnd) {
    int runStart = pos;
    std::size_t insertAt = m_data_list.size();
    while (true) {
        if (pos >= mTxtLen || (inBody && IsEndMarker(pos))) {
            atEnd = pos < mTxtLen;
            AddRun(runStart, pos, insertAt);
            return pos;
        }
        int after = 0;
        if (mTxt[pos] == u'<' && AtomParse(pos, after)) {
            AddRun(runStart, pos, insertAt);
            pos = after;
            runStart = pos;
            insertAt = m_data_list.size();
            continue;
        }
        // A "<" that opened no tag is passed here like any character and joins the current run.
        ++pos;
    }
}

bool MiniHtmlParser::AtomParse(int pos, int& after) {
    if (pos + 1 >= mTxtLen || !IsNameChar(mTxt[pos + 1]) || failed_[pos]) return false;
    if (static_cast<int>(m_atom_stack.size()) >= kMaxDepth) {
        failed_[pos] = 1;
        return false;
    }
    ++attempts_;
    const std::size_t mark = m_data_list.size();
    const std::size_t stackMark = m_atom_stack.size();
    // Undoes everything the tag added, nested segments included. In "<b>x<i>y</i>" the outer tag
    // never closes, so "x" and "y" are removed and rescanned: "<b>x" becomes text and "y" keeps
    // only its inner tag.
    auto fail = [&] {
        m_atom_stack.resize(stackMark);
        m_data_list.resize(mark);
        failed_[pos] = 1;
        return false;
    };
    auto readName = [&](int& p) {
        const int s = p;
        while (p < mTxtLen && IsNameChar(mTxt[p])) ++p;
        return mTxt.substr(s, p - s);
    };
    auto skipSpace = [&](int& p) {
        while (p < mTxtLen && IsSpace(mTxt[p])) ++p;
    };

    int p = pos + 1;
    auto atom = std::make_shared<Atom>();
    atom->atom_name = readName(p);
    m_atom_stack.push_back(atom);
    while (true) {
        skipSpace(p);
        if (p >= mTxtLen) return fail();
        if (mTxt[p] == u'>') break;
        if (mTxt[p] == u'/') {
            if (p + 1 >= mTxtLen || mTxt[p + 1] != u'>') return fail();
            // The tag is still on the stack here, so the empty segment lists it last.
            Data d;
            d.atom_list.assign(m_atom_stack.begin(), m_atom_stack.end());
            m_data_list.push_back(std::move(d));
            m_atom_stack.pop_back();
            after = p + 2;
            return true;
        }
        Attr attr;
        // No space is required between attributes: a="1"b="2" gives two.
        attr.key = readName(p);
        if (attr.key.empty()) return fail();
        skipSpace(p);
        if (p >= mTxtLen || mTxt[p] != u'=') return fail();
        ++p;
        skipSpace(p);
        if (p >= mTxtLen || (mTxt[p] != u'"' && mTxt[p] != u'\'')) return fail();
        const char16_t quote = mTxt[p++];
        const int start = p;
        while (p < mTxtLen && !(mTxt[p] == quote && (p == start || mTxt[p - 1] != u'\\'))) ++p;
        if (p >= mTxtLen) return fail();
        attr.value = mTxt.substr(start, p - start);
        atom->attr_list.push_back(std::move(attr));
        ++p;
    }
    ++p;  // past '>'
    // The body needs an end marker; none left means it runs to the end.
    if (p > lastEndMarker_) return fail();
    bool atEnd = false;
    p = DataParse(p, true, atEnd);
    if (!atEnd) return fail();
    p += 2;
    // The closing name is read and discarded: "</i>" or "</>" closes whichever tag is innermost.
    readName(p);
    skipSpace(p);
    if (p >= mTxtLen || mTxt[p] != u'>') return fail();
    m_atom_stack.pop_back();
    after = p + 1;
    return true;
}

}  // namespace wc
