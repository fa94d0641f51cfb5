/*
 * Implements BFont as a face kind and a size, and finds the system faces that stand behind the
 * three kinds. The first call that needs a face makes SystemFaces look them all up; later calls
 * share the result. Measuring goes through font_face and face_size together, so that the plain
 * font is measured at the size it is drawn at, which may be smaller than Size().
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

// Constant-initialized, so a BFont made by a static constructor elsewhere can already copy the
// plain font.
constinit const BFont sPlainFont(BFont::Face::kPlain, 10);
constinit const BFont sBoldFont(BFont::Face::kBold, 12);
constinit const BFont sFixedFont(BFont::Face::kFixed, 12);

struct FaceRequest {
	const char* family;
	const char* style;
};

// In the order of BFont::Face's values: font_face uses the face kind as the index into the faces
// found from these.
const FaceRequest kFaceRequests[] = {
	{"sans", nullptr},
	{"sans", "Bold"},
	{"monospace", nullptr},
};

// Never destroyed: windows may draw text while the process exits.
struct Faces {
	// Either all null, when no plain face was found, or all set.
	std::shared_ptr<BPrivate::FontFace> faces[3];
	// The plain face is drawn at the plain font's sizes times this.
	float plainScale = 1;
};

// The family the plain font takes when the system's sans-serif one does not fit at its size:
// fonts-dejavu-core's, which does.
const char* const kFittingFamily = "DejaVu Sans";

// The plain face and its scale: fontconfig's sans-serif face when a line of it fits at the
// plain size; else DejaVu Sans when installed; else the sans-serif face made smaller until it
// fits.
void
ChoosePlainFace(Faces* faces)
{
	BPrivate::FontFace::Find(kFaceRequests[0].family, kFaceRequests[0].style, &faces->faces[0]);
	if (faces->faces[0] == nullptr)
		return;
	const BPrivate::FontFace& sans = *faces->faces[0];
	float size = sPlainFont.Size();
	// An unchanged size means a line already fits, so plainScale stays 1.
	if (BPrivate::fitting_line_size(sans, size) == size)
		return;
	std::shared_ptr<BPrivate::FontFace> fitting;
	if (BPrivate::FontFace::Find(kFittingFamily, nullptr, &fitting, false) == B_OK
		&& BPrivate::fitting_line_size(*fitting, size) == size) {
		faces->faces[0] = std::move(fitting);
		return;
	}
	// Kept as a ratio so that it applies at every plain size: if 9.5 is the largest that fits at
	// 10, the scale is 0.95 and a plain font of 20 is drawn at 19.
	faces->plainScale = BPrivate::fitting_line_size(sans, size) / size;
}

const Faces&
SystemFaces()
{
	// The language runs this initializer once, and other threads calling meanwhile wait for it;
	// afterwards the faces are read without a lock.
	static const Faces* sFaces = [] {
		Faces* faces = new Faces;
		ChoosePlainFace(faces);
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

float
face_size(const BFont& font)
{
	if (font.FaceKind() != BFont::Face::kPlain)
		return font.Size();
	// The scale must not take a small font below the least size a BFont can have.
	return std::max(BFont::kMinSize, font.Size() * SystemFaces().plainScale);
}

bool
line_fits(const FontMetrics& metrics)
{
	// The baseline falls on a whole row, the descent does not. Ascent 10 and descent 2 give
	// floor(12.5) + 2 = 14, which fits; ascent 10.5 gives floor(13) + 2 = 15, which does not.
	return std::floor(metrics.ascent + kLineTop + 0.5f) + metrics.descent <= kLineBottom;
}

float
fitting_line_size(const FontFace& face, float size)
{
	int32 key = FontFace::SizeKey(size);
	if (key == 0 || line_fits(face.Metrics(size)))
		return size;
	// Steps down by 1/64 pixel: from size 10 (key 640) the first try is 639/64 = 9.984375. The
	// first that fits is the largest. Size 1 (key 64) is returned without a test, which ends the
	// search.
	for (key--; key > 64; key--) {
		if (line_fits(face.Metrics(key / 64.0f)))
			return key / 64.0f;
	}
	return 1;
}

} // namespace BPrivate

BFont::BFont() : BFont(*be_plain_font)
{
}

BFont::BFont(const BFont& font) : fFace(font.fFace), fSize(font.fSize)
{
}

// A null font gives a copy of the plain font.
BFont::BFont(const BFont* font) : BFont(font != nullptr ? *font : *be_plain_font)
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
	// A NaN leaves the size as it was; fmax would drop it and yield kMinSize. Infinities are
	// clamped like other values out of range.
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
	// The height is zeroed before this, so without an installed font the caller gets zeros and not
	// unset values.
	const BPrivate::FontFace* face = BPrivate::font_face(*this);
	if (face == nullptr)
		return;
	BPrivate::FontMetrics metrics = face->Metrics(BPrivate::face_size(*this));
	*height = font_height{metrics.ascent, metrics.descent, metrics.leading};
}

float
BFont::StringWidth(const char* text) const
{
	return text != nullptr
		? StringWidth(text, int32(std::min(std::strlen(text), size_t(INT32_MAX))))
		: 0;
}

float
BFont::StringWidth(const char* text, int32 length) const
{
	// A NUL within length ends the text early; null text or a length not above 0 measures as 0.
	size_t bytes = BPrivate::text_length(text, length);
	const BPrivate::FontFace* face = BPrivate::font_face(*this);
	if (bytes == 0 || face == nullptr)
		return 0;
	return BPrivate::string_width(*face, BPrivate::face_size(*this), text, bytes);
}

void
BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	const BPrivate::FontFace* face = BPrivate::font_face(*this);
	if (family != nullptr) {
		// A name too long for the array is cut and still ends in a NUL; without a face the name is
		// empty.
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
