#include "nnprosody.h"

NNProsody::NNProsody(const char*, const char*) {}
NNProsody::~NNProsody() = default;

DBSyll* DBSyllist::get_ptr(int n) {
    get(n);
    return (cur && cur != head && cur->index == n) ? &cur->value : nullptr;
}

DBSyll* DBSyllist::current() { return (cur && cur != head) ? &cur->value : nullptr; }

int NNProsody::prepare(Syllablelist&, Soundlist&) { return 1; }
int NNProsody::compute(Syllablelist& syllables, Soundlist& sounds) {
    prepare(syllables, sounds);
    return predict();
}
void NNProsody::print_features(FILE*) {}
void NNProsody::clear() {
    records.clear();
    nn_records.clear();
}
