// Starting fontconfig once for the whole process, whoever asks first.
//
// Any thread may call it: fontconfig's own start is not safe to race, so it runs once under a
// guard; finding and sorting fonts afterwards is.
#ifndef VORN_RENDER_FONTCONFIG_H
#define VORN_RENDER_FONTCONFIG_H

namespace BPrivate {

// True once fontconfig has read its configuration; false, every time, when it could not.
bool start_fontconfig();

} // namespace BPrivate

#endif
