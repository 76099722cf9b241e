#include "nnprosody.h"

NNProsody::NNProsody(const char*, const char*) {}
NNProsody::~NNProsody() = default;
