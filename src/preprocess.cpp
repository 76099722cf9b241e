#include "preprocess.h"

int preprocess(const std::string&, const std::string&, const std::string&, const std::string&) {
    return PREPROCESS_NO_RULES;
}
