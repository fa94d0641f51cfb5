#include "Shaping.h"

#include <algorithm>
#include <memory>
#include <new>

#include <fribidi.h>
#include <hb.h>

#include "FontFallback.h"
#include "Graphemes.h"
#include "support/Utf8.h"

namespace BPrivate {

namespace {

// Characters of one face, script and embedding level, in logical order.
struct Run {
	size_t start;
	size_t length;
	const FontFace* face;
	hb_script_t script;
	FriBidiLevel level;
};

struct BufferDeleter {
	void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

bool
IsSpace(hb_unicode_funcs_t* unicode, uint32 codePoint)
{
	return hb_unicode_general_category(unicode, codePoint)
		== HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR;
}

// Each grapheme cluster is drawn in one face (cluster_face), so that a letter keeps its marks
// and an emoji sequence can become the font's one glyph. A space takes the face of the text
// before it, or at the line's start of the text after it, when that face has it and is not an
// emoji font, so that the spaces between words of another script are that script's font's.
void
ChooseFaces(const FontFace& primary, const std::vector<uint32>& text,
	const std::vector<size_t>& clusters, std::vector<const FontFace*>* faces)
{
	hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
	size_t count = clusters.size() - 1;
	std::vector<const FontFace*> chosen(count);
	for (size_t c = 0; c < count; c++) {
		size_t start = clusters[c];
		chosen[c] = &cluster_face(primary, text.data() + start, clusters[c + 1] - start);
	}
	for (size_t c = 0; c < count; c++) {
		uint32 base = text[clusters[c]];
		if (!IsSpace(unicode, base))
			continue;
		const FontFace* around = nullptr;
		if (c > 0) {
			around = chosen[c - 1];
		} else {
			for (size_t next = c + 1; next < count && around == nullptr; next++) {
				if (!IsSpace(unicode, text[clusters[next]]))
					around = chosen[next];
			}
		}
		if (around != nullptr && around != chosen[c] && !around->HasColor()
			&& around->HasCharacter(base) && clusters[c + 1] - clusters[c] == 1) {
			chosen[c] = around;
		}
	}
	for (size_t c = 0; c < count; c++) {
		for (size_t i = clusters[c]; i < clusters[c + 1]; i++)
			(*faces)[i] = chosen[c];
	}
}

// A cluster is one run: its characters take its first character's script and level.
template<typename Value>
void
SameInClusters(const std::vector<size_t>& clusters, std::vector<Value>* values)
{
	for (size_t c = 0; c + 1 < clusters.size(); c++) {
		for (size_t i = clusters[c] + 1; i < clusters[c + 1]; i++)
			(*values)[i] = (*values)[clusters[c]];
	}
}

// Spaces, digits, punctuation and marks belong to no script of their own: they take the script
// before them, or at the start of the line the first one after them.
void
ResolveScripts(const std::vector<uint32>& text, std::vector<hb_script_t>* scripts)
{
	hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
	hb_script_t last = HB_SCRIPT_INVALID;
	for (size_t i = 0; i < text.size(); i++) {
		hb_script_t script = hb_unicode_script(unicode, text[i]);
		if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED
			|| script == HB_SCRIPT_UNKNOWN) {
			script = last;
		} else if (last == HB_SCRIPT_INVALID) {
			std::fill(scripts->begin(), scripts->begin() + ptrdiff_t(i), script);
		}
		(*scripts)[i] = script;
		last = script;
	}
	if (last == HB_SCRIPT_INVALID)
		std::fill(scripts->begin(), scripts->end(), HB_SCRIPT_COMMON);
}

// Embedding levels by the bidirectional algorithm, the paragraph's direction taken from its
// first strong character. Returns false when out of memory.
bool
ResolveLevels(const std::vector<uint32>& text, std::vector<FriBidiLevel>* levels)
{
	FriBidiStrIndex count = FriBidiStrIndex(text.size());
	std::vector<FriBidiCharType> types(text.size());
	std::vector<FriBidiBracketType> brackets(text.size());
	fribidi_get_bidi_types(text.data(), count, types.data());
	fribidi_get_bracket_types(text.data(), count, types.data(), brackets.data());
	FriBidiParType direction = FRIBIDI_PAR_ON;
	if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &direction,
			levels->data())
		== 0) {
		return false;
	}
	// Whitespace that ends the line goes back to the paragraph's level, so that it stays at
	// the line's end.
	FriBidiLevel base = FRIBIDI_DIR_TO_LEVEL(direction);
	for (size_t i = text.size(); i > 0 && FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(types[i - 1]); i--)
		(*levels)[i - 1] = base;
	return true;
}

// The runs in the order they show: from the highest level down to the lowest odd one, every
// stretch of runs at that level or above is reversed.
std::vector<size_t>
VisualOrder(const std::vector<Run>& runs)
{
	std::vector<size_t> order(runs.size());
	int32 highest = 0;
	int32 lowestOdd = FRIBIDI_BIDI_MAX_EXPLICIT_LEVEL + 2;
	for (size_t i = 0; i < runs.size(); i++) {
		order[i] = i;
		highest = std::max(highest, int32(runs[i].level));
		if (runs[i].level % 2 == 1)
			lowestOdd = std::min(lowestOdd, int32(runs[i].level));
	}
	for (int32 level = highest; level >= lowestOdd; level--) {
		size_t i = 0;
		while (i < order.size()) {
			if (runs[order[i]].level < level) {
				i++;
				continue;
			}
			size_t end = i;
			while (end < order.size() && runs[order[end]].level >= level)
				end++;
			std::reverse(order.begin() + ptrdiff_t(i), order.begin() + ptrdiff_t(end));
			i = end;
		}
	}
	return order;
}

// Shapes run of text (with the rest of the line as context) and appends its glyphs at pen.
// Returns false when out of memory.
bool
ShapeRun(hb_buffer_t* buffer, const FontFace& primary, const std::vector<uint32>& text,
	const Run& run, float* pen, std::vector<ShapedGlyph>* glyphs)
{
	hb_buffer_clear_contents(buffer);
	hb_buffer_add_utf32(buffer, text.data(), int(text.size()), unsigned(run.start),
		int(run.length));
	hb_buffer_set_direction(buffer, run.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
	hb_buffer_set_script(buffer, run.script);
	hb_buffer_set_language(buffer, hb_language_get_default());
	int flags = HB_BUFFER_FLAG_DEFAULT;
	if (run.start == 0)
		flags |= HB_BUFFER_FLAG_BOT;
	if (run.start + run.length == text.size())
		flags |= HB_BUFFER_FLAG_EOT;
	hb_buffer_set_flags(buffer, hb_buffer_flags_t(flags));
	hb_shape(run.face->ShapingFont(), buffer, nullptr, 0);
	if (!hb_buffer_allocation_successful(buffer))
		return false;

	unsigned count = 0;
	const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
	const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
	// Within a run the pen counts whole font units, so that a run's width is rounded once.
	float perUnit = 1.0f / float(std::max(int32(1), run.face->UnitsPerEm()));
	const FontFace* face = run.face == &primary ? nullptr : run.face;
	int64 units = 0;
	for (unsigned i = 0; i < count; i++) {
		glyphs->push_back(ShapedGlyph{face, infos[i].codepoint,
			*pen + float(units + positions[i].x_offset) * perUnit,
			float(positions[i].y_offset) * perUnit});
		units += positions[i].x_advance;
	}
	*pen += float(units) * perUnit;
	return true;
}

} // namespace

status_t
shape_line(const FontFace& primary, const char* text, size_t length, ShapedLine* line)
{
	if ((text == nullptr && length > 0) || line == nullptr)
		return B_BAD_VALUE;
	try {
		std::vector<uint32> characters;
		characters.reserve(length);
		size_t offset = 0;
		while (offset < length) {
			uint32 codePoint = decode_utf8(text, length, &offset);
			if (codePoint >= 0x20)
				characters.push_back(codePoint);
		}
		ShapedLine shaped;
		if (characters.empty()) {
			*line = std::move(shaped);
			return B_OK;
		}

		size_t count = characters.size();
		std::vector<const FontFace*> faces(count);
		std::vector<hb_script_t> scripts(count);
		std::vector<FriBidiLevel> levels(count);
		std::vector<size_t> clusters = grapheme_clusters(characters);
		ChooseFaces(primary, characters, clusters, &faces);
		ResolveScripts(characters, &scripts);
		if (!ResolveLevels(characters, &levels))
			return B_NO_MEMORY;
		SameInClusters(clusters, &scripts);
		SameInClusters(clusters, &levels);

		std::vector<Run> runs;
		for (size_t i = 0; i < count; i++) {
			if (runs.empty() || faces[i] != runs.back().face || scripts[i] != runs.back().script
				|| levels[i] != runs.back().level) {
				runs.push_back(Run{i, 0, faces[i], scripts[i], levels[i]});
			}
			runs.back().length++;
		}

		std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
		if (!hb_buffer_allocation_successful(buffer.get()))
			return B_NO_MEMORY;
		shaped.glyphs.reserve(count);
		float pen = 0;
		for (size_t index : VisualOrder(runs)) {
			if (!ShapeRun(buffer.get(), primary, characters, runs[index], &pen, &shaped.glyphs))
				return B_NO_MEMORY;
		}
		shaped.advance = pen;
		*line = std::move(shaped);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

} // namespace BPrivate
