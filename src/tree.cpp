#include "tree.h"

#include "diag.h"
#include "nnprosody.h"
#include "sentence_lists.h"
#include "tree_parser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

Variable* Varlist::find(const std::string& name) {
    auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : it->second;
}

Variable* Varlist::find_constant(float value) {
    for (Variable* v : constants)
        if (v->value == value) return v;
    return nullptr;
}

Variable* Varlist::find_or_add(const std::string& name) {
    if (Variable* v = find(name)) return v;
    vars.push_back(Variable{name, 0.0f});
    by_name[name] = &vars.back();
    return &vars.back();
}

// A constant keeps its literal value: trees only ever read it.
Variable* Varlist::find_or_add_constant(float value) {
    if (Variable* v = find_constant(value)) return v;
    vars.push_back(Variable{"CONSTANT", value});
    constants.push_back(&vars.back());
    return &vars.back();
}

int Varlist::set_value(const std::string& name, float value) {
    Variable* v = find(name);
    if (!v) return 0;
    v->value = value;
    return 1;
}

float Varlist::get_value(const std::string& name) {
    Variable* v = find(name);
    return v ? v->value : 0.0f;
}

float Factor::value() const {
    float v = 0.0f;
    if (var)
        v = var->value;
    else if (sub)
        v = sub->value();
    return v * static_cast<float>(sign);
}

float Term::value() const {
    float a = first ? first->value() : 0.0f;
    if (!second) return a;
    float b = second->value();
    if (op == 0) return a * b;
    // A zero divisor must not put infinity or NaN into a duration.
    if (b == 0.0f) {
        log_printf("Tree: division by zero, value set to 0\n");
        return 0.0f;
    }
    return a / b;
}

void Formula::find_single() {
    // One factor with sign 1 gives its variable's value as it is.
    const bool one_factor = !second && first && !first->second && first->first;
    single = one_factor && first->first->var && first->first->sign == 1 ? first->first->var : nullptr;
}

float Formula::compute() const {
    float a = first ? first->value() : 0.0f;
    if (!second) return a;
    float b = second->value();
    return op == 0 ? a + b : a - b;
}

float Condition::evaluate() const {
    const Condition* node = this;
    while (node) {
        if (node->comparison < 0) {
            if (!node->action || !node->action->target) return 0.0f;
            float v = node->action->formula ? node->action->formula->value() : 0.0f;
            node->action->target->value = v;
            if (debug_level > 1) log_printf("%s : %f\n\n", node->action->target->name.c_str(), v);
            return v;
        }
        float v = node->var ? node->var->value : 0.0f;
        float f = node->formula ? node->formula->value() : 0.0f;
        bool holds = false;
        switch (node->comparison) {
            case 0: holds = v == f; break;
            case 1: holds = v != f; break;
            case 2: holds = v < f; break;
            default: holds = v > f; break;
        }
        if (debug_level > 1)
            log_printf("%s (%f) %c %f ?\n", node->var ? node->var->name.c_str() : "", v,
                       "=|<>"[node->comparison], f);
        node = holds ? node->yes.get() : node->no.get();
    }
    return 0.0f;
}

namespace {

// Record fields the trees may read, in the order they are set.
struct InputField {
    const char* name;
    int DBSyll::*field;
};
const InputField kInputs[] = {
    {"typ", &DBSyll::typ},         {"acat", &DBSyll::acat},       {"pacce", &DBSyll::pacce},
    {"facce", &DBSyll::facce},     {"stress", &DBSyll::stress},   {"bodi", &DBSyll::bodi},
    {"rifa", &DBSyll::rifa},       {"sylnr", &DBSyll::sylnr},     {"pdiss", &DBSyll::pdiss},
    {"fdiss", &DBSyll::fdiss},     {"tobo", &DBSyll::tobo},       {"sonr", &DBSyll::sonr},
    {"beatp", &DBSyll::beatp},     {"beatc", &DBSyll::beatc},     {"onsec", &DBSyll::onsec},
    {"onfr", &DBSyll::onfr},       {"onpl", &DBSyll::onpl},       {"onso", &DBSyll::onso},
    {"cosec", &DBSyll::cosec},     {"cofr", &DBSyll::cofr},       {"copl", &DBSyll::copl},
    {"coso", &DBSyll::coso},       {"hilo", &DBSyll::hilo},       {"prifa", &DBSyll::prifa},
    {"ptobo", &DBSyll::ptobo},     {"silgre", &DBSyll::silgre},   {"facatbo", &DBSyll::facatbo},
    {"pacatbo", &DBSyll::pacatbo}, {"nuctyp", &DBSyll::nuctyp},   {"maxacc", &DBSyll::maxacc},
    {"acce", &DBSyll::acce},       {"sylpos", &DBSyll::sylpos},   {"smax", &DBSyll::smax},
    {"searly", &DBSyll::searly},   {"slate", &DBSyll::slate},     {"sslope", &DBSyll::sslope},
};

}  // namespace

Tree::Tree(const char* name, const char* directory, int trace, FILE* trace_out) {
    if (!trace_out) trace = 0;
    std::string path = std::string(directory ? directory : "") + (name ? name : "") + ".prt";
    FILE* f = counted_fopen(path.c_str(), "r");
    // Sentences go on without the trees' values, so the file is optional;
    // one that is there but cannot be used is still said.
    if (!f) {
        if (debug_level > 0) log_printf("Tree %s not loaded\n", path.c_str());
        note_missing_optional_file(path);
        return;
    }
    vars = std::make_unique<Varlist>();
    errors = parse_tree_file(f, *vars, roots, trace, trace_out);
    counted_fclose(f);
    if (errors > 0 || roots.empty()) {
        report_unusable_file(path,
                             errors > 0 ? std::to_string(errors) + " errors in the tree file" : "no trees", false);
        roots.clear();
        vars.reset();
        return;
    }
    bind_io();
}

Tree::~Tree() = default;

void Tree::bind_io() {
    inputs.clear();
    for (const InputField& in : kInputs) inputs.push_back(vars->find(in.name));
    out_syldur = vars->find("syldur");
    out_delay = vars->find("delay");
    out_amplitude = vars->find("amplitude");
    out_betali = vars->find("betali");
    out_betare = vars->find("betare");
}

ProsValues Tree::evaluate_record(const DBSyll& record) {
    ProsValues out;
    if (!vars) return out;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i]) inputs[i]->value = static_cast<float>(record.*(kInputs[i].field));
    evaluate_all();
    auto value = [](const Variable* v) { return v ? v->value : 0.0f; };
    out.syldur = value(out_syldur);
    if (record.stress == 1) {
        out.delay = value(out_delay);
        out.amplitude = value(out_amplitude);
        out.betali = value(out_betali);
        out.betare = value(out_betare);
    }
    return out;
}

int Tree::evaluate_all() {
    for (const auto& root : roots)
        if (root) root->evaluate();
    return static_cast<int>(roots.size());
}

int Tree::evaluate(DBSyllist& features, Proslist& out) {
    if (!vars) return 0;
    features.reset();
    for (;;) {
        const DBSyll* rec = features.next_ptr();
        if (!rec || rec->sonr == -1) break;
        ProsValues v = evaluate_record(*rec);
        out.append(v.syldur, v.delay, v.amplitude, v.betali, v.betare);
    }
    return 1;
}

namespace {

// The dump's numeric columns after the name and the nucleus, in order.
int DBSyll::*const kDumpColumns[] = {
    &DBSyll::typ,   &DBSyll::acat,   &DBSyll::pacce,  &DBSyll::facce,   &DBSyll::stress,  &DBSyll::bodi,
    &DBSyll::rifa,  &DBSyll::sylnr,  &DBSyll::pdiss,  &DBSyll::fdiss,   &DBSyll::tobo,    &DBSyll::sonr,
    &DBSyll::beatp, &DBSyll::beatc,  &DBSyll::onsec,  &DBSyll::onfr,    &DBSyll::onpl,    &DBSyll::onso,
    &DBSyll::cosec, &DBSyll::cofr,   &DBSyll::copl,   &DBSyll::coso,    &DBSyll::hilo,    &DBSyll::prifa,
    &DBSyll::ptobo, &DBSyll::silgre, &DBSyll::nuctyp, &DBSyll::maxacc,  &DBSyll::acce,    &DBSyll::facatbo,
    &DBSyll::pacatbo,
};
constexpr size_t kDumpCount = sizeof kDumpColumns / sizeof kDumpColumns[0];

}  // namespace

void Tree::evaluate_file(FILE* dump, FILE* out) {
    if (!dump || !out) return;
    std::rewind(dump);
    char buf[512];
    if (!std::fgets(buf, sizeof buf, dump)) return;  // the header
    while (std::fgets(buf, sizeof buf, dump)) {
        // Name, fiso, the nucleus (blank for a boundary), then the numbers.
        std::vector<std::string> words;
        for (char* w = std::strtok(buf, " \t\r\n"); w; w = std::strtok(nullptr, " \t\r\n")) words.push_back(w);
        if (words.size() < kDumpCount + 2) continue;
        size_t first = words.size() - kDumpCount;
        DBSyll r;
        for (size_t i = 0; i < kDumpCount; ++i) r.*kDumpColumns[i] = std::atoi(words[first + i].c_str());
        ProsValues v = evaluate_record(r);
        if (r.stress == 1)
            std::fprintf(out, "%f %f %f %f %f\n", v.syldur, v.delay, v.amplitude, v.betali, v.betare);
        else
            std::fprintf(out, "%f\n", v.syldur);
    }
}

int Tree::set_variable(const char* name, float value) { return vars ? vars->set_value(name, value) : 0; }

float Tree::get_variable(const char* name) const { return vars ? vars->get_value(name) : 0.0f; }
