/*
 * Applies the self-inverse lexicon byte table in place, to a raw buffer or a string, so one call
 * both encodes and decodes.
 */
#include "byte_table.h"

void lexicon_substitute(char* data, size_t length) {
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<char>(lexicon_byte_table[static_cast<unsigned char>(data[i])]);
}

void lexicon_substitute(std::string& data) {
    if (!data.empty()) lexicon_substitute(&data[0], data.size());
}
