// Compound decomposition: a tree of every way to split a word into known
// parts (lexicon words, compound-head forms of the inflection rules, fixed
// prefixes), pruned of unwanted splits and scored; the best split's parts are
// joined into one lexeme, later parts with secondary stress.
//
// The front end's use:
//   TLexemNode root(TLexem(), lexem);
//   if (transcribe_as_compound(root, flexion, access) && !root.Unwanted(lists)) {
//       int score, penalty;
//       lexem.Copy(root.BestDecomposition(score, penalty, lists));
//   }
#pragma once

#include "flexion.h"
#include "lexem.h"

#include <memory>
#include <string>
#include <vector>

class TLexemNode {
public:
    using ChildList = std::vector<std::unique_ptr<TLexemNode>>;

    TLexemNode();
    TLexemNode(const TLexem& head, const TLexem& rest);
    TLexemNode(TLexem&& head, TLexem&& rest);
    virtual ~TLexemNode();
    TLexemNode(const TLexemNode&) = delete;
    TLexemNode& operator=(const TLexemNode&) = delete;

    const TLexem& Head() const { return head; }
    const TLexem& Rest() const { return rest; }
    void SetHead(const TLexem& lexem) { head.Copy(lexem); }
    void SetRest(const TLexem& lexem) { rest.Copy(lexem); }

    ChildList& Children() { return children; }
    const ChildList& Children() const { return children; }
    ChildList::iterator ChildrenBegin() { return children.begin(); }
    ChildList::iterator ChildrenEnd() { return children.end(); }
    bool IsLeaf() const { return children.empty(); }
    size_t NumChildren() const { return children.size(); }
    int Penalty() const { return penalty; }

    TLexemNode& AddChild(std::unique_ptr<TLexemNode> child);
    // Takes the child out of the tree without deleting it; none when it is no child.
    std::unique_ptr<TLexemNode> RemoveChild(const TLexemNode* child);

    // Removes unwanted splits below this node; true when the node itself is unwanted.
    bool Unwanted(const CompoundLists& lists);
    // The joined lexeme of the best decomposition below this node, with its
    // score and penalty. Raises the penalties of the nodes, so call it once
    // per tree. At the root the joined lexeme keeps the word's own spelling.
    TLexem BestDecomposition(int& score, int& penalty, const CompoundLists& lists);

private:
    void Init();  // the penalty of the head

    TLexem head;
    TLexem rest;
    ChildList children;
    int penalty = 0;
};

// True when the text has at least three characters and its first three, or
// its last three, are equal.
bool has_triple_letter(const std::string& text);

// Bounds on one word's decomposition, so a long token finishes quickly; past
// them the word is left to the later strategies.
struct DecompositionLimits {
    size_t max_letters = 100;    // longer words are not decomposed
    long max_attempts = 20000;   // part lookups over the whole tree
    long max_nodes = 4000;       // nodes of the tree
};

// Fills the node's children with every split of its rest into known parts;
// true when at least one decomposition of the whole rest was found.
bool transcribe_as_compound(TLexemNode& node, const TFlexion& flexion, const LexiconAccess& lexicon,
                            const DecompositionLimits& limits = DecompositionLimits());
