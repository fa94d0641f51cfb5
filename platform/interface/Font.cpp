/*
 * Maps a BFont, which is a face kind and a size, to one of three system faces and measures text
 * with it. SystemFaces looks the faces up together on first use, and the whole process shares them
 * from then on. With no usable font, font_face gives null and the measuring calls answer zero.
 */
#include <Font.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "render/Text.h"
#include "FontPrivate.h"

namespace {

// Initialised at compile time, so static constructors elsewhere can copy these fonts whatever
// order they run in.
constinit const BFont sPlainFont(BFont::Face::kPlain, 10);
constinit const BFont sBoldFont(BFont::Face::kBold, 12);
constinit const BFont sFixedFont(BFont::Face::kFixed, 12);

struct FaceRequest {
	const char* family;
	const char* style;
};

// The rows have to stand in the order of BFont::Face's values, because font_face uses the face
// kind as an index.
const FaceRequest kFaceRequests[] = {
	{"sans", nullptr},
	{"sans", "Bold"},
	{"monospace", nullptr},
};

// Never destroyed: windows may draw text while the process exits.
struct Faces {
	std::shared_ptr<BPrivate::FontFace> faces[3];
};

const Faces&
SystemFaces()
{
	static const Faces* sFaces = [] {
		Faces* faces = new Faces;
		BPrivate::FontFace::Find(kFaceRequests[0].family, kFaceRequests[0].style,
			&faces->faces[0]);
		// The plain face is the fallback for the other two, so without it the search ends here and
		// all three stay null.
		if (faces->faces[0] == nullptr) {
			std::fprintf(stderr, "vorn: no sans-serif font found; install fonts-dejavu-core\n");
			return faces;
		}
		for (int32 i = 1; i < 3; i++) {
			BPrivate::FontFace::Find(kFaceRequests[i].family, kFaceRequests[i].style,
				&faces->faces[i]);
			if (faces->faces[i] == nullptr)
				faces->faces[i] = faces->faces[0];
		}
		return faces;
	}();
	return *sFaces;
}

} // namespace

const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;

namespace BPrivate {

const FontFace*
font_face(const BFont& font)
{
	return SystemFaces().faces[int32(font.FaceKind())].get();
}

} // namespace BPrivate

BFont::BFont()
	:
	BFont(*be_plain_font)
{
}

BFont::BFont(const BFont& font)
	:
	fFace(font.fFace),
	fSize(font.fSize)
{
}

BFont::BFont(const BFont* font)
	:
	BFont(font != nullptr ? *font : *be_plain_font)
{
}

BFont&
BFont::operator=(const BFont& font)
{
	fFace = font.fFace;
	fSize = font.fSize;
	return *this;
}

float
BFont::Size() const
{
	return fSize;
}

void
BFont::SetSize(float size)
{
	// fmax and fmin return the other operand when one is NaN, so without this test a NaN would
	// turn into kMinSize. Infinities need no test, as they clamp to the limits.
	if (std::isnan(size))
		return;
	fSize = std::fmin(std::fmax(size, kMinSize), kMaxSize);
}

void
BFont::GetHeight(font_height* height) const
{
	if (height == nullptr)
		return;
	*height = font_height{0, 0, 0};
	const BPrivate::FontFace* face = BPrivate::font_face(*this);
	if (face == nullptr)
		return;
	BPrivate::FontMetrics metrics = face->Metrics(fSize);
	*height = font_height{metrics.ascent, metrics.descent, metrics.leading};
}

float
BFont::StringWidth(const char* text) const
{
	return text != nullptr ? StringWidth(text, int32(std::min(std::strlen(text),
		size_t(INT32_MAX)))) : 0;
}

float
BFont::StringWidth(const char* text, int32 length) const
{
	size_t bytes = BPrivate::text_length(text, length);
	const BPrivate::FontFace* face = BPrivate::font_face(*this);
	if (bytes == 0 || face == nullptr)
		return 0;
	return BPrivate::string_width(*face, fSize, text, bytes);
}

void
BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	const BPrivate::FontFace* face = BPrivate::font_face(*this);
	if (family != nullptr) {
		// snprintf cuts a name that is too long for the array and still terminates it.
		std::snprintf(*family, sizeof(font_family), "%s",
			face != nullptr ? face->FamilyName().c_str() : "");
	}
	if (style != nullptr) {
		std::snprintf(*style, sizeof(font_style), "%s",
			face != nullptr ? face->StyleName().c_str() : "");
	}
}

bool
BFont::operator==(const BFont& font) const
{
	// Compares the face kind and not the face found, so bold and plain differ even where bold has
	// fallen back to the plain face.
	return fFace == font.fFace && fSize == font.fSize;
}

void
BFont::PrintToStream() const
{
	font_family family;
	font_style style;
	GetFamilyAndStyle(&family, &style);
	std::printf("BFont(\"%s\" \"%s\", size %g)\n", family, style, fSize);
}
