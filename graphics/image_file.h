// Image files: PNG only, within named limits, read through the platform host
// and decoded with stb_image.
//
// The decoder is built for PNG alone, so no other format's decoder can be
// reached, whatever a file under a ".png" name holds. Before anything is
// decoded, gxtkCheckImage reads the file's header and walks every chunk with
// its checksum: an image that declares more pixels than the limit allows, or
// a file cut short or damaged, costs no decoding (the start-up check of the
// data folder uses it alone). The decoder then gets no more memory than an
// image of the declared size needs, so compressed data that would inflate
// far past it is refused too.
#pragma once

#include "runtime/string.h"

// The longest side, in pixels, of an image the loader decodes. The game's
// largest picture is 2048 pixels a side; at 4096 x 4096 a decoded RGBA image
// takes 64 MiB, and a header declaring 16384 x 16384 (1 GiB) is refused
// before a byte of it is decoded.
constexpr int IMAGE_MAX_SIDE = 4096;
// The largest image file read. It leaves room for a picture of the largest
// size stored without compression (64 MiB of RGBA pixels, one filter byte a
// row and the chunks' framing); the game's largest image file is 1.6 MB.
constexpr int IMAGE_MAX_FILE_BYTES = 72 << 20;

// What is wrong with an image file, as far as its bytes tell without decoding.
enum gxtkImageFault {
  IMAGE_FINE,
  IMAGE_NOT_PNG,    // no PNG signature
  IMAGE_TOO_LARGE,  // declares a side longer than IMAGE_MAX_SIDE
  IMAGE_DAMAGED,    // cut short, a chunk failing its checksum, or a header chunk no PNG may have
};

// The signature and header chunk, then every chunk up to the end chunk: each
// must lie within the file and match its checksum, and the image data must be
// there. Reads every byte once; decodes nothing. width and height are the
// declared size whenever the header chunk could be read, including for
// IMAGE_TOO_LARGE.
gxtkImageFault gxtkCheckImage(const unsigned char* bytes, int length, int* width, int* height);

// Decodes a PNG file's bytes with its stored channel count (depth 1 grey,
// 2 grey and alpha, 3 RGB, 4 RGBA) into a malloc'd pixel buffer, rows top
// first; null for anything gxtkCheckImage refuses, for data that inflates
// past what the declared size needs, or whatever else the decoder cannot
// decode.
unsigned char* gxtkDecodeImage(const unsigned char* bytes, int length, int* width, int* height, int* depth);

// Reads the file at path through the platform host (at most
// IMAGE_MAX_FILE_BYTES) and decodes it; null when it is missing, too large or
// not a decodable PNG.
unsigned char* gxtkLoadImageFile(String path, int* width, int* height, int* depth);
