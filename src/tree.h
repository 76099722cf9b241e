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

private:
    std::deque<Variable> vars;
    std::unordered_map<std::string, Variable*> by_name;
    std::vector<Variable*> constants;
};

struct Formula;

struct Factor {
    Variable* var = nullptr;  // not owned
    std::unique_ptr<Formula> sub;
    int sign = 1;
    float value() const;
};

struct Term {
    std::unique_ptr<Factor> first, second;
    int op = 0;  // 0 multiply, 1 divide
    float value() const;
};

struct Formula {
    std::unique_ptr<Term> first, second;
    int op = 0;  // 0 add, 1 subtract
    // The variable a formula of one plain operand reads (most conditions
    // compare with a constant), or null; set once the formula is complete.
    const Variable* single = nullptr;
    float value() const { return single ? single->value : compute(); }
    void find_single();

private:
    float compute() const;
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
    // Walks the tree from this node and runs the action of the leaf reached.
    float evaluate() const;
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

    // Appends one Prosinfo per record; 0 when no tree set is loaded.
    int evaluate(DBSyllist& features, Proslist& out);
    // One record: inputs set, every tree run, outputs collected.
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
    int errors = 0;
    // Cached inputs (null where the set has no such variable) and outputs.
    std::vector<Variable*> inputs;
    Variable* out_syldur = nullptr;
    Variable* out_delay = nullptr;
    Variable* out_amplitude = nullptr;
    Variable* out_betali = nullptr;
    Variable* out_betare = nullptr;
};
