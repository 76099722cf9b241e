/*
 * Splits a "{Singing:" value at ';' into notes, each a decimal value and the name after a comma,
 * at most kMaxSungNotes.
 */
#include "singing.h"

#include "diag.h"
#include "sentence_lists.h"

std::vector<SungNote> parse_singing(const char* value) {
    std::vector<SungNote> notes;
    if (!value) return notes;
    std::string text(value);
    size_t pos = 0;
    while (pos <= text.size() && static_cast<int>(notes.size()) < kMaxSungNotes) {
        size_t end = text.find(';', pos);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(pos, end - pos);
        pos = end + 1;
        // An empty last item, as after "4;", ends the walk unlogged; an empty middle item logs as
        // value 0.
        if (item.empty() && end == text.size()) break;
        SungNote n;
        n.value = parse_decimal(item.c_str());
        size_t comma = item.find(',');
        if (comma != std::string::npos) n.name = item.substr(comma + 1);
        if (n.value <= 0) {
            log_printf("Singing: note value %d ignored\n", n.value);
            continue;
        }
        notes.push_back(n);
    }
    return notes;
}
