// The block compressor: a fast byte-oriented LZ77 for whole memory blocks (history tile stores,
// layer tiles), in the FastLZ level 1 and 2 block format so that blocks decode on either side.
#pragma once

namespace neet {

// The output room the compressors need: the input plus one control byte per started 32 bytes.
// 0 for lengths below 1 and for lengths whose room would not fit in an int (about 1.94 GiB and
// more), which the compressors refuse.
int fastlz_bound(int length);

// Compresses length bytes into output (at least fastlz_bound(length) bytes) and returns the block
// size. Inputs below 65536 bytes use level 1, larger ones level 2. An empty, negative, null or
// refused input gives 0 and writes nothing.
int fastlz_compress(const void* input, int length, void* output);

// Decodes a block of length bytes into output and returns the number of bytes written, at most
// capacity. A damaged or truncated block, a block that does not fit, or a level other than 1 or 2
// returns 0 and leaves output untouched.
int fastlz_decompress(const void* input, int length, void* output, int capacity);

// The same in one pass, for callers that discard the output when decoding fails: a damaged block
// may leave output partly written, and bytes past the decoded size, up to capacity, may change.
int fastlz_decompress_one_pass(const void* input, int length, void* output, int capacity);

// The same at a fixed level (the decoders take the level from the caller, not the first byte).
int fastlz1_compress(const void* input, int length, void* output);
int fastlz2_compress(const void* input, int length, void* output);
int fastlz1_decompress(const void* input, int length, void* output, int capacity);
int fastlz2_decompress(const void* input, int length, void* output, int capacity);

}  // namespace neet
