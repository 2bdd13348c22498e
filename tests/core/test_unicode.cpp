// The game's own Unicode answers as ICU does (the library the desktop used
// before): every code point's class and case, the folding a search uses, and
// UTF-8 read the same way, well-formed or not.
#include "core/SubstanceNames.h"
#include "core/UnicodeText.h"
#include "core/Utils.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

namespace unicode = core::unicode;

// The length is passed explicitly, so a NUL inside the text does not end it, and ICU turns
// ill-formed bytes into U+FFFD instead of failing. That makes broken input comparable as well.
icu::UnicodeString FromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// toUTF8String appends to its target, so the string has to start empty.
std::string ToUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string IcuLower(std::string_view s) { return ToUtf8(FromUtf8(s).toLower(icu::Locale::getRoot())); }
// This is the full default folding, which may lengthen the text: ß becomes ss.
std::string IcuFold(std::string_view s) { return ToUtf8(FromUtf8(s).foldCase()); }

// The search folding as ICU does it: NFD, nonspacing marks removed, NFC, case
// folded, đ read as d.
std::string IcuSearchFold(std::string_view text) {
    // Built once and kept, because parsing the rules is slow and the code point test folds more
    // than a million strings.
    static std::unique_ptr<icu::Transliterator> strip = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(t) : nullptr;
    }();
    icu::UnicodeString s = FromUtf8(text);
    // The order matters. Đồng decomposes, loses its circumflex and grave and becomes Đong; folding
    // makes that đong, and the replacement dong. Đ has no decomposition, so removing marks leaves
    // it alone, and folding first means one replacement covers both cases.
    strip->transliterate(s);
    s.foldCase();
    s.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x0111)), icu::UnicodeString(static_cast<UChar32>('d')));
    return ToUtf8(s);
}

std::string Hex(char32_t c) {
    std::ostringstream out;
    out << "U+" << std::hex << std::uppercase << static_cast<uint32_t>(c);
    return out.str();
}

// Bytes are read as unsigned char so that 0xE1 doesn't turn negative, and go through int so that
// the stream prints a number instead of a character. Values under 16 get a leading zero.
std::string HexBytes(std::string_view s) {
    std::ostringstream out;
    for (unsigned char b : s) out << std::hex << std::uppercase << (b < 16 ? "0" : "") << int(b) << ' ';
    return out.str();
}

// Every code point's answers; the first few that differ are named.
struct Differences {
    // Holds at most twelve texts, while count goes on rising, so a table that is wrong throughout
    // still gives a readable failure with the true total.
    std::vector<std::string> seen;
    size_t count = 0;
    void Add(std::string what) {
        if (seen.size() < 12) seen.push_back(std::move(what));
        ++count;
    }
    std::string Text() const {
        std::string out = std::to_string(count) + " differ:";
        for (auto& s : seen) out += "\n  " + s;
        return out;
    }
};

} // namespace

// Differences are gathered and checked once at the end; an expectation per code point would flood
// the output.
TEST(Unicode, EveryCodePointHasICUsClassAndCase) {
    Differences d;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are not characters by themselves and have no well-formed UTF-8, so the string
        // checks below could not be put to them.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const auto u = static_cast<UChar32>(c);
        // The mask has one bit set, that of the general category. N covers Nd, Nl and No, so Ⅻ
        // (Nl) is a number but no decimal digit.
        const uint32_t mask = U_GET_GC_MASK(u);
        if (unicode::IsWhiteSpace(c) != static_cast<bool>(u_isUWhiteSpace(u))) d.Add(Hex(c) + " white space");
        if (unicode::IsLetter(c) != ((mask & U_GC_L_MASK) != 0)) d.Add(Hex(c) + " letter");
        if (unicode::IsDecimalDigit(c) != ((mask & U_GC_ND_MASK) != 0)) d.Add(Hex(c) + " decimal digit");
        if (unicode::IsNumber(c) != ((mask & U_GC_N_MASK) != 0)) d.Add(Hex(c) + " number");
        // Upper case is compared one code point to one, so ß stays ß here. The lower case and
        // folding below work on strings and may grow: İ lowers to i and U+0307.
        if (unicode::ToUpper(c) != static_cast<char32_t>(u_toupper(u))) d.Add(Hex(c) + " upper case");
        std::string one;
        unicode::AppendUtf8(one, c);
        if (unicode::ToLower(one) != IcuLower(one)) d.Add(Hex(c) + " lower case");
        if (unicode::FoldCase(one) != IcuFold(one)) d.Add(Hex(c) + " case folding");
        if (core::FoldForSearch(one) != IcuSearchFold(one)) d.Add(Hex(c) + " search folding");
    }
    EXPECT_EQ(d.count, 0u) << d.Text();
}

TEST(Unicode, WordsFoldAndLowerAsICUDoes) {
    // These hold what single code points can't show, above all the final sigma. ΟΔΟΣ ends in ς,
    // but in ΟΔΟΣ'Α the apostrophe is skipped, a letter follows and σ is used; a lone Σ has no
    // letter before it and gives σ as well. Other words vary the order of marks, or grow when
    // folded.
    const char* words[] = {
        "Đồng(II) sunfat",
        "Nước",
        "H2SO4 đặc",
        "ĐẶC",
        "Hiđro clorua",
        "Straße",
        "ẞ",
        "İstanbul",
        "ΟΔΟΣ",
        "ΟΔΟΣ.",
        "ΟΔΟΣ'Α",
        "Σ",
        "ΑΣ Β",
        "ΑΣ\u0301",
        "Α\u00ADΣ",
        "a\u0323\u0302",
        "a\u0302\u0323",
        "ǅungla",
        "ﬁne",
        "ᾼ",
        "Ǆ",
        "\u1E9B\u0323",
        "한국어",
        "e\u0301\u0301",
        "Ω\u0345",
        "ΣΑ",
        "x\u0308Σ",
    };
    for (const char* w : words) {
        EXPECT_EQ(unicode::ToLower(w), IcuLower(w)) << w;
        EXPECT_EQ(unicode::FoldCase(w), IcuFold(w)) << w;
        EXPECT_EQ(core::FoldForSearch(w), IcuSearchFold(w)) << w;
    }
}

// Every line of the shipped tables (the names, the language texts) folds
// for search as it did.
TEST(Unicode, TheShippedTextsFoldAsBefore) {
    // The path starts from the source directory, so the test does not depend on where it is run.
    // Subdirectories are not entered.
    const std::filesystem::path tables = std::filesystem::path(MOLARION_SOURCE_DIR) / "data" / "Data";
    size_t lines = 0;
    Differences d;
    for (const auto& entry : std::filesystem::directory_iterator(tables)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            ++lines;
            if (core::FoldForSearch(line) != IcuSearchFold(line)) d.Add(entry.path().filename().string() + ": " + line);
            if (unicode::ToLower(line) != IcuLower(line))
                d.Add("lower " + entry.path().filename().string() + ": " + line);
        }
    }
    // Without this, an empty folder or unreadable files would pass with nothing compared.
    EXPECT_GT(lines, 1000u);
    EXPECT_EQ(d.count, 0u) << d.Text();
}

// UTF-8 read a code point at a time: the same value, or the same broken
// piece (its maximal subpart), as ICU's U8_NEXT, over every sequence of up
// to four bytes drawn from the bytes where the rules change.
TEST(Unicode, Utf8IsReadAsICUReadsIt) {
    // The second byte's range depends on the first: E0 needs A0 to BF, ED 80 to 9F, F0 90 to BF,
    // F4 80 to 8F. C0, C1, F5 and FF never occur in UTF-8. The 25 values give 25 + 625 + 15,625 +
    // 390,625 sequences.
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                   0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    Differences d;
    std::string s;
    auto check = [&] {
        const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
        const auto length = static_cast<int32_t>(s.size());
        int32_t at = 0;
        UChar32 c = 0;
        // U8_NEXT moves the index past what it read and makes c negative for a broken piece. For
        // E1 80 41 the index stops at 2, which is the length DecodeAt must report.
        U8_NEXT(bytes, at, length, c);
        const unicode::Decoded mine = unicode::DecodeAt(s, 0);
        if (mine.valid != (c >= 0) || mine.length != static_cast<size_t>(at) ||
            (mine.valid && mine.code != static_cast<char32_t>(c)))
            d.Add(HexBytes(s));
        const bool whole = unicode::Decode(s).has_value();
        bool icuWhole = true;
        // The macro itself advances i, so the loop has no step of its own. One broken piece
        // anywhere makes the whole text ill-formed, and Decode must then return nothing.
        for (int32_t i = 0; i < length;) {
            U8_NEXT(bytes, i, length, c);
            if (c < 0) icuWhole = false;
        }
        if (whole != icuWhole) d.Add("whole " + HexBytes(s));
    };
    for (unsigned char a : edges) {
        s.assign(1, static_cast<char>(a));
        check();
        for (unsigned char b : edges) {
            // Cuts off the third and fourth bytes left by the inner loops of the previous round;
            // otherwise check would see a longer sequence.
            s.resize(2);
            s[1] = static_cast<char>(b);
            check();
            for (unsigned char c : edges) {
                s.resize(3);
                s[2] = static_cast<char>(c);
                check();
                for (unsigned char e : edges) {
                    s.resize(4);
                    s[3] = static_cast<char>(e);
                    check();
                }
            }
        }
    }
    EXPECT_EQ(d.count, 0u) << d.Text();
    // A broken piece folds to one U+FFFD, as ICU replaces it.
    const std::string broken = "a\xE1\x80z\xFF";
    // E1 80 begins a three-byte character that z interrupts, so both bytes become one U+FFFD; FF
    // becomes another.
    EXPECT_EQ(core::FoldForSearch(broken), IcuSearchFold(broken));
    EXPECT_EQ(unicode::ToLower(broken), IcuLower(broken));
}

TEST(Unicode, LettersAndNumbersOfTheFormulaHelpers) {
    EXPECT_TRUE(core::Utils::IsLetter("đ"));
    // White space at the ends is trimmed before the check, the ideographic space U+3000 included.
    EXPECT_TRUE(core::Utils::IsLetter(" Ặ\u3000"));
    EXPECT_FALSE(core::Utils::IsLetter("2"));
    EXPECT_TRUE(core::Utils::IsLetterOrNumber("2"));
    EXPECT_FALSE(core::Utils::IsLetterOrNumber("Ⅻ")) << "a letter number is no decimal digit";
    EXPECT_FALSE(core::Utils::IsLetter("\xC3")) << "ill-formed";
    EXPECT_FALSE(core::Utils::IsLetter("  "));
    // Digits after a letter become subscripts. The 5 after the dot is a multiplier and stays at
    // full size, and the dot itself turns into a middle dot.
    EXPECT_EQ(core::Utils::GetElementSymbol("CuSO4.5H2O"), "CuSO<sub>4</sub>·5H<sub>2</sub>O");
    // A digit that is already a subscript character is wrapped too, and a broken byte is copied
    // through unchanged.
    EXPECT_EQ(core::Utils::GetElementSymbol("H₂\xFFO2"), "H<sub>₂</sub>\xFFO<sub>2</sub>");
}
