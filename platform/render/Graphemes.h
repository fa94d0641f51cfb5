// Grapheme clusters, the characters a reader takes as one (a letter and its marks, an emoji
// sequence joined by ZWJ, a flag's two regional indicators, a keycap), by the Unicode rules for
// extended grapheme clusters (ICU's character break iterator); and whether a cluster shows as
// an emoji.
//
// Any thread may call these.
#ifndef VORN_RENDER_GRAPHEMES_H
#define VORN_RENDER_GRAPHEMES_H

#include <cstddef>
#include <vector>

#include <SupportDefs.h>

namespace BPrivate {

// The index of each cluster's first character in characters, in order, followed by
// characters.size(); just that for no characters. Throws std::bad_alloc.
std::vector<size_t> grapheme_clusters(const std::vector<uint32>& characters);

// Whether the cluster of count characters shows as an emoji (emoji presentation): a character
// whose default presentation is emoji, or one made emoji by U+FE0F, a keycap, a flag, a skin
// tone modifier, a tag sequence or a ZWJ sequence of pictographs; not one that U+FE0E turns to
// text.
bool is_emoji_cluster(const uint32* characters, size_t count);

// Whether the character changes how its neighbours show without a glyph of its own: joiners,
// variation selectors and tags, which a font need not have.
bool is_default_ignorable(uint32 codePoint);

} // namespace BPrivate

#endif
