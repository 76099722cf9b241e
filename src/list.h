// List<T>: doubly linked list of record copies behind a sentinel, 1-based
// indices, one cursor, and a default element returned on every miss.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "diag.h"

template <typename T>
class List {
protected:
    struct Node {
        T value{};
        int index = 0;
        Node* next = nullptr;
        Node* prev = nullptr;
    };

public:
    T dflt{};

    List() : head(new Node), tail(head), cur(head), by_index(1, head) {}
    virtual ~List() { delete head; }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    int append(const T& v) {
        Node* n = new_node();
        n->value = v;
        return link(n);
    }
    int append(T&& v) {
        Node* n = new_node();
        n->value = std::move(v);
        return link(n);
    }

    void reset() { cur = head->next; }

    T get(int n) {
        T* v = locate(n);
        return v ? *v : dflt;
    }

    // get(n) without the copy: the element in place, or null where get(n)
    // gives dflt; the cursor moves and misses are reported as get(n) does.
    T* locate(int n) {
        if (n < 1) {
            syndata_error("List_get", "index less than 1", kErrorSilent);
            return nullptr;
        }
        if (!cur) reset();
        if (!cur) return nullptr;
        if (cur == head) cur = head->next;
        if (!cur) return nullptr;
        // Where n exists the walk below would end on it.
        if (static_cast<size_t>(n) < by_index.size() && by_index[static_cast<size_t>(n)]) {
            cur = by_index[static_cast<size_t>(n)];
            return &cur->value;
        }
        for (;;) {
            if (cur->index == n) return &cur->value;
            if (cur->index < n) {
                if (cur == tail) return nullptr;
                // A gap left by cursor removal: n lies between two nodes.
                if (cur->next->index > n) return nullptr;
                cur = cur->next;
            } else {
                if (cur == head->next) return nullptr;
                if (cur->prev->index < n) return nullptr;
                cur = cur->prev;
            }
        }
    }

    T get() {
        if (!cur) {
            syndata_error("List_get()", "end of list", kErrorSilent);
            return dflt;
        }
        return cur->value;
    }

    T get_next() {
        if (!cur) return dflt;
        if (cur == head) {
            // A never-reset list: the sentinel's value, then the first element.
            T v = cur->value;
            cur = cur->next;
            return v;
        }
        T v = cur->value;
        cur = cur->next;
        return v;
    }

    int advance() {
        if (cur && cur->next) {
            cur = cur->next;
            return 1;
        }
        return -1;
    }

    int back() {
        if (cur && cur->prev && cur->prev != head) {
            cur = cur->prev;
            return 1;
        }
        return -1;
    }

    int index() const { return cur ? cur->index : -1; }
    int count() const { return tail->index; }

    // Removal at the cursor: no renumbering, so indices may have gaps after it.
    T remove() {
        if (!cur || cur == head) return dflt;
        Node* n = cur;
        by_index[static_cast<size_t>(n->index)] = nullptr;
        if (n->next) {
            Node* succ = n->next;
            n->prev->next = succ;
            succ->prev = n->prev;
            free_node(n);
            cur = succ;
            return succ->value;
        }
        tail = n->prev;
        tail->next = nullptr;
        by_index.resize(static_cast<size_t>(tail->index) + 1);
        free_node(n);
        cur = nullptr;
        return dflt;
    }

    // Removal of element n; the following elements move down by one.
    // Out of range or a missing index: nothing changes and dflt comes back.
    T remove(int n) {
        if (n < 1 || n > count()) return dflt;
        get(n);
        if (!cur || cur == head || cur->index != n) return dflt;
        Node* node = cur;
        node->prev->next = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            tail = node->prev;
        for (Node* f = node->next; f; f = f->next) f->index--;
        reindex_after(node->prev);
        cur = node->prev == head ? head->next : node->prev;
        free_node(node);
        if (!cur) cur = head;
        return get(n);
    }

    // Insertion after element n (1 <= n < count()); the following elements
    // move up by one. Outside that range nothing changes and dflt comes back.
    T insert(int n, const T& v) {
        if (n < 1 || n >= count()) return dflt;
        get(n);
        if (!cur || cur == head || cur->index != n) return dflt;
        Node* node = new_node();
        node->value = v;
        node->index = n + 1;
        node->prev = cur;
        node->next = cur->next;
        if (cur->next) cur->next->prev = node;
        cur->next = node;
        if (tail == cur) tail = node;
        for (Node* f = node->next; f; f = f->next) f->index++;
        reindex_after(cur);
        return get(n + 1);
    }

    void clear() {
        for (Node* n = head->next; n;) {
            Node* next = n->next;
            free_node(n);
            n = next;
        }
        head->next = nullptr;
        tail = head;
        by_index.resize(1);
        cur = nullptr;
    }

protected:
    // Element n in place, the cursor on it; null outside the list. Lists
    // whose records are changed in place hand it out as at() or get().
    T* in_place(int n) {
        if (n >= 1 && static_cast<size_t>(n) < by_index.size() && by_index[static_cast<size_t>(n)]) {
            cur = by_index[static_cast<size_t>(n)];
            return &cur->value;
        }
        return in_place_by_walk(n);
    }

    // in_place(n) where the index table has no node n: a gap that a removal
    // at the cursor left. The walk leaves the cursor where get(n) would.
    T* in_place_by_walk(int n) {
        if (n < 1 || n > count()) return nullptr;
        locate(n);
        if (!cur || cur == head || cur->index != n) return nullptr;
        return &cur->value;
    }

    // Elements live in blocks of growing size and removed ones are reused:
    // a sentence's list costs a few allocations, not one per element. A
    // node's value stays until the node is used again or the list goes.
    Node* new_node() {
        if (spare) {
            Node* n = spare;
            spare = n->next;
            return n;
        }
        if (block_used == block_size) next_block();
        return &block_nodes[block_used++];
    }

    // The block after the one used up: one kept from before a
    // clear_keeping_nodes(), or a new one.
    void next_block() {
        if (++block_in_use == blocks.size()) {
            const size_t size = std::min<size_t>(block_size ? 2 * block_size : 8, 256);
            blocks.emplace_back(new Node[size], size);
        }
        block_nodes = blocks[block_in_use].first.get();
        block_size = blocks[block_in_use].second;
        block_used = 0;
    }

    // clear() without a walk over the nodes: every node of every block is
    // handed out again from the first block on, in memory order.
    void clear_keeping_nodes() {
        head->next = nullptr;
        tail = head;
        by_index.resize(1);
        cur = nullptr;
        spare = nullptr;
        block_in_use = static_cast<size_t>(-1);
        block_used = block_size = 0;
        block_nodes = nullptr;
    }

    void free_node(Node* n) {
        n->next = spare;
        n->prev = nullptr;
        spare = n;
    }

    // Puts a new node from new_node() behind the last one.
    int link(Node* n) {
        n->index = tail->index + 1;
        n->next = nullptr;
        n->prev = tail;
        tail->next = n;
        tail = n;
        by_index.resize(static_cast<size_t>(n->index), nullptr);  // after a removal at the end
        by_index.push_back(n);
        return n->index;
    }

    // Takes node n (not the sentinel) out of the chain without renumbering
    // the rest; renumber() must follow before indices are used again.
    void unlink(Node* n) {
        n->prev->next = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            tail = n->prev;
        free_node(n);
    }

    // Indices 1, 2, ... in chain order again, after unlink().
    void renumber() {
        int index = 0;
        by_index.resize(1);
        for (Node* f = head->next; f; f = f->next) {
            f->index = ++index;
            by_index.push_back(f);
        }
    }

    // by_index anew for the nodes after `last_kept`, whose indices changed.
    void reindex_after(Node* last_kept) {
        const size_t from = static_cast<size_t>(last_kept->index) + 1;
        by_index.resize(std::min(from, by_index.size()));
        by_index.resize(static_cast<size_t>(tail->index) + 1, nullptr);
        for (Node* f = last_kept->next; f; f = f->next) by_index[static_cast<size_t>(f->index)] = f;
    }

    // Blocks with their sizes; nodes are carved from blocks[block_in_use]
    // (block_used of its block_size taken).
    std::vector<std::pair<std::unique_ptr<Node[]>, size_t>> blocks;
    size_t block_in_use = static_cast<size_t>(-1), block_size = 0, block_used = 0;
    Node* block_nodes = nullptr;  // blocks[block_in_use]
    Node* spare = nullptr;  // removed nodes, linked through next

    Node* head;
    Node* tail;
    Node* cur;
    // The node of each index (slot 0 the sentinel), null in the gaps a
    // removal at the cursor leaves: found without a walk.
    std::vector<Node*> by_index;
};
