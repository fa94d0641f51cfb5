#include "Shaping.h"

#include <algorithm>
#include <memory>
#include <new>

#include <fribidi.h>
#include <hb.h>

#include "FontFallback.h"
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
IsDefaultIgnorableJoiner(uint32 codePoint)
{
	// Joiners and variation selectors change how their neighbours show: they belong with them.
	return codePoint == 0x200C || codePoint == 0x200D
		|| (codePoint >= 0xFE00 && codePoint <= 0xFE0F)
		|| (codePoint >= 0xE0100 && codePoint <= 0xE01EF);
}

bool
IsMark(hb_unicode_funcs_t* unicode, uint32 codePoint)
{
	switch (hb_unicode_general_category(unicode, codePoint)) {
		case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
		case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
		case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
			return true;
		default:
			return false;
	}
}

// A mark stays in its base's face when that face has it, so that the font places it.
void
ChooseFaces(const FontFace& primary, const std::vector<uint32>& text,
	std::vector<const FontFace*>* faces)
{
	hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
	for (size_t i = 0; i < text.size(); i++) {
		uint32 codePoint = text[i];
		const FontFace* face;
		if (i > 0 && IsDefaultIgnorableJoiner(codePoint))
			face = (*faces)[i - 1];
		else if (i > 0 && IsMark(unicode, codePoint) && (*faces)[i - 1]->HasCharacter(codePoint))
			face = (*faces)[i - 1];
		else
			face = &fallback_face(primary, codePoint);
		(*faces)[i] = face;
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
		ChooseFaces(primary, characters, &faces);
		ResolveScripts(characters, &scripts);
		if (!ResolveLevels(characters, &levels))
			return B_NO_MEMORY;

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
