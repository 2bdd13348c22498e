#pragma once
// The Unicode the game's texts need: UTF-8 read one code point at a time,
// white space, letters and numbers, upper and lower case, case folding and
// accents taken off for search (Vietnamese names found without their marks).
// The character data is utf8proc's, so every build (the desktop's and the
// browser's) answers alike.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core::unicode {

// One code point read from UTF-8 text. An ill-formed sequence is not valid
// and its length is that of its maximal subpart, as the Unicode standard
// recommends, so each broken piece counts once.
struct Decoded {
    char32_t code = 0;
    size_t length = 0;
    bool valid = false;
};
Decoded DecodeAt(std::string_view text, size_t at);
// Every code point of the text; none when any sequence is ill-formed.
std::optional<std::u32string> Decode(std::string_view text);
// The text with each ill-formed piece as U+FFFD.
std::u32string DecodeReplacing(std::string_view text);
void AppendUtf8(std::string& out, char32_t code);
std::string EncodeUtf8(std::u32string_view codes);

// The White_Space property.
bool IsWhiteSpace(char32_t code);
// General categories: any letter (L*); a decimal digit (Nd); any number
// (Nd, Nl, No).
bool IsLetter(char32_t code);
bool IsDecimalDigit(char32_t code);
bool IsNumber(char32_t code);

// The simple upper-case mapping of one code point.
char32_t ToUpper(char32_t code);
// Full lower case in the root locale: İ keeps its dot above, and a capital
// sigma that ends a word becomes the final sigma.
std::string ToLower(std::string_view text);
// Full default case folding (ß folds to ss).
std::string FoldCase(std::string_view text);
// Decomposed, without its nonspacing marks, composed again: "đặc" → "đac".
std::string StripNonspacingMarks(std::string_view text);

} // namespace core::unicode
