// Text of unknown bytes made safe to print to a terminal.
//
// A pure function: any thread may call it.
#ifndef VORN_SUPPORT_QUOTED_TEXT_H
#define VORN_SUPPORT_QUOTED_TEXT_H

#include <string>
#include <string_view>

namespace BPrivate {

// The bytes in double quotes, with backslash escapes for quotes, backslashes, "\n", "\t", "\r",
// the other control characters (C1 too: some terminals act on them) and every byte that is not
// part of well-formed UTF-8 ("\x9f"), so that nothing printed can act on the terminal. Other
// text, non-ASCII included, stands as it is. May throw std::bad_alloc.
std::string quoted_text(std::string_view bytes);

} // namespace BPrivate

#endif
