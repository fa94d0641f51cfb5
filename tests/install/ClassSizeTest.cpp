// The size and alignment of every public class on this machine's ABI, as an application built
// against the headers lays them out. A class whose private state lies behind one pointer keeps
// its size as that state changes; a change here breaks applications built before it, and asks
// for a new SONAME.
#include <Application.h>
#include <Bitmap.h>
#include <DataIO.h>
#include <File.h>
#include <Font.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <Point.h>
#include <Rect.h>
#include <Screen.h>
#include <String.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

#include <vorn/Bitmap.h>
#include <vorn/Bubble.h>
#include <vorn/Save.h>

#include <gtest/gtest.h>

namespace {

struct Layout {
	const char* name;
	size_t size;
	size_t alignment;
};

template<typename Class>
Layout
LayoutOf(const char* name)
{
	return {name, sizeof(Class), alignof(Class)};
}

#if defined(__x86_64__) && defined(__LP64__)
TEST(ClassSizeTest, PublicClassesKeepTheirLayout)
{
	const Layout expected[] = {
		{"BApplication", 72, 8},
		{"BBitmap", 16, 8},
		{"BDataIO", 8, 8},
		{"BFile", 16, 8},
		{"BFont", 8, 4},
		{"BHandler", 56, 8},
		{"BLooper", 64, 8},
		{"BMallocIO", 40, 8},
		{"BMemoryIO", 48, 8},
		{"BMessage", 24, 8},
		{"BMessenger", 16, 8},
		{"BPath", 40, 8},
		{"BPoint", 8, 4},
		{"BPositionIO", 8, 8},
		{"BRect", 16, 4},
		{"BScreen", 2, 1},
		{"BString", 32, 8},
		{"BTextView", 72, 8},
		{"BView", 64, 8},
		{"BWindow", 72, 8},
		{"BitmapView", 72, 8},
		{"MBubble", 168, 8},
		{"MSave", 72, 8},
	};
	const Layout actual[] = {
		LayoutOf<BApplication>("BApplication"),
		LayoutOf<BBitmap>("BBitmap"),
		LayoutOf<BDataIO>("BDataIO"),
		LayoutOf<BFile>("BFile"),
		LayoutOf<BFont>("BFont"),
		LayoutOf<BHandler>("BHandler"),
		LayoutOf<BLooper>("BLooper"),
		LayoutOf<BMallocIO>("BMallocIO"),
		LayoutOf<BMemoryIO>("BMemoryIO"),
		LayoutOf<BMessage>("BMessage"),
		LayoutOf<BMessenger>("BMessenger"),
		LayoutOf<BPath>("BPath"),
		LayoutOf<BPoint>("BPoint"),
		LayoutOf<BPositionIO>("BPositionIO"),
		LayoutOf<BRect>("BRect"),
		LayoutOf<BScreen>("BScreen"),
		LayoutOf<BString>("BString"),
		LayoutOf<BTextView>("BTextView"),
		LayoutOf<BView>("BView"),
		LayoutOf<BWindow>("BWindow"),
		LayoutOf<BitmapView>("BitmapView"),
		LayoutOf<MBubble>("MBubble"),
		LayoutOf<MSave>("MSave"),
	};
	ASSERT_EQ(std::size(expected), std::size(actual));
	for (size_t i = 0; i < std::size(expected); i++) {
		SCOPED_TRACE(expected[i].name);
		EXPECT_STREQ(expected[i].name, actual[i].name);
		EXPECT_EQ(expected[i].size, actual[i].size);
		EXPECT_EQ(expected[i].alignment, actual[i].alignment);
	}
}
#endif

} // namespace
