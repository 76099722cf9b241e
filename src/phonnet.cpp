#include "phonnet.h"

PhonNet::PhonNet(const char*, const char*, const char*) {}
PhonNet::~PhonNet() = default;
