#include "vv.h"

VV::VV(const char*) {}
VV::~VV() = default;
int VV::add_abbreviation(const char*, const char*) { return -1; }
int VV::set_abbreviation_list(const char*) { return -1; }
int VV::set_unit_list(const char*) { return -1; }
