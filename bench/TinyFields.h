// The worst case for a message's memory: nothing but one-byte fields.
#ifndef VORN_BENCH_TINY_FIELDS_H
#define VORN_BENCH_TINY_FIELDS_H

#include <cstddef>
#include <vector>

// A flattened message of one-byte int8 fields with six-character names, laid out as vorn
// writes it (a 14-byte record a field), of about size bytes; the fields hold first, first + 1,
// ... (modulo 256), so that two messages of the same size can differ in every value.
std::vector<char> tiny_fields_message(size_t size, unsigned char first = 0);

// How many fields tiny_fields_message puts into bytes.size() bytes.
size_t tiny_fields_count(const std::vector<char>& bytes);

#endif
