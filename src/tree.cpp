/*
 * Runs the prosody decision trees: inner nodes compare a variable with a formula, and leaves
 * assign a formula's value to a variable. Varlist owns the named variables and the shared
 * constants that the parsed Condition trees point to. TreeProgram compiles those trees into a flat
 * node array with precomputed tests and operands, and it also picks the subset of trees the
 * syllable duration needs. Tree loads a ".prt" file, binds record fields to input variables, and
 * for each record sets the inputs, runs all trees or only the duration ones, and reads the
 * outputs. Condition::evaluate walks the parsed tree directly instead.
 */
#include "tree.h"

#include "diag.h"
#include "nnprosody.h"
#include "sentence_lists.h"
#include "tree_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

// Null when no variable has that name.
Variable* Varlist::find(const std::string& name) {
    auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : it->second;
}

// A linear search with exact float equality, so all uses of one literal value share one Variable.
Variable* Varlist::find_constant(float value) {
    for (Variable* v : constants)
        if (v->value == value) return v;
    return nullptr;
}

// A new variable starts at 0.
Variable* Varlist::find_or_add(const std::string& name) {
    if (Variable* v = find(name)) return v;
    vars.push_back(Variable{name, 0.0f});
    by_name[name] = &vars.back();
    return &vars.back();
}

// A constant keeps its literal value: trees only ever read it.
Variable* Varlist::find_or_add_constant(float value) {
    if (Variable* v = find_constant(value)) return v;
    // Constants all carry the same name and are not entered in by_name, so a search by name never
    // returns one.
    vars.push_back(Variable{"CONSTANT", value});
    constants.push_back(&vars.back());
    return &vars.back();
}

// A pointer identity test against the constants list.
bool Varlist::is_constant(const Variable* v) const {
    for (const Variable* c : constants)
        if (c == v) return true;
    return false;
}

// 1 when the variable exists, 0 otherwise; no variable is created.
int Varlist::set_value(const std::string& name, float value) {
    Variable* v = find(name);
    if (!v) return 0;
    v->value = value;
    return 1;
}

// An unknown name reads as 0, just like a variable that holds 0.
float Varlist::get_value(const std::string& name) {
    Variable* v = find(name);
    return v ? v->value : 0.0f;
}

void Formula::find_single() {
    // One factor with sign 1 gives its variable's value as it is.
    const bool one_factor = !second && first && !first->second && first->first;
    // A negated factor or a parenthesised sub-formula leaves single null; those take the general
    // paths.
    single = one_factor && first->first->var && first->first->sign == 1 ? first->first->var : nullptr;
}

namespace {

// What one tree reads and assigns.
struct TreeUse {
    // reads holds the tested variables and those read in formulas; writes holds the leaf targets.
    std::set<const Variable*> reads, writes;
    // Every walk ends in a leaf that assigns the one variable in writes.
    bool always_assigns = true;
};

void formula_reads(const Formula* f, std::set<const Variable*>& reads);

void factor_reads(const Factor* f, std::set<const Variable*>& reads) {
    if (!f) return;
    if (f->var) reads.insert(f->var);
    formula_reads(f->sub.get(), reads);
}

void formula_reads(const Formula* f, std::set<const Variable*>& reads) {
    if (!f) return;
    for (const Term* t : {f->first.get(), f->second.get()})
        if (t) {
            factor_reads(t->first.get(), reads);
            factor_reads(t->second.get(), reads);
        }
}

// A missing branch, or a leaf with no target, is a walk that assigns nothing, so it clears
// always_assigns. A negative comparison marks a leaf.
void condition_use(const Condition* c, TreeUse& use) {
    if (!c) {
        use.always_assigns = false;
        return;
    }
    if (c->comparison < 0) {
        if (!c->action || !c->action->target) {
            use.always_assigns = false;
            return;
        }
        use.writes.insert(c->action->target);
        formula_reads(c->action->formula.get(), use.reads);
        return;
    }
    if (c->var) use.reads.insert(c->var);
    formula_reads(c->formula.get(), use.reads);
    condition_use(c->yes.get(), use);
    condition_use(c->no.get(), use);
}

// Which trees the duration needs: those assigning a variable it reads,
// directly or through others; every tree when skipping the rest could
// change a value.
std::vector<bool> duration_trees(const std::vector<std::unique_ptr<Condition>>& trees, const Variable* duration) {
    // A fixed point: starting from the duration variable, every tree that writes a needed variable
    // becomes needed, and what it reads becomes needed too. Example: tree 2 writes syldur and
    // reads x, and tree 0 writes x. The first pass reaches tree 0 before x is needed and marks
    // only tree 2; the second pass marks tree 0, and the third changes nothing.
    std::vector<TreeUse> uses(trees.size());
    for (size_t i = 0; i < trees.size(); ++i)
        if (trees[i]) condition_use(trees[i].get(), uses[i]);
    std::vector<bool> needed_tree(trees.size(), false);
    std::set<const Variable*> needed;
    if (duration) needed.insert(duration);
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < trees.size(); ++i) {
            if (needed_tree[i]) continue;
            const bool feeds = std::any_of(uses[i].writes.begin(), uses[i].writes.end(),
                                           [&](const Variable* v) { return needed.count(v) > 0; });
            if (!feeds) continue;
            needed_tree[i] = grew = true;
            needed.insert(uses[i].reads.begin(), uses[i].reads.end());
        }
    }
    // A skipped tree's variable must not carry a value from one record to
    // the next: the first tree that names it assigns it on every walk and
    // does not read it.
    for (size_t i = 0; i < trees.size(); ++i) {
        if (needed_tree[i]) continue;
        for (const Variable* v : uses[i].writes) {
            size_t first = 0;
            while (!uses[first].reads.count(v) && !uses[first].writes.count(v)) ++first;
            const TreeUse& u = uses[first];
            // Any doubt makes every tree run for the duration as well.
            if (!u.always_assigns || u.writes.size() != 1 || u.reads.count(v))
                return std::vector<bool>(trees.size(), true);
        }
    }
    return needed_tree;
}

}  // namespace

// A null tree gets root -1, which walk passes over. One stack slot always exists, so a program's
// result in slot 0 has room.
void TreeProgram::compile(const std::vector<std::unique_ptr<Condition>>& trees, const Varlist& vars,
                          const Variable* duration) {
    nodes.clear();
    details.clear();
    roots.clear();
    duration_roots.clear();
    ops.clear();
    stack.assign(1, 0.0f);
    for (const auto& t : trees) roots.push_back(t ? add_condition(t.get(), vars) : -1);
    const std::vector<bool> needed = duration_trees(trees, duration);
    for (size_t i = 0; i < roots.size(); ++i)
        if (needed[i]) duration_roots.push_back(roots[i]);
}

// The node's index is reserved before its children so that a parent comes before them. The node is
// built locally and stored by index afterwards, because the recursion may reallocate nodes.
int TreeProgram::add_condition(const Condition* c, const Varlist& vars) {
    if (!c) return -1;
    const int at = static_cast<int>(nodes.size());
    nodes.emplace_back();
    details.emplace_back();
    Node n;
    n.tested = &zero;  // a leaf reads it too, unused
    Detail d;
    d.comparison = c->comparison;
    if (c->comparison < 0) {
        // Without an action, no target is set, so the leaf assigns nothing.
        if (c->action) {
            n.target = c->action->target;
            n.operand = add_formula(c->action->formula.get(), vars);
        }
    } else {
        d.var = c->var;
        if (c->var) n.tested = &c->var->value;
        n.operand = add_formula(c->formula.get(), vars);
        if (n.operand.kind == Operand::Constant) {
            static const Test kConstantTests[] = {EqualConstant, UnequalConstant, BelowConstant};
            // Comparisons 0, 1 and 2 become equal, unequal and below, and any other becomes above,
            // as in compare(). Example: comparison 2 against the constant 3 tests v < 3 without
            // evaluating an operand.
            n.test = c->comparison < 3 ? kConstantTests[c->comparison] : AboveConstant;
            n.constant = n.operand.constant;
        } else {
            // The operand is evaluated on every visit.
            n.test = Computed;
        }
        // The yes branch follows its condition, as the file has it.
        n.yes = add_condition(c->yes.get(), vars);
        n.no = add_condition(c->no.get(), vars);
    }
    // Stored by index, since nodes may have moved during the recursion.
    nodes[static_cast<size_t>(at)] = n;
    details[static_cast<size_t>(at)] = d;
    return at;
}

namespace {

// The variable a part reads as it is, or null.
const Variable* plain_factor(const Factor* f) { return f && f->var && f->sign == 1 ? f->var : nullptr; }
// A term is plain only when it has one plain factor.
const Variable* plain_term(const Term* t) { return t && !t->second ? plain_factor(t->first.get()) : nullptr; }

}  // namespace

// Tried in order: an absent formula is a constant; a lone constant keeps its literal value; a lone
// variable is read through a pointer; two plain variables in a product or quotient, or two plain
// terms in a sum or difference, make a Binary operand; anything else becomes a stack program.
// Example: "a*b" is Binary, but "a*b+c" is a program, because its first term has two factors. In
// "a+3" the constant is a variable too, so it is Binary.
TreeProgram::Operand TreeProgram::add_formula(const Formula* f, const Varlist& vars) {
    Operand o;
    const Variable* one = f ? f->single : nullptr;
    const Variable* x = nullptr;
    const Variable* y = nullptr;
    if (f && !f->single) {
        const Term* t = f->first.get();
        // One term with two factors.
        if (!f->second && t && t->second) {
            x = plain_factor(t->first.get());
            y = plain_factor(t->second.get());
            o.arith = t->op == 0 ? Multiply : Divide;
        } else if (f->second) {
            x = plain_term(t);
            y = plain_term(f->second.get());
            o.arith = f->op == 0 ? Add : Subtract;
        }
    }
    if (!f) {
        o.kind = Operand::Constant;
    } else if (one && vars.is_constant(one)) {
        o.kind = Operand::Constant;
        o.constant = one->value;
    } else if (one) {
        o.kind = Operand::Read;
        o.a = &one->value;
    } else if (x && y) {
        o.kind = Operand::Binary;
        o.a = &x->value;
        o.b = &y->value;
    } else {
        o.kind = Operand::Program;
        o.begin = static_cast<unsigned>(ops.size());
        emit_formula(f, 0);
        o.end = static_cast<unsigned>(ops.size());
    }
    return o;
}

// Each part leaves its value on the stack above depth; an absent part reads 0.
void TreeProgram::emit_formula(const Formula* f, size_t depth) {
    if (f->single) {
        push(&f->single->value, depth);
        return;
    }
    if (f->first)
        emit_term(f->first.get(), depth);
    else
        push(&zero, depth);
    if (!f->second) return;
    // The second part goes one slot higher, and Apply folds it into depth. Example: "a-b" pushes a
    // into slot 0 and b into slot 1, then Subtract leaves a-b in slot 0.
    emit_term(f->second.get(), depth + 1);
    ops.push_back({Op::Apply, f->op == 0 ? Add : Subtract, nullptr, 0.0f});
}

void TreeProgram::emit_term(const Term* t, size_t depth) {
    if (t->first)
        emit_factor(t->first.get(), depth);
    else
        push(&zero, depth);
    if (!t->second) return;
    emit_factor(t->second.get(), depth + 1);
    ops.push_back({Op::Apply, t->op == 0 ? Multiply : Divide, nullptr, 0.0f});
}

void TreeProgram::emit_factor(const Factor* f, size_t depth) {
    if (f->var)
        push(&f->var->value, depth);
    else if (f->sub)
        emit_formula(f->sub.get(), depth);
    else
        push(&zero, depth);
    // Times 1 changes no value a tree can compute, so only a minus is applied.
    if (f->sign != 1) ops.push_back({Op::Scale, Add, nullptr, static_cast<float>(f->sign)});
}

// The op keeps a pointer, so the value current at run time is read. The stack grows to the deepest
// slot so that run_program can write without bounds checks.
void TreeProgram::push(const float* value, size_t depth) {
    ops.push_back({Op::Push, Add, value, 0.0f});
    if (stack.size() < depth + 1) stack.resize(depth + 1);
}

namespace {

// Coding: 0 adds, 1 subtracts, 2 multiplies, and anything else divides.
float apply(unsigned char arith, float a, float b) {
    switch (arith) {
        case 0: return a + b;
        case 1: return a - b;
        case 2: return a * b;
        default:
            // A zero divisor must not put infinity or NaN into a duration.
            if (b == 0.0f) {
                log_printf("Tree: division by zero, value set to 0\n");
                return 0.0f;
            }
            return a / b;
    }
}

// The same coding as the node tests: 0 equal, 1 unequal, 2 below, otherwise above.
bool compare(int comparison, float v, float f) {
    switch (comparison) {
        case 0: return v == f;
        case 1: return v != f;
        case 2: return v < f;
        default: return v > f;
    }
}

float formula_value(const Formula* f);

// A recursive interpreter for Condition::evaluate; absent parts read 0, as they do in the compiled
// programs.
float factor_value(const Factor* f) {
    const float v = f->var ? f->var->value : f->sub ? formula_value(f->sub.get()) : 0.0f;
    return f->sign != 1 ? v * static_cast<float>(f->sign) : v;
}

float term_value(const Term* t) {
    const float a = t->first ? factor_value(t->first.get()) : 0.0f;
    return t->second ? apply(t->op == 0 ? 2 : 3, a, factor_value(t->second.get())) : a;
}

float formula_value(const Formula* f) {
    if (!f) return 0.0f;
    const float a = f->first ? term_value(f->first.get()) : 0.0f;
    return f->second ? apply(f->op == 0 ? 0 : 1, a, term_value(f->second.get())) : a;
}

}  // namespace

// Walks one tree from this node; the leaf reached assigns its value and returns it. A missing
// branch, or a leaf without a target, returns 0 and assigns nothing.
float Condition::evaluate() const {
    const bool trace = debug_level > 1;
    for (const Condition* c = this; c;) {
        if (c->comparison < 0) {
            if (!c->action || !c->action->target) return 0.0f;
            const float v = formula_value(c->action->formula.get());
            c->action->target->value = v;
            if (trace) log_printf("%s : %f\n\n", c->action->target->name.c_str(), v);
            return v;
        }
        const float v = c->var ? c->var->value : 0.0f;
        const float f = formula_value(c->formula.get());
        const bool holds = compare(c->comparison, v, f);
        if (trace) log_printf("%s (%f) %c %f ?\n", c->var ? c->var->name.c_str() : "", v, "=|<>"[c->comparison], f);
        c = holds ? c->yes.get() : c->no.get();
    }
    return 0.0f;
}

inline float TreeProgram::value(const Operand& o) {
    switch (o.kind) {
        case Operand::Constant: return o.constant;
        case Operand::Read: return *o.a;
        case Operand::Binary: return apply(o.arith, *o.a, *o.b);
        default: return run_program(o);
    }
}

// The stack was sized when the program was compiled and is not resized here. top counts the slots
// in use; the formula was emitted at depth 0, so its result is in slot 0.
float TreeProgram::run_program(const Operand& o) {
    float* const slot = stack.data();
    size_t top = 0;  // slots in use
    for (unsigned i = o.begin; i < o.end; ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
            case Op::Push: slot[top++] = *op.value; break;
            // Scale multiplies the top slot by the factor's sign.
            case Op::Scale: slot[top - 1] = slot[top - 1] * op.factor; break;
            case Op::Apply:
                --top;
                slot[top - 1] = apply(op.arith, slot[top - 1], slot[top]);
                break;
        }
    }
    return slot[0];
}

// The choice of trace is made once, so the walk without tracing carries no logging checks.
void TreeProgram::run(bool all_outputs) {
    const std::vector<int>& trees = all_outputs ? roots : duration_roots;
    if (debug_level > 1)
        walk<true>(trees);
    else
        walk<false>(trees);
}

template <bool kTrace>
void TreeProgram::walk(const std::vector<int>& trees) {
    const Node* const node = nodes.data();
    for (int root : trees) {
        int at = root;
        while (at >= 0) {
            const Node& n = node[at];
            const float v = *n.tested;
            float f = n.constant;
            bool holds;
            switch (n.test) {
                case EqualConstant: holds = v == n.constant; break;
                case UnequalConstant: holds = v != n.constant; break;
                case BelowConstant: holds = v < n.constant; break;
                case AboveConstant: holds = v > n.constant; break;
                case Computed:
                    f = value(n.operand);
                    holds = compare(details[static_cast<size_t>(at)].comparison, v, f);
                    break;
                default:
                    if (n.target) {
                        const float value_set = value(n.operand);
                        n.target->value = value_set;
                        if (kTrace) log_printf("%s : %f\n\n", n.target->name.c_str(), value_set);
                    }
                    at = -1;
                    continue;
            }
            if (kTrace) {
                const Detail& d = details[static_cast<size_t>(at)];
                log_printf("%s (%f) %c %f ?\n", d.var ? d.var->name.c_str() : "", v, "=|<>"[d.comparison], f);
            }
            at = holds ? n.yes : n.no;
        }
    }
}

namespace {

// Record fields the trees may read, in the order they are set.
struct InputField {
    const char* name;
    int DBSyll::*field;
};
// bind_io looks up each name; names the tree file does not use are skipped.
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
    // Tracing is off without a stream to write it to.
    if (!trace_out) trace = 0;
    // directory and name are joined as they are, so directory needs its own trailing slash.
    std::string path = std::string(directory ? directory : "") + (name ? name : "") + ".prt";
    FILE* f = counted_fopen(path.c_str(), "r");
    // Without the trees every sentence gets the same flat pitch: the file
    // is required.
    if (!f) {
        if (debug_level > 0) log_printf("Tree %s not loaded\n", path.c_str());
        report_unusable_file(path, "missing or unreadable", true);
        return;
    }
    // Until this point vars is null, which every evaluate method checks so that it does nothing.
    vars = std::make_unique<Varlist>();
    errors = parse_tree_file(f, *vars, roots, trace, trace_out);
    counted_fclose(f);
    // After errors or an empty file, roots is cleared and vars reset, so the Tree acts as not
    // loaded.
    if (errors > 0 || roots.empty()) {
        report_unusable_file(path,
                             errors > 0 ? std::to_string(errors) + " errors in the tree file" : "no trees", true);
        roots.clear();
        vars.reset();
        return;
    }
    bind_io();
}

Tree::~Tree() = default;

// Only the inputs the trees use are bound. syldur must be found before compiling, since it selects
// the duration trees. An output the file lacks stays null and reads as 0.
void Tree::bind_io() {
    inputs.clear();
    for (const InputField& in : kInputs)
        if (Variable* v = vars->find(in.name)) inputs.push_back({in.field, v});
    out_syldur = vars->find("syldur");
    program.compile(roots, *vars, out_syldur);
    out_delay = vars->find("delay");
    out_amplitude = vars->find("amplitude");
    out_betali = vars->find("betali");
    out_betare = vars->find("betare");
}

ProsValues Tree::evaluate_record(const DBSyll& record) {
    ProsValues out;
    if (!vars) return out;
    // Each bound input is set as a float; variables not bound keep what they held before.
    for (const Input& in : inputs) in.var->value = static_cast<float>(record.*(in.field));
    // A log someone keeps gets every tree's messages.
    program.run(record.stress == 1 || debug_level > 0);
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

// Runs on the variables' current values and returns the count of trees, which is 0 when nothing is
// loaded.
int Tree::evaluate_all() {
    if (vars) program.run();
    return static_cast<int>(roots.size());
}

int Tree::evaluate(DBSyllist& features, Proslist& out) {
    if (!vars) return 0;
    features.reset();
    for (;;) {
        const DBSyll* rec = features.next_ptr();
        // A record with sonr -1 ends the list, like the end of the records; one ProsValues is
        // appended per record before it.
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

// The first line is taken as the header. Numbers are taken from the end of each line, so a blank
// nucleus still lines up; a line with fewer than two words before the numbers is skipped.
void Tree::evaluate_file(FILE* dump, FILE* out) {
    if (!dump || !out) return;
    std::rewind(dump);
    char buf[512];
    if (!std::fgets(buf, sizeof buf, dump)) return;  // the header
    while (std::fgets(buf, sizeof buf, dump)) {
        // Name, fiso, the nucleus (blank for a boundary), then the numbers.
        std::vector<std::string> words;
        // strtok writes into buf, ending each word in place.
        for (char* w = std::strtok(buf, " \t\r\n"); w; w = std::strtok(nullptr, " \t\r\n")) words.push_back(w);
        if (words.size() < kDumpCount + 2) continue;
        size_t first = words.size() - kDumpCount;
        DBSyll r;
        for (size_t i = 0; i < kDumpCount; ++i) r.*kDumpColumns[i] = std::atoi(words[first + i].c_str());
        ProsValues v = evaluate_record(r);
        // Stressed records print all five values; the others print the duration only.
        if (r.stress == 1)
            std::fprintf(out, "%f %f %f %f %f\n", v.syldur, v.delay, v.amplitude, v.betali, v.betare);
        else
            std::fprintf(out, "%f\n", v.syldur);
    }
}

// 0 when nothing is loaded or the name is unknown; no variable is created.
int Tree::set_variable(const char* name, float value) { return vars ? vars->set_value(name, value) : 0; }

float Tree::get_variable(const char* name) const { return vars ? vars->get_value(name) : 0.0f; }
