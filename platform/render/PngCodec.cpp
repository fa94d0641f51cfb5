/*
 * Converts between PNG streams and 32-bit pixels through libpng. Both readers fill in a source and
 * share one path: check the signature, create the libpng structs, decode into a local buffer, and
 * move that to the caller only on success. Writing encodes a view into a temporary file, then
 * renames it into place. A libpng error jumps back to the setjmp in Decode or Encode, so their
 * callers own whatever must be released and free it on success and failure alike.
 */
#include "PngCodec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <png.h>

#include "ColorSpace.h"

namespace BPrivate {

namespace {

// libpng reports errors by calling this and expects it not to return: it jumps back to the
// setjmp of the function that drives libpng. The functions between hold only plain values.
[[noreturn]] void
PngErrorHandler(png_structp png, png_const_charp)
{
	// The 1 is what setjmp then returns, which selects the error branch there.
	png_longjmp(png, 1);
}

// An empty handler replaces libpng's default one, which prints warnings to stderr.
void
PngWarningHandler(png_structp, png_const_charp)
{
}

// Reads come from file when it is set, else from data; position counts only for data, as a FILE
// tracks its own.
struct PngSource {
	FILE* file = nullptr;
	const uint8* data = nullptr;
	size_t size = 0;
	size_t position = 0;
};

void
PngReadSource(png_structp png, png_bytep target, size_t length)
{
	PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
	if (source->file != nullptr) {
		if (std::fread(target, 1, length, source->file) != length)
			png_error(png, "read failed");
		return;
	}
	// Position never passes size, so the subtraction cannot wrap, whereas position + length could.
	if (source->size - source->position < length)
		png_error(png, "data cut short");
	std::memcpy(target, source->data + source->position, length);
	source->position += length;
}

struct PngSink {
	FILE* file = nullptr;
	int error = 0;
};

void
PngWriteSink(png_structp png, png_bytep data, size_t length)
{
	PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
	if (std::fwrite(data, 1, length, sink->file) != length) {
		// The errno is kept in the sink because the jump out of png_error carries only the fact of
		// failure.
		sink->error = errno != 0 ? errno : EIO;
		png_error(png, "write failed");
	}
}

void
PngFlushSink(png_structp png)
{
	PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
	if (std::fflush(sink->file) != 0) {
		sink->error = errno != 0 ? errno : EIO;
		png_error(png, "flush failed");
	}
}

// Holds only plain values, since libpng's errors jump back into it.
status_t
Decode(png_structp png, png_infop info, PixelBuffer* buffer)
{
	// The buffer belongs to the caller's frame, so pixels allocated before a jump are still freed
	// by its destructor.
	if (setjmp(png_jmpbuf(png)))
		return B_BAD_DATA;

	// Raises libpng's own size limits so that an oversized image reaches the check below and
	// reports B_NO_MEMORY, not B_BAD_DATA.
	png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
	png_read_info(png, info);
	png_uint_32 width = png_get_image_width(png, info);
	png_uint_32 height = png_get_image_height(png, info);
	int colorType = png_get_color_type(png, info);
	int bitDepth = png_get_bit_depth(png, info);

	// The factor 4 is the size of a decoded pixel, whatever the file's depth: 65536 × 1024 just
	// fits, and one more row does not.
	if (width > png_uint_32(PixelBuffer::kMaxDimension)
		|| height > png_uint_32(PixelBuffer::kMaxDimension)
		|| uint64(width) * height * 4 > PixelBuffer::kMaxBytes) {
		return B_NO_MEMORY;
	}

	bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
	if (colorType == PNG_COLOR_TYPE_PALETTE)
		png_set_palette_to_rgb(png);
	if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
		png_set_expand_gray_1_2_4_to_8(png);
	// Transparency can also come from a tRNS chunk, which the colour type does not show; hasAlpha
	// must be right before the filler and colour space are chosen.
	if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
		png_set_tRNS_to_alpha(png);
		hasAlpha = true;
	}
	if (bitDepth == 16)
		png_set_scale_16(png);
	if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
		png_set_gray_to_rgb(png);
	png_set_bgr(png);
	if (!hasAlpha)
		png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
	// Must precede png_read_update_info, which settles the row layout; gives 7 passes for an
	// interlaced image, else 1.
	int passes = png_set_interlace_handling(png);
	png_read_update_info(png, info);
	// Rows must now be exactly 4 bytes per pixel, 40 for a width of 10, or png_read_row would not
	// match the buffer's rows.
	if (png_get_rowbytes(png, info) != size_t(width) * 4)
		return B_BAD_DATA;

	status_t status = buffer->SetTo(int32(width), int32(height), hasAlpha ? B_RGBA32 : B_RGB32);
	if (status != B_OK)
		return status;
	// Each pass goes over the same rows again, adding its pixels to those already there.
	for (int pass = 0; pass < passes; pass++) {
		for (png_uint_32 y = 0; y < height; y++)
			png_read_row(png, buffer->View().RowAt(int32(y)), nullptr);
	}
	// Reads on to the end chunk, so a file cut off after its pixels still fails.
	png_read_end(png, nullptr);
	return B_OK;
}

status_t
ReadPngSource(PngSource* source, PixelBuffer* buffer)
{
	uint8 signature[8];
	size_t got;
	if (source->file != nullptr)
		got = std::fread(signature, 1, sizeof(signature), source->file);
	else {
		// Short data copies only what exists: 5 bytes give got = 5, which the length test below
		// rejects.
		got = std::min(source->size, sizeof(signature));
		if (got > 0)
			std::memcpy(signature, source->data, got);
		source->position = got;
	}
	if (got != sizeof(signature) || png_sig_cmp(signature, 0, sizeof(signature)) != 0)
		return B_BAD_DATA;

	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorHandler,
		PngWarningHandler);
	if (png == nullptr)
		return B_NO_MEMORY;
	png_infop info = png_create_info_struct(png);
	if (info == nullptr) {
		png_destroy_read_struct(&png, nullptr, nullptr);
		return B_NO_MEMORY;
	}
	png_set_read_fn(png, source, PngReadSource);
	// The signature is already consumed, so libpng must not look for it again.
	png_set_sig_bytes(png, sizeof(signature));

	PixelBuffer result;
	status_t status = Decode(png, info, &result);
	png_destroy_read_struct(&png, &info, nullptr);
	if (status == B_OK)
		*buffer = std::move(result);
	return status;
}

status_t
Encode(png_structp png, png_infop info, const PixelBufferView& view)
{
	if (setjmp(png_jmpbuf(png)))
		return B_ERROR;

	bool hasAlpha = view.colorSpace == B_RGBA32;
	png_set_IHDR(png, info, png_uint_32(view.width), png_uint_32(view.height), 8,
		hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	png_set_bgr(png);
	// When writing, the filler call drops the fourth byte of each pixel, turning 4 bytes into the
	// 3 that RGB needs.
	if (!hasAlpha)
		png_set_filler(png, 0, PNG_FILLER_AFTER);
	for (int32 y = 0; y < view.height; y++)
		png_write_row(png, view.RowAt(y));
	png_write_end(png, info);
	return B_OK;
}

status_t
WritePngFile(const PixelBufferView& view, FILE* file)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorHandler,
		PngWarningHandler);
	if (png == nullptr)
		return B_NO_MEMORY;
	png_infop info = png_create_info_struct(png);
	if (info == nullptr) {
		png_destroy_write_struct(&png, nullptr);
		return B_NO_MEMORY;
	}
	PngSink sink;
	sink.file = file;
	png_set_write_fn(png, &sink, PngWriteSink, PngFlushSink);
	status_t status = Encode(png, info, view);
	png_destroy_write_struct(&png, &info);
	// A recorded errno says more than Encode's B_ERROR, which stays when libpng itself failed.
	if (status != B_OK && sink.error != 0)
		status = status_from_errno(sink.error);
	return status;
}

// Tells apart temporary files of concurrent writes within one process; the process id does so
// between processes.
std::atomic<uint32> sTemporaryCounter{0};

} // namespace

status_t
write_png(const PixelBufferView& view, const char* path)
{
	if (path == nullptr || !view.IsValid() || view.IsEmpty())
		return B_BAD_VALUE;
	if (!is_drawable(view.colorSpace))
		return B_NOT_SUPPORTED;

	std::string temporary;
	try {
		temporary = std::string(path) + ".tmp-" + std::to_string(getpid()) + "-"
			+ std::to_string(sTemporaryCounter.fetch_add(1));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
	if (descriptor < 0)
		return status_from_errno(errno);
	FILE* file = fdopen(descriptor, "wb");
	if (file == nullptr) {
		// Saved first, since close and unlink may change errno.
		status_t status = status_from_errno(errno);
		close(descriptor);
		unlink(temporary.c_str());
		return status;
	}

	status_t status = WritePngFile(view, file);
	// Closing flushes buffered bytes, so a full disk may show only here; it must come before the
	// rename.
	if (std::fclose(file) != 0 && status == B_OK)
		status = status_from_errno(errno);
	if (status == B_OK && std::rename(temporary.c_str(), path) != 0)
		status = status_from_errno(errno);
	if (status != B_OK)
		unlink(temporary.c_str());
	return status;
}

status_t
read_png(const char* path, PixelBuffer* buffer)
{
	if (path == nullptr || buffer == nullptr)
		return B_BAD_VALUE;
	FILE* file = std::fopen(path, "rbe");
	if (file == nullptr)
		return status_from_errno(errno);
	struct stat info;
	status_t status = B_OK;
	// Opening a directory for reading can succeed, so the type is checked on the open file.
	if (fstat(fileno(file), &info) != 0)
		status = status_from_errno(errno);
	else if (S_ISDIR(info.st_mode))
		status = B_IS_A_DIRECTORY;
	if (status == B_OK) {
		PngSource source;
		source.file = file;
		status = ReadPngSource(&source, buffer);
	}
	std::fclose(file);
	return status;
}

status_t
read_png_data(const void* data, size_t size, PixelBuffer* buffer)
{
	if ((data == nullptr && size > 0) || buffer == nullptr)
		return B_BAD_VALUE;
	PngSource source;
	source.data = static_cast<const uint8*>(data);
	source.size = size;
	return ReadPngSource(&source, buffer);
}

} // namespace BPrivate
