/*
 * Moves and reads the default display's pointer in whole screen pixels; get_mouse accepts null for
 * either result.
 */
#include <InterfaceDefs.h>

#include "server/Display.h"

void
set_mouse_position(int32 x, int32 y)
{
	BPrivate::Display::Default().SetPointer(x, y);
}

status_t
get_mouse(BPoint* screenWhere, uint32* buttons)
{
	int32 x = 0;
	int32 y = 0;
	BPrivate::Display::Default().GetPointer(&x, &y);
	if (screenWhere != nullptr)
		*screenWhere = BPoint(x, y);
	if (buttons != nullptr)
		*buttons = 0;
	return B_OK;
}
