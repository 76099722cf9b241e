// Tree: the prosody tree set. Decision trees over named float variables,
// written in a small formula language, that turn each syllable feature
// record into a syllable duration and an accent-peak shape.
#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class DBSyllist;
struct DBSyll;
class Proslist;

struct Variable {
    std::string name;  // "CONSTANT" for a numeric literal
    float value = 0.0f;
};

// Every variable of one tree set. Entries never move, so the parse tree
// can point at them.
class Varlist {
public:
    Variable* find(const std::string& name);
    Variable* find_constant(float value);
    Variable* find_or_add(const std::string& name);
    Variable* find_or_add_constant(float value);
    int set_value(const std::string& name, float value);
    float get_value(const std::string& name);
    size_t size() const { return vars.size(); }
    // A numeric literal: no tree assigns it.
    bool is_constant(const Variable* v) const;

private:
    std::deque<Variable> vars;
    std::unordered_map<std::string, Variable*> by_name;
    std::vector<Variable*> constants;
};

struct Formula;

// The parse tree of the formula language. Tree runs it compiled (see
// TreeProgram), so these only hold what the file said.
struct Factor {
    Variable* var = nullptr;  // not owned
    std::unique_ptr<Formula> sub;
    int sign = 1;
};

struct Term {
    std::unique_ptr<Factor> first, second;
    int op = 0;  // 0 multiply, 1 divide
};

struct Formula {
    std::unique_ptr<Term> first, second;
    int op = 0;  // 0 add, 1 subtract
    // The variable a formula of one plain operand reads (most conditions
    // compare with a constant), or null; set once the formula is complete.
    const Variable* single = nullptr;
    void find_single();
};

struct Action {
    Variable* target = nullptr;  // not owned
    std::unique_ptr<Formula> formula;
};

struct Condition {
    Variable* var = nullptr;
    std::unique_ptr<Formula> formula;
    int comparison = -1;  // 0 '=', 1 '|' (not equal), 2 '<', 3 '>', -1 leaf
    std::unique_ptr<Condition> yes, no;
    std::unique_ptr<Action> action;

    // Walks the tree from this root with the variables' present values; the
    // leaf reached stores its formula's value in its target and gives it
    // (0 for a leaf without an action). The trees of a loaded set run
    // compiled (TreeProgram), which computes the same.
    float evaluate() const;
};

// The trees of a set laid out flat for evaluation: every condition and leaf
// one node in an array, every formula of more than one operand a short
// postfix program. It computes the same float operations in the same order
// as the formulas are written, only without walking pointers and virtual
// structure per record.
class TreeProgram {
public:
    // duration: the output every record takes; the other trees' outputs are
    // taken only from some records (see run).
    void compile(const std::vector<std::unique_ptr<Condition>>& roots, const Varlist& vars,
                 const Variable* duration);
    // Runs every tree in file order; without all_outputs, only the trees the
    // duration needs. Skipping the others changes no output: they assign
    // nothing those trees read, and every variable they assign is set
    // afresh in each full run before anything reads it. What they assign
    // keeps, between full runs, the value of the last.
    void run(bool all_outputs = true);

private:
    enum Arith : unsigned char { Add, Subtract, Multiply, Divide };
    struct Op {
        enum Kind : unsigned char { Push, Scale, Apply } kind;
        Arith arith;         // Apply: on the two values on top
        const float* value;  // Push
        float factor;        // Scale: a factor's sign
    };
    // A formula: a constant, one variable, two operands of one operator,
    // or anything else as ops[begin, end).
    struct Operand {
        enum Kind : unsigned char { Constant, Read, Binary, Program } kind = Constant;
        Arith arith = Add;
        float constant = 0.0f;
        const float* a = nullptr;
        const float* b = nullptr;
        unsigned begin = 0, end = 0;
    };
    // What a node does: a comparison with a constant (most conditions are
    // one), a comparison with a computed operand, or a leaf.
    enum Test : unsigned char { EqualConstant, UnequalConstant, BelowConstant, AboveConstant, Computed, Leaf };
    // What a visit reads; what only a computed test and the trace need is
    // in the node's Detail (same index).
    struct Node {
        const float* tested = nullptr;  // tested variable's value, or a 0
        float constant = 0.0f;          // a constant test's operand
        Test test = Leaf;
        int yes = -1, no = -1;          // node indices; -1 ends the walk
        Variable* target = nullptr;     // a leaf's assigned variable (null: nothing runs)
        Operand operand;                // a leaf's formula, or a computed test's operand
    };
    struct Detail {
        int comparison = -1;            // as Condition::comparison; -1 a leaf
        const Variable* var = nullptr;  // tested variable (null: reads 0)
    };

    int add_condition(const Condition* c, const Varlist& vars);
    Operand add_formula(const Formula* f, const Varlist& vars);
    void emit_formula(const Formula* f, size_t depth);
    void emit_term(const Term* t, size_t depth);
    void emit_factor(const Factor* f, size_t depth);
    void push(const float* value, size_t depth);
    float value(const Operand& o);
    float run_program(const Operand& o);
    // run() over these roots, with or without the trace.
    template <bool kTrace>
    void walk(const std::vector<int>& trees);

    std::vector<Node> nodes;
    std::vector<Detail> details;
    std::vector<int> roots;  // -1 for a tree the parser left empty
    // The trees the duration needs, with the same entries as roots.
    std::vector<int> duration_roots;
    std::vector<Op> ops;
    std::vector<float> stack;  // as deep as the deepest formula needs
    float zero = 0.0f;         // what absent parts read
};

// The five outputs a tree set computes for one record.
struct ProsValues {
    float syldur = 0, delay = 0, amplitude = 0, betali = 0, betare = 0;
};

class Tree {
public:
    // Loads directory + name + ".prt"; a missing file or any parse error
    // leaves no tree set. Without a stream the trace value is 0.
    Tree(const char* name, const char* directory, int trace, FILE* trace_out);
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    bool loaded() const { return vars != nullptr; }
    int error_count() const { return errors; }
    size_t tree_count() const { return roots.size(); }
    // Tree i as read; null for a slot the file left empty.
    const Condition* root(size_t i) const { return i < roots.size() ? roots[i].get() : nullptr; }

    // Appends one Prosinfo per record; 0 when no tree set is loaded.
    int evaluate(DBSyllist& features, Proslist& out);
    // One record: inputs set, the trees run, outputs collected; an
    // unstressed record takes only the duration, so only the trees that
    // compute it run (every tree at a debug level that keeps the log).
    ProsValues evaluate_record(const DBSyll& record);
    int evaluate_all();
    // Runs the trees over a feature dump (as NNProsody::print_features
    // writes it) and writes the outputs, one line per record.
    void evaluate_file(FILE* dump, FILE* out);

    int set_variable(const char* name, float value);
    float get_variable(const char* name) const;

private:
    void bind_io();

    std::unique_ptr<Varlist> vars;
    std::vector<std::unique_ptr<Condition>> roots;
    TreeProgram program;
    int errors = 0;
    // The record fields the set reads, with their variables, and the outputs.
    struct Input {
        int DBSyll::*field;
        Variable* var;
    };
    std::vector<Input> inputs;
    Variable* out_syldur = nullptr;
    Variable* out_delay = nullptr;
    Variable* out_amplitude = nullptr;
    Variable* out_betali = nullptr;
    Variable* out_betare = nullptr;
};
