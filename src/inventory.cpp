#include "inventory.h"

Inventory::Inventory(const char*, const char*, int) {}
Inventory::~Inventory() = default;
