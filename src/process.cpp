#include "morvent.h"

#include "diag.h"

// The driver: input chunk by chunk, sentence by sentence, through every stage.
int Morvent::Process(const char* output, int product, const char* input, int, Callback, int*, char***,
                     const char*) {
    if (busy) return -1;
    busy = 1;
    stop = 0;
    if (debug_level > 0) {
        log_printf("MODUS %d\n", product);
        if (input && output) log_printf("\nFILENAME %s RESULTFILENAME %s\n", input, output);
    }
    log_flush();
    busy = 0;
    stop = 0;
    return 0;
}

int Morvent::Normalize(const char*, const char*) { return 1; }
