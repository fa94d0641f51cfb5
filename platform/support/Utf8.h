// Decoding UTF-8 text into code points, damaged bytes included.
//
// Pure functions: any thread may call them.
#ifndef VORN_SUPPORT_UTF8_H
#define VORN_SUPPORT_UTF8_H

#include <cstddef>
#include <string_view>

#include <SupportDefs.h>

namespace BPrivate {

inline constexpr uint32 kReplacementCharacter = 0xFFFD;

// Decodes the code point at text[*offset], of length bytes in all, and moves *offset past it;
// *offset must be below length. Anything that is not well-formed UTF-8 (a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate, a value above U+10FFFF) gives
// U+FFFD and moves past the longest start of a valid sequence, at least one byte, so that the
// bytes after the damage decode as they should. *wellFormed, when given, tells the two kinds
// of U+FFFD apart: false for damage, true for the character itself.
uint32 decode_utf8(const char* text, size_t length, size_t* offset, bool* wellFormed = nullptr);

// Whether all of text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

} // namespace BPrivate

#endif
