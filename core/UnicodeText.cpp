/*
 * Reads and writes UTF-8 and answers questions about characters, taking the character data from
 * utf8proc. DecodeAt is the base: Decode and DecodeReplacing step through a text by the lengths it
 * reports, one giving up on broken input and the other substituting for it. The text-wide
 * conversions decode with replacement, work on code points and encode again through AppendUtf8, so
 * their output is UTF-8 even for broken input.
 */
#include "core/UnicodeText.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <vector>

namespace core::unicode {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The default range takes any continuation byte; DecodeAt narrows it for the first one after
// certain leads.
bool Trail(unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF) { return b >= low && b <= high; }

utf8proc_category_t Category(char32_t code) { return utf8proc_category(static_cast<utf8proc_int32_t>(code)); }

// Case-ignorable (as Unicode defines it for the final sigma): marks, format
// characters, modifier letters and symbols, and the apostrophes, full stops
// and colons that may stand inside a word.
bool CaseIgnorable(char32_t code) {
    switch (Category(code)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK: return true;
    default: break;
    }
    static constexpr std::array<char32_t, 16> kInWord = {0x0027, 0x002E, 0x003A, 0x00B7, 0x0387, 0x055F,
                                                         0x05F4, 0x2018, 0x2019, 0x2024, 0x2027, 0xFE13,
                                                         0xFE52, 0xFE55, 0xFF07, 0xFF0E};
    return std::find(kInWord.begin(), kInWord.end(), code) != kInWord.end() || code == 0xFF1A;
}

// A letter with case: an upper, lower or title case letter, or anything with
// a case mapping (circled letters, Roman numerals).
bool Cased(char32_t code) {
    switch (Category(code)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT: return true;
    default: break;
    }
    // Reached by characters outside the three letter categories, such as Ⓐ, which is a symbol yet
    // has a small form.
    const auto c = static_cast<utf8proc_int32_t>(code);
    return utf8proc_tolower(c) != c || utf8proc_toupper(c) != c;
}

// Whether the capital sigma at `at` ends a word: a cased letter before it and
// none after it, case-ignorable characters skipped on both sides.
bool FinalSigma(const std::u32string& codes, size_t at) {
    bool before = false;
    // The decrement inside the condition visits at - 1 down to 0 without wrapping the unsigned
    // index, and runs no pass when the sigma comes first. The nearest character that is not
    // ignorable decides alone.
    for (size_t i = at; i-- > 0;) {
        if (CaseIgnorable(codes[i])) continue;
        before = Cased(codes[i]);
        break;
    }
    // A sigma standing alone or after a space is not final. In "ΟΔΟΣ" the Ο before it is cased and
    // nothing follows, so that one is.
    if (!before) return false;
    for (size_t i = at + 1; i < codes.size(); ++i) {
        if (CaseIgnorable(codes[i])) continue;
        return !Cased(codes[i]);
    }
    return true;
}

} // namespace

// `at` must lie inside the text, because the lead byte is read without a check; callers loop while
// the index is below the size or test for an empty text first.
Decoded DecodeAt(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};
    // The well-formed sequences (the standard's table 3-7): how many trail
    // bytes follow each lead, and the range the first of them must fall in.
    size_t trails = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t code = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII. For "é", C3
    // A9, the lead leaves 3 and the trail adds 0x29: 3 * 64 + 0x29 = 0xE9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trails = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trails = 2;
        code = lead & 0x0F;
        // A smaller trail byte after E0 would spell a code point that fits in two bytes; the F0
        // limit below likewise keeps out those that fit in three.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trails = 3;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing past U+10FFFF
    } else {
        // A stray trail byte or an impossible lead still has length 1, so loops that advance by
        // the length cannot stall.
        return {kReplacement, 1, false};
    }
    size_t length = 1;
    for (size_t n = 0; n < trails; ++n) {
        // The byte that fails is not counted, so it is read next as a lead of its own. E1 BB 41
        // gives one broken piece of length 2 and then "A". Only the first trail has the narrowed
        // range.
        if (at + length >= text.size() || !Trail(byte(at + length), n == 0 ? low : 0x80, n == 0 ? high : 0xBF))
            return {kReplacement, length, false};
        code = (code << 6) | (byte(at + length) & 0x3F);
        ++length;
    }
    return {code, length, true};
}

std::optional<std::u32string> Decode(std::string_view text) {
    std::u32string out;
    // Each code point takes at least one byte, so the byte count is enough room.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Decoded d = DecodeAt(text, i);
        if (!d.valid) return std::nullopt;
        out.push_back(d.code);
        i += d.length;
    }
    return out;
}

std::u32string DecodeReplacing(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Decoded d = DecodeAt(text, i);
        out.push_back(d.valid ? d.code : kReplacement);
        i += d.length;
    }
    return out;
}

// Four bytes hold the longest UTF-8 form. For a value past U+10FFFF utf8proc reports 0 bytes and
// nothing is appended.
void AppendUtf8(std::string& out, char32_t code) {
    utf8proc_uint8_t buffer[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(code), buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

std::string EncodeUtf8(std::u32string_view codes) {
    std::string out;
    out.reserve(codes.size());
    for (char32_t c : codes) AppendUtf8(out, c);
    return out;
}

bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsLetter(char32_t code) {
    switch (Category(code)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO: return true;
    default: return false;
    }
}

bool IsDecimalDigit(char32_t code) { return Category(code) == UTF8PROC_CATEGORY_ND; }

// Wider than IsDecimalDigit: "²" and "Ⅳ" are numbers here but not decimal digits.
bool IsNumber(char32_t code) {
    const auto category = Category(code);
    return category == UTF8PROC_CATEGORY_ND || category == UTF8PROC_CATEGORY_NL || category == UTF8PROC_CATEGORY_NO;
}

char32_t ToUpper(char32_t code) {
    // ß has no one-letter capital in Unicode's simple mapping; utf8proc gives ẞ.
    if (code == 0xDF) return code;
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(code)));
}

std::string ToLower(std::string_view text) {
    // Decoded as a whole first, since the sigma rule has to look at characters on both sides.
    const std::u32string codes = DecodeReplacing(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        if (c == 0x0130) { // İ: i and the dot above it
            AppendUtf8(out, 'i');
            AppendUtf8(out, 0x0307);
        } else if (c == 0x03A3) {
            AppendUtf8(out, FinalSigma(codes, i) ? 0x03C2 : 0x03C3);
        } else {
            AppendUtf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
        }
    }
    return out;
}

std::string FoldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : DecodeReplacing(text)) {
        // One character can fold to several, as ß does to two, hence a buffer and a count.
        // `boundary` is only there because the call takes it; utf8proc ignores it without its
        // grapheme option.
        utf8proc_int32_t folded[8];
        int boundary = 0;
        const utf8proc_ssize_t n =
            utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), folded, 8, UTF8PROC_CASEFOLD, &boundary);
        // A negative count is an error and one above 8 would mean the buffer was too small; either
        // way the character is kept unfolded.
        if (n < 0 || n > 8) {
            AppendUtf8(out, c);
            continue;
        }
        for (utf8proc_ssize_t i = 0; i < n; ++i) AppendUtf8(out, static_cast<char32_t>(folded[i]));
    }
    return out;
}

std::string StripNonspacingMarks(std::string_view text) {
    // Well-formed UTF-8 first (the broken pieces as U+FFFD), as the
    // decomposition wants.
    const std::string clean = EncodeUtf8(DecodeReplacing(text));
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(clean.data());
    const auto length = static_cast<utf8proc_ssize_t>(clean.size());
    // A first guess at the size. When it is too small, utf8proc returns the count it needs, so the
    // loop enlarges the buffer and decomposes again.
    std::vector<utf8proc_int32_t> codes(clean.size() + 4);
    utf8proc_ssize_t n = 0;
    for (;;) {
        n = utf8proc_decompose(bytes, length, codes.data(), static_cast<utf8proc_ssize_t>(codes.size()),
                               UTF8PROC_DECOMPOSE);
        // On failure the caller gets the repaired text with its marks still on.
        if (n < 0) return clean;
        if (static_cast<size_t>(n) <= codes.size()) break;
        codes.resize(static_cast<size_t>(n));
    }
    // Cuts off the unused tail, which would otherwise be composed and written out as zero code
    // points.
    codes.resize(static_cast<size_t>(n));
    // "ặ" has become a, dot below and breve; both marks are nonspacing and go, leaving "a".
    // Spacing and enclosing marks stay.
    std::erase_if(codes, [](utf8proc_int32_t c) { return utf8proc_category(c) == UTF8PROC_CATEGORY_MN; });
    // Composes in place and returns the new length, which may be shorter, so the loop below must
    // stop at n and not at the vector's size. This step puts back together what was split but not
    // stripped, such as Hangul syllables.
    n = utf8proc_normalize_utf32(codes.data(), static_cast<utf8proc_ssize_t>(codes.size()), UTF8PROC_COMPOSE);
    if (n < 0) return clean;
    std::string out;
    out.reserve(clean.size());
    for (utf8proc_ssize_t i = 0; i < n; ++i) {
        const auto c = codes[static_cast<size_t>(i)];
        // utf8proc composes the musical symbols that Unicode excludes from
        // composition: they stay decomposed, as in NFC.
        if ((c >= 0x1D15E && c <= 0x1D164) || (c >= 0x1D1BB && c <= 0x1D1C0)) {
            utf8proc_int32_t parts[4];
            int boundary = 0;
            const utf8proc_ssize_t k = utf8proc_decompose_char(c, parts, 4, UTF8PROC_DECOMPOSE, &boundary);
            // A negative k, utf8proc's error result, makes the loop append nothing.
            for (utf8proc_ssize_t j = 0; j < k && j < 4; ++j) AppendUtf8(out, static_cast<char32_t>(parts[j]));
            continue;
        }
        AppendUtf8(out, static_cast<char32_t>(c));
    }
    return out;
}

} // namespace core::unicode
