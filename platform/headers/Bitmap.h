/// \file
/// BBitmap: an offscreen picture, pixels in memory that the application reads and writes and that
/// views can draw into.
///
/// The bitmap has its own lock, nestable by the thread that holds it. Attaching and detaching
/// views, and every drawing call of an attached view, happen with the bitmap locked; reading
/// or writing Bits() directly is the application's to coordinate. A view attached with AddChild
/// draws into the pixels at once (there is no update cycle), and only while it stays attached.
///
/// A bitmap that could not be built (a size too large, an overflowing size, a colour space it
/// cannot hold) fails InitCheck with B_NO_MEMORY or B_BAD_VALUE; it then has no pixels (Bits()
/// null, BitsLength() 0), keeps its bounds and colour space for the record, and views attached
/// to it draw nothing.
#ifndef _BITMAP_H
#define _BITMAP_H

#include <memory>

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

namespace BPrivate {
class BitmapAccess;
}

class BView;

class B_EXPORT BBitmap {
public:
	/// A bitmap of bounds' size: (right − left + 1) × (bottom − top + 1) pixels, rounded to whole
	/// pixels, its (0, 0) at the first pixel. The pixels start zeroed: B_RGB32 black, B_RGBA32
	/// transparent black. acceptsViews allows AddChild; needsContiguous changes nothing here,
	/// since every bitmap is one block of memory.
	BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews = false,
		bool needsContiguous = false);
	/// A bitmap with the size, colour space and pixels of source.
	BBitmap(const BBitmap* source, bool acceptsViews = false, bool needsContiguous = false);
	/// Deletes the views still attached.
	virtual ~BBitmap();

	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

	/// B_OK; B_NO_MEMORY when the pixels could not be had (the size passes the limits or the
	/// allocation failed); B_BAD_VALUE for invalid bounds or a colour space other than B_RGB32,
	/// B_RGBA32, B_RGB32_BIG, B_RGBA32_BIG, B_RGB16, B_RGB15, B_CMAP8 or B_GRAY8. Views draw only
	/// into B_RGB32 and B_RGBA32 bitmaps.
	status_t InitCheck() const;
	bool IsValid() const;

	/// The bitmap's rectangle, at (0, 0): (0, 0, width − 1, height − 1).
	BRect Bounds() const;
	color_space ColorSpace() const;
	/// The first pixel, row after row BytesPerRow() apart; null for a failed bitmap.
	void* Bits() const;
	int32 BitsLength() const;
	int32 BytesPerRow() const;

	/// Copies length bytes from data into the pixels, starting offset bytes in, as they are:
	/// colorSpace must be the bitmap's own and the data laid out as the bitmap's rows (so
	/// bytesPerRow is not used). B_OK; B_BAD_VALUE for a null data, a range outside the pixels
	/// or another colour space; B_NO_INIT for a failed bitmap.
	status_t ImportBits(const void* data, int32 length, int32 bytesPerRow, int32 offset,
		color_space colorSpace);

	/// Lock waits for the bitmap's lock and returns true; Unlock releases one level.
	bool Lock();
	void Unlock();
	bool IsLocked() const;

	/// Attaches view, which must be in no window, bitmap or parent, as a top view of the bitmap:
	/// its frame is in bitmap coordinates, and its drawing goes into the pixels until
	/// RemoveChild. Call with the bitmap locked. Refused (nothing changes) for a null view, a
	/// view already attached somewhere, or a bitmap built without acceptsViews.
	void AddChild(BView* view);
	/// Detaches view; false when it is not a top view of this bitmap. Call locked.
	bool RemoveChild(BView* view);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	/// The first attached view of that name, searching the views' children too; null if none.
	BView* FindView(const char* name) const;

	/// The bitmap's state; private to the platform.
	class State;

private:
	friend class BPrivate::BitmapAccess;

	std::unique_ptr<State> fState;
};

#endif
